/*
 * Runs the watch as one loop that takes keys, tests the time limit, polls the drive, passes on
 * device notices and redraws the chart when a picture is due. An answered poll goes to the log
 * first and then to the chart; an unanswered one goes to the chart alone. Keys and pictures are
 * handled only when drawing is requested. Saving a picture first looks for a free WATCHnnn.PNG
 * name, then claims one by creating the file.
 */
#include "scope/watch_run.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>

#include "base/text.h"
#include "drivelink/comms.h"
#include "drivelink/variable_poll.h"
#include "platform/console_font.h"
#include "platform/files.h"
#include "platform/png_file.h"
#include "scope/scope_plot.h"
#include "scope/watch_chart.h"
#include "scope/watch_log.h"
#include "screen/keys.h"

namespace klvd {

namespace {

// Pictures go out at most this often: a sixel picture is tens of
// kilobytes, and the polls must not wait for the terminal.
constexpr double kPictureSeconds = 0.2;
// The share of the wire's limit the polls reach, paced by their echo: sets
// the time axis before any rate is measured.
constexpr double kExpectedShareOfWire = 0.75;

bool IsEndingKey(int key) {
  return key == kEsc || key == 'q' || key == 'Q' || key == 3 || key == -scan::AltX;
}

// Holds the request and the notices callback by reference, so both must outlive Run. command_ must
// stay declared before chart_, and chart_ before frozen_, because each is used to initialise the
// next.
class Watch {
 public:
  Watch(Comms& tools, GraphicsFont& plotFont, const WatchRequest& request, WatchLog* log,
        const WatchNotices& notices)
      : tools_(tools),
        plotFont_(plotFont),
        request_(request),
        log_(log),
        notices_(notices),
        command_(PollCommandFor(request.names)),
        chart_(request.names,
               WatchSecondsPerDiv(kExpectedShareOfWire *
                                  PollWireLimit(request.baud, command_, request.names.size())),
               request.sameScale),
        frozen_(chart_) {
    status_.line = request.line;
  }

  // The time limit is tested only between polls, so a run can exceed it by the length of a poll.
  // Every end leaves the loop by break, so EndPicture still runs when drawing.
  WatchResult Run() {
    if (request_.draw) StartPicture();
    // The clock starts after the first picture, so loading the font does not count towards the
    // time limit or the sample times.
    start_ = ClockSeconds(tools_);
    for (;;) {
      if (request_.draw && TakeKeys()) {
        result_.end = WatchEnd::Keys;
        break;
      }
      if (request_.seconds > 0 && ClockSeconds(tools_) - start_ >= request_.seconds) {
        result_.end = WatchEnd::Time;
        break;
      }
      if (!PollOnce()) break;
      TakeDeviceNotices();
      // With a picture at 10.00 s, a poll ending at 10.15 draws nothing and one ending at 10.21
      // draws again.
      if (request_.draw && !status_.paused &&
          ClockSeconds(tools_) - lastPicture_ >= kPictureSeconds)
        ShowChart();
    }
    if (request_.draw) tools_.platform.display.EndPicture();
    return result_;
  }

 private:
  void StartPicture() {
    FindPlotFont(plotFont_, CString(tools_.platform.settings.font));
    SetPlotColours(frame_, PlotInSixteenColours(tools_.video.AdapterCode), tools_.colors.NormalFg,
                   tools_.colors.NormalBg);
    ShowChart();
  }

  // While paused, the traces come from the frozen copy but status_ is current, so new notices
  // still appear.
  void ShowChart() {
    (status_.paused ? frozen_ : chart_).Draw(frame_, plotFont_, status_);
    tools_.platform.display.ShowPicture(frame_);
    lastPicture_ = ClockSeconds(tools_);
  }

  // True when a key ends the watch.
  bool TakeKeys() {
    // Empties the key queue before the next poll; 0 means no key is waiting.
    for (int key = ReadKey(tools_); key != 0; key = ReadKey(tools_)) {
      if (IsEndingKey(key)) return true;
      if (key == ' ') {
        status_.paused = !status_.paused;
        // The copy is taken before drawing. On resume, chart_ already holds the samples polled
        // during the pause.
        if (status_.paused) frozen_ = chart_;
        ShowChart();
      } else if (key == 's' || key == 'S') {
        SavePicture();
      }
    }
    return false;
  }

