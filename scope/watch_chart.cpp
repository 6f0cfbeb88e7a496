/*
 * Keeps a sliding stretch of drive samples and draws them as a strip chart with a time axis and a
 * table of values. Add takes samples in time order, updates the newest values and the extremes
 * since the start, and drops what has left the window. Draw changes none of this: it works out one
 * window start and hands it to the grid, gap, trace and time axis steps, so that they agree on
 * where a time lies. Scales come afresh from the samples in the window, while the extremes outlive
 * the samples they came from.
 */
#include "scope/watch_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "base/numbers.h"

namespace klvd {

namespace {

// The chart's place on the 640 x 200 screen; text rows are 8 pixels high.
constexpr int kLeft = 14, kRight = 636;
constexpr int kTop = 12, kBottom = 132;
// The two pixel rows between the chart's bottom and the frame, 133 and 134, are taken by the band
// that DrawGaps draws.
constexpr int kFrameTop = 9, kFrameBottom = 135;
constexpr int kTimeRow = 18, kFirstTraceRow = 19, kNoticeRow = 24, kKeyRow = 25;
constexpr int kNoAnswerColour = 12, kGridColour = 8;
constexpr double kRateSeconds = 5;
constexpr const char* kKeyLine = "<Esc>/Q-Exit  <Space>-Pause  S-Save PNG";

std::string Trimmed(std::string text) {
  const std::size_t start = text.find_first_not_of(' ');
  return start == std::string::npos ? std::string() : text.substr(start);
}

std::string RightAligned(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// The colour goes in by way of the frame's foreground, which is put back so that later texts keep
// theirs. A two-colour frame ignores the request.
void PutColoured(FrameBuffer& frame, int row, int column, const std::string& text,
                 const GraphicsFont& font, int colour) {
  const int saved = frame.foreground;
  if (frame.sixteenColors) frame.foreground = colour;
  frame.PutText(row, std::max(column, 1), text, font);
  frame.foreground = saved;
}

// Not clamped: a time before the start gives an x left of the chart, which the callers must cut.
// With a start of 5 and a window of 10, time 10 gives 14 + 0.5 * 622 = 325.
double XOf(double time, double start, double window) {
  return kLeft + (time - start) / window * (kRight - kLeft);
}

// With low 0 and step 2 the chart spans 10 units, so 5 lies at 132 - 0.5 * 120 = 72. A value off
// the scale is held at the edge.
double YOf(double value, const TraceScale& scale) {
  const double y = kBottom - (value - scale.low) / (kWatchDivisions * scale.step) * (kBottom - kTop);
  return std::clamp(y, static_cast<double>(kTop), static_cast<double>(kBottom));
}

}  // namespace

// For 30 the power is 10; 10 and 20 are too small, so the result is 50. Zero, negative, infinite
// or NaN input gives 1, which keeps it away from the logarithm.
double OneTwoFiveAtLeast(double x) {
  if (!(x > 0) || !std::isfinite(x)) return 1;
  const double power = std::pow(10.0, std::floor(std::log10(x)));
  for (double mantissa : {1.0, 2.0, 5.0, 10.0})
    if (mantissa * power >= x * (1 - 1e-12)) return mantissa * power;
  return 10 * power;
}

TraceScale ChooseTraceScale(double min, double max) {
  if (!std::isfinite(min) || !std::isfinite(max) || min > max) return {};
  TraceScale scale;
  if (min == max) {
    // Equal values have no range to divide, so the step comes from their size: for 7, 7 / 5 = 1.4
    // gives step 2 and a scale of 2 to 12. Rounding low down to a step can leave the value
    // somewhat above the middle.
    scale.step = OneTwoFiveAtLeast(min == 0 ? 0.2 : std::fabs(min) / kWatchDivisions);
    scale.low = std::floor((min - kWatchDivisions * scale.step / 2) / scale.step) * scale.step;
    return scale;
  }
  scale.step = OneTwoFiveAtLeast((max - min) / kWatchDivisions);
  // A little slack, so that a value on a step is not taken for one just
  // past it by rounding.
  for (int tries = 0; tries < 8; ++tries) {
    scale.low = std::floor(min / scale.step + 1e-9) * scale.step;
    if (scale.Top() >= max - 1e-9 * scale.step) break;
    // Starting at a multiple of the step can leave the top short of max: 1 to 11 first gets step 2
    // and the scale 0 to 10. Asking for 1.5 times the step moves on to the next in the series,
    // here 3 becomes 5, and 0 to 25 fits.
    scale.step = OneTwoFiveAtLeast(scale.step * 1.5);
  }
  return scale;
}

double WatchSecondsPerDiv(double samplesPerSecond) {
  constexpr double kSamplesAcross = 150;
  if (!(samplesPerSecond > 0)) return 1;
  return std::max(0.1, OneTwoFiveAtLeast(kSamplesAcross / WatchChart::kDivisionsAcross /
                                         samplesPerSecond));
}

int TraceColour(std::size_t k, int background) {
  static constexpr int kColours[kMostWatched] = {14, 11, 10, 13, 12};
  const int colour = kColours[k % kMostWatched];
  return colour == background ? 15 : colour;
}

WatchChart::WatchChart(std::vector<std::string> names, double secondsPerDiv, bool sameScale)
    : names_(std::move(names)), secondsPerDiv_(secondsPerDiv), sameScale_(sameScale) {
  // The samples and extremes have room for kMostWatched values, and the loops over names_ index
  // them without a check.
  if (names_.size() > kMostWatched) names_.resize(kMostWatched);
}

// Times must not go backwards, as the last sample is taken for the newest. Unanswered samples are
// held too, because they mark the gaps, but they leave the newest values and the extremes alone.
void WatchChart::Add(const WatchSample& sample) {
  samples_.push_back(sample);
  if (sample.answered) {
    latestAnswered_ = sample;
    anyAnswered_ = true;
    for (std::size_t k = 0; k < names_.size(); ++k) {
      Extremes& e = sinceStart_[k];
      const double v = sample.values[k];
      e.least = e.seen ? std::min(e.least, v) : v;
      e.greatest = e.seen ? std::max(e.greatest, v) : v;
      e.seen = true;
    }
  }
  // One sample before the window stays, so the traces run in from the left.
  const double start = WindowStart();
  // The oldest goes only when the one after it is also before the window: with a start of 15 and
  // samples at 13, 14 and 16, 13 is dropped and 14 kept. The kMostHeld limit applies regardless.
  while (samples_.size() > kMostHeld || (samples_.size() > 2 && samples_[1].time < start))
    samples_.pop_front();
}

// Stays at 0 until the chart is full, so the traces first grow from the left and then scroll. At 2
// seconds a division and a newest time of 50 it is 30.
double WatchChart::WindowStart() const {
  if (samples_.empty()) return 0;
  return std::max(0.0, samples_.back().time - kDivisionsAcross * secondsPerDiv_);
}

double WatchChart::SampleRate() const {
  if (samples_.empty()) return 0;
  const double newest = samples_.back().time;
  const double from = newest - kRateSeconds;
  int answered = 0;
  for (auto it = samples_.rbegin(); it != samples_.rend() && it->time >= from; ++it)
    if (it->answered) ++answered;
  const double span = std::min(kRateSeconds, newest - samples_.front().time);
  if (answered < 2 || !(span > 0)) return 0;
  // The answers enclose one interval fewer than their number: 11 answers over 5 seconds make 2 a
  // second.
  return (answered - 1) / span;
}

TraceScale WatchChart::ScaleOf(std::size_t k) const {
  const double start = WindowStart();
  double least = 0, greatest = 0;
  bool seen = false;
  for (const WatchSample& sample : samples_) {
    if (!sample.answered || sample.time < start) continue;
    for (std::size_t j = 0; j < names_.size(); ++j) {
      if (!sameScale_ && j != k) continue;
      const double v = sample.values[j];
      least = seen ? std::min(least, v) : v;
      greatest = seen ? std::max(greatest, v) : v;
      seen = true;
    }
  }
  return seen ? ChooseTraceScale(least, greatest) : TraceScale{};
}

void WatchChart::DrawGrid(FrameBuffer& frame, double start) const {
  // Dots far enough apart to stay dots when the picture is shown in
  // braille cells (4 x 2 pixels a dot).
  const int colour = frame.sixteenColors ? kGridColour : 15;
  for (int d = 0; d <= kWatchDivisions; ++d) {
    const int y = kBottom - d * (kBottom - kTop) / kWatchDivisions;
    for (int x = kLeft; x <= kRight; x += 16) frame.SetPixel(x, y, colour);
  }
  const double window = kDivisionsAcross * secondsPerDiv_;
  // Lines stand at multiples of the division, so they move left with the traces: a start of 7.3 at
  // 2 a division gives 8, 10 and on to 26. DrawTimeAxis steps through the same times, which keeps
  // its labels under these lines.
  for (double t = std::ceil(start / secondsPerDiv_) * secondsPerDiv_; t <= start + window + 1e-9;
       t += secondsPerDiv_) {
    const int x = static_cast<int>(std::lround(XOf(t, start, window)));
    for (int y = kTop; y <= kBottom; y += 8) frame.SetPixel(x, y, colour);
  }
}

void WatchChart::DrawTimeAxis(FrameBuffer& frame, const GraphicsFont& font, double start) const {
  const double window = kDivisionsAcross * secondsPerDiv_;
  for (double t = std::ceil(start / secondsPerDiv_) * secondsPerDiv_; t <= start + window + 1e-9;
       t += secondsPerDiv_) {
    const double x = XOf(t, start, window);
    const std::string label = Trimmed(RealText(std::round(t * 1000) / 1000));
    // x is rounded to the nearest edge between columns and the label centred there: 325 gives edge
    // 41, and two characters start in column 41. A label that would pass either side of the screen
    // is left out whole.
    const int column = static_cast<int>(std::lround(x / 8.0)) + 1 - static_cast<int>(label.size()) / 2;
    if (column >= 1 && column + static_cast<int>(label.size()) - 1 <= 80)
      frame.PutText(kTimeRow, column, label, font);
  }
}

void WatchChart::DrawTrace(FrameBuffer& frame, std::size_t k, int colour, double start) const {
  const double window = kDivisionsAcross * secondsPerDiv_;
  const TraceScale scale = ScaleOf(k);
  const WatchSample* previous = nullptr;
  for (const WatchSample& sample : samples_) {
    if (!sample.answered) {
      previous = nullptr;
      continue;
    }
    double x1 = XOf(sample.time, start, window);
    double y1 = YOf(sample.values[k], scale);
    if (previous == nullptr) {
      // A first answer has nothing to join to, so it becomes a dot; one answer between two
      // silences would otherwise not show.
      if (x1 >= kLeft) frame.Line(x1, y1, x1, y1, colour);
    } else {
      double x0 = XOf(previous->time, start, window);
      double y0 = YOf(previous->values[k], scale);
      if (x1 >= kLeft) {
        if (x0 < kLeft && x1 > x0) {
          // The segment is cut where it crosses the left edge: from (4, 100) to (24, 120) it
          // starts at (14, 110).
          y0 += (y1 - y0) * (kLeft - x0) / (x1 - x0);
          x0 = kLeft;
        }
        frame.Line(x0, y0, x1, y1, colour);
      }
    }
    previous = &sample;
  }
}

// A band under the chart where the drive did not answer: from the last
// answer before the silence to the first after it.
void WatchChart::DrawGaps(FrameBuffer& frame, double start) const {
  const double window = kDivisionsAcross * secondsPerDiv_;
  const int colour = frame.sixteenColors ? kNoAnswerColour : 15;
  // Below zero means no answer has been seen yet, and the band then starts at the left edge.
  double from = -1;
  bool silent = false;
  for (const WatchSample& sample : samples_) {
    const double x = std::max<double>(kLeft, XOf(sample.time, start, window));
    if (!sample.answered && !silent) silent = true;
    if (sample.answered) {
      if (silent) {
        for (int y = kBottom + 1; y <= kBottom + 2; ++y) frame.Line(from < 0 ? kLeft : from, y, x, y, colour);
        silent = false;
      }
      from = x;
    }
  }
  // A silence still going on has no closing answer, so its band runs to the newest sample.
  if (silent) {
    const double x = XOf(samples_.back().time, start, window);
    for (int y = kBottom + 1; y <= kBottom + 2; ++y) frame.Line(from < 0 ? kLeft : from, y, x, y, colour);
  }
}

void WatchChart::DrawTexts(FrameBuffer& frame, const GraphicsFont& font,
                           const WatchStatus& status) const {
  std::string top = " WATCH  " + status.line;
  char rate[32];
  std::snprintf(rate, sizeof rate, "%.1f SAMPLES/S", SampleRate());
  top += "   " + std::string(rate);
  frame.PutText(1, 1, top, font);
  const std::string state = status.paused ? (status.noAnswer ? "PAUSED  NO ANSWER" : "PAUSED")
                                          : (status.noAnswer ? "NO ANSWER" : "");
  if (!state.empty())
    PutColoured(frame, 1, 80 - static_cast<int>(state.size()), state, font,
                status.noAnswer ? kNoAnswerColour : frame.foreground);
  if (status.noAnswer)
    PutColoured(frame, 9, 36, "NO ANSWER", font, kNoAnswerColour);

  for (std::size_t k = 0; k < names_.size(); ++k) {
    std::string name = names_[k].substr(0, 8);
    name.resize(8, ' ');
    const Extremes& e = sinceStart_[k];
    auto value = [](double v) { return RightAligned(RealText(v), 12); };
    const std::string none = RightAligned("---", 12);
    // The fields before the step take 63 of the 80 columns. MIN and MAX cover the whole watch, but
    // the step is that of the current window.
    std::string row = name + " NOW " + (anyAnswered_ ? value(latestAnswered_.values[k]) : none) +
                      "  MIN " + (e.seen ? value(e.least) : none) + "  MAX " +
                      (e.seen ? value(e.greatest) : none) + "  " +
                      Trimmed(RealText(ScaleOf(k).step)) + "/DIV";
    PutColoured(frame, kFirstTraceRow + static_cast<int>(k), 1, row, font,
                TraceColour(k, frame.background));
  }
  if (!status.notice.empty()) frame.PutText(kNoticeRow, 1, status.notice.substr(0, 80), font);
  frame.PutText(kKeyRow, 1, kKeyLine, font);
  const std::string perDiv = "X=" + Trimmed(RealText(secondsPerDiv_)) + " SEC/DIV";
  frame.PutText(kKeyRow, 81 - static_cast<int>(perDiv.size()), perDiv, font);
}

void WatchChart::Draw(FrameBuffer& frame, const GraphicsFont& font, const WatchStatus& status) const {
  frame.Clear();
  frame.Line(0, kFrameTop, 639, kFrameTop);
  frame.Line(639, kFrameTop, 639, kFrameBottom);
  frame.Line(639, kFrameBottom, 0, kFrameBottom);
  frame.Line(0, kFrameBottom, 0, kFrameTop);
  frame.Line(1, kFrameTop, 1, kFrameBottom);
  frame.Line(638, kFrameTop, 638, kFrameBottom);
  const double start = WindowStart();
  DrawGrid(frame, start);
  DrawGaps(frame, start);
  for (std::size_t k = 0; k < names_.size(); ++k)
    DrawTrace(frame, k, frame.sixteenColors ? TraceColour(k, frame.background) : 15, start);
  DrawTimeAxis(frame, font, start);
  DrawTexts(frame, font, status);
}

}  // namespace klvd