  // Saves the frame as last drawn, which can lag behind the newest samples. The notice is drawn
  // afterwards, so a picture never shows the message about its own saving.
  void SavePicture() {
    const WatchPictureSave saved = SaveWatchPicture(frame_);
    if (saved.name.empty()) {
      ErrorTone(tools_);
      Notice("ERROR - THE CHART WAS NOT SAVED: WATCH001.PNG TO WATCH999.PNG ARE TAKEN");
    } else if (saved.error.empty()) {
      Notice("CHART SAVED TO " + saved.name);
    } else {
      ErrorTone(tools_);
      Notice("ERROR - THE CHART WAS NOT SAVED TO " + saved.name + ": " + UpperCase(saved.error));
    }
  }

  // Redraws at once, without waiting for kPictureSeconds, and the text stays until another notice
  // replaces it.
  void Notice(const std::string& text) {
    status_.notice = text;
    if (notices_) notices_(text);
    if (request_.draw) ShowChart();
  }

  void TakeDeviceNotices() {
    if (tools_.drive.Port == nullptr) return;
    for (const std::string& notice : tools_.drive.Port->TakeNotices()) Notice(OutsideText(notice));
  }

  // False when the watch must end.
  bool PollOnce() {
    const PollAnswer answer = PollVariables(tools_, command_, request_.names.size());
    WatchSample sample;
    sample.time = answer.at - start_;
    switch (answer.outcome) {
      case PollOutcome::Answered:
        sample.answered = true;
        // Values beyond kMostWatched are not charted, and slots without a value stay 0.
        for (std::size_t k = 0; k < answer.values.size() && k < kMostWatched; ++k)
          sample.values[k] = answer.values[k];
        ++result_.answered;
        // A failed log write ends the watch before the sample reaches the chart, though it is
        // already counted as answered.
        if (log_ != nullptr && !log_->Append(sample.time, answer.texts)) {
          result_.end = WatchEnd::LogFailed;
          return false;
        }
        break;
      case PollOutcome::NoAnswer:
      case PollOutcome::BadAnswer:
        // A bad answer is treated like silence: it is not logged, and the chart receives a sample
        // marked unanswered.
        ++result_.unanswered;
        break;
      case PollOutcome::DriveError:
        result_.end = WatchEnd::DriveError;
        result_.driveText = answer.driveText;
        return false;
    }
    status_.noAnswer = !sample.answered;
    chart_.Add(sample);
    return true;
  }

  Comms& tools_;
  GraphicsFont& plotFont_;
  const WatchRequest& request_;
  WatchLog* log_;
  const WatchNotices& notices_;
  const std::string command_;
  WatchChart chart_;
  WatchChart frozen_;  // the chart as it was paused
  WatchStatus status_;
  FrameBuffer frame_;
  WatchResult result_;
  double start_ = 0;
  double lastPicture_ = -std::numeric_limits<double>::infinity();
};

}  // namespace

WatchResult RunWatch(Comms& tools, GraphicsFont& plotFont, const WatchRequest& request,
                     WatchLog* log, const WatchNotices& notices) {
  return Watch(tools, plotFont, request, log, notices).Run();
}

namespace {

std::string WatchPictureName(int number) {
  char name[32];
  std::snprintf(name, sizeof name, "WATCH%03d.PNG", number);
  return name;
}

constexpr int kLastWatchPicture = 999;

}  // namespace

// A name whose status cannot be read is skipped too, since only a definite not_found counts as
// free.
std::string NextWatchPictureName() {
  for (int n = 1; n <= kLastWatchPicture; ++n) {
    const std::string name = WatchPictureName(n);
    std::error_code error;
    // A link counts as taken, dangling or not: the save never writes
    // through one.
    if (std::filesystem::symlink_status(name, error).type() ==
        std::filesystem::file_type::not_found)
      return name;
  }
  return {};
}

WatchPictureSave SaveWatchPicture(const FrameBuffer& frame) {
  WatchPictureSave saved;
  saved.name = NextWatchPictureName();
  if (saved.name.empty()) return saved;
  std::string bytes;
  // Encoding comes before any file is created, so a failure here leaves no empty picture behind.
  if (!EncodePng(frame, bytes, saved.error)) return saved;
  // The look above may be outrun by another run: the exclusive create
  // decides, and a name taken meanwhile passes to the next one.
  for (int n = 1; n <= kLastWatchPicture; ++n) {
    saved.name = WatchPictureName(n);
    const int error = WriteNewFile(saved.name, bytes);
    // With 001 and 002 taken, two creates give EEXIST and 003 is written. Any other error stops
    // the search and is reported with that name.
    if (error == EEXIST) continue;
    if (error != 0) saved.error = std::strerror(error);
    return saved;
  }
  return WatchPictureSave{};
}

}  // namespace klvd
