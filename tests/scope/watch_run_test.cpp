/*
 * Runs the watch against a simulated drive on virtual time and checks what it returns, draws, logs
 * and saves. A watch test opens the drive, queues keys or clock event sources, and then calls
 * RunWatch, which comes back when the time is up, a key ends it or the drive answers with an
 * error. Whatever has to be seen during the run must therefore be set up before the call. Event
 * sources run at the clock's waits and look at the display or switch the drive's faults.
 * Afterwards the tests read the WatchResult, the last picture, the log and the PNG files.
 */
#include "scope/watch_run.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <latch>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "drivelink/comm_setup.h"
#include "drivelink/link_fixture.h"
#include "drivelink/variable_poll.h"
#include "kit/file_bytes.h"
#include "kit/frame_text.h"
#include "kit/work_folder.h"
#include "platform/key_codes.h"
#include "platform/png_file.h"
#include "scope/watch_chart.h"
#include "scope/watch_log.h"

namespace klvd {
namespace {

namespace fs = std::filesystem;

using test::FrameTextRow;

// Splits the log at CR LF and leaves the line ends off. After the loop, at stands just past the
// last CR LF, so it equals the size only if the text ends with one: "a\r\nb" gives the line "a"
// and fails with 3 against 4. An empty file gives no lines and passes.
std::vector<std::string> FileLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::vector<std::string> lines;
  const std::string all = text.str();
  std::size_t at = 0;
  for (std::size_t end; (end = all.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(all.substr(at, end - at));
  EXPECT_EQ(at, all.size()) << "the log ends in the middle of a line";
  return lines;
}

using test::ReadBytes;

// Splits at plain commas and knows nothing of quotes, which is enough for the lines of numbers:
// "0.125,-12345,0,0" gives four fields. A comma at the very end adds no empty field.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  for (std::string field; std::getline(in, field, ',');) fields.push_back(field);
  return fields;
}

// A watch on the simulated drive on virtual time, in a folder of its own
// (pictures are saved into the current folder).
class WatchRunTest : public test::LinkTest {
 protected:
  // The rate is fixed at 9600 here, so a test that opens the drive at another rate must set baud
  // itself before the run. With seconds at 0 the watch has no time limit and goes on until a key
  // or an error ends it.
  WatchRequest Request(std::vector<std::string> names, double seconds, bool draw) {
    WatchRequest request;
    request.names = std::move(names);
    request.seconds = seconds;
    request.draw = draw;
    request.line = "COM1 AT 9600 BAUD";
    request.baud = 9600;
    return request;
  }

  // The drive answers nothing from `from` to `to` seconds after now.
  void SilenceBetween(double from, double to) {
    // The times become absolute before the lambda copies them; later calls compare them with the
    // clock, which has moved on by then.
    from += Now();
    to += Now();
    // The source returns the next moment at which it has something to change. For 10 to 20 seconds
    // it first returns 10, at 10 it silences the drive and returns 20, and at 20 it lets the drive
    // speak again and returns kForever. The end is not part of the silence.
    bench.clock.eventSources.push_back([this, from, to] {
      const double now = bench.clock.now;
      Drive().Faults().silent = now >= from && now < to;
      return now < from ? from : (now < to ? to : kForever);
    });
  }

  // Calls `look` at every wait of the watch, with the seconds since now.
  void AtEveryWait(std::function<void(double)> look) {
    const double start = Now();
    // Returning kForever asks for no wake-up, so looking on does not change when the watch wakes.
    // The looks passed in hold references to the test's locals, which have to outlive the run.
    bench.clock.eventSources.push_back([this, start, look] {
      look(bench.clock.now - start);
      return kForever;
    });
  }

  std::string LogPath() const { return (folder_.Path() / "watch.csv").string(); }

  test::WorkFolder folder_{"klvd-watch-"};
};

TEST_F(WatchRunTest, ThePollsGoBackToBackNearTheWiresLimit) {
  struct Case {
    std::vector<std::string> names;
    const char* code;
    int baud;
  };
  // The code given to OpenSim and the baud rate in a row belong together: "2" goes with 9600 and
  // "1" with 19200. Four names make a longer command and answer than one, so the limit differs
  // from row to row.
  const Case cases[] = {
      {{"PFB"}, "2", 9600},
      {{"PFB", "VFB", "IMON", "PEXT"}, "2", 9600},
      {{"PFB", "VFB", "IMON", "PEXT"}, "1", 19200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(PollCommandFor(c.names) + " at " + std::to_string(c.baud));
    test::SimBench fresh;
    // A fatal failure inside OpenSim returns from OpenSim alone; the macro makes it stop this test
    // too.
    ASSERT_NO_FATAL_FAILURE(fresh.OpenSim(c.code));
    ASSERT_TRUE(Autobaud(fresh.program));
    WatchRequest request = Request(c.names, 60, false);
    request.baud = c.baud;
    const WatchResult result =
        RunWatch(fresh.program, fresh.program.scope.plotFont, request, nullptr, nullptr);
    EXPECT_EQ(result.end, WatchEnd::Time);
    EXPECT_EQ(result.unanswered, 0);
    // The 60 are virtual seconds, so 1200 answers would be a rate of 20 a second however fast the
    // test really runs.
    const double rate = result.answered / 60.0;
    const double limit = PollWireLimit(c.baud, PollCommandFor(c.names), c.names.size());
    // The lower bound catches idle time between polls. The upper one catches a simulation that
    // carries bytes faster than the baud rate permits.
    EXPECT_GT(rate, 0.6 * limit) << rate << " a second, the wire allows " << limit;
    EXPECT_LE(rate, limit);
  }
}

TEST_F(WatchRunTest, TheChartShowsTheRateMeasuredAndMoves) {
  OpenSim();
  // The commands go straight into the simulated drive and not through the watch's port, so the
  // motor has its orders before the first poll.
  Drive().Receive("EN\r", Now());
  Drive().Receive("J 100\r", Now());
  std::vector<std::string> trends;
  AtEveryWait([&](double) {
    if (bench.display.pictureShown) {
      // Row 19 holds the values under the chart. A row is kept only when it differs from the one
      // before, so the list counts changes and not pictures: A, A, B, A leaves three entries.
      const std::string row = FrameTextRow(bench.display.picture, 19);
      if (trends.empty() || trends.back() != row) trends.push_back(row);
    }
  });
  const WatchResult result = RunWatch(program, program.scope.plotFont,
                                      Request({"PFB", "VFB"}, 30, true), nullptr, nullptr);
  EXPECT_EQ(result.end, WatchEnd::Time);
  // The display keeps its last picture after it has been taken down, which is why it can still be
  // read here.
  const std::string top = FrameTextRow(bench.display.picture, 1);
  const std::size_t at = top.find(" SAMPLES/S");
  ASSERT_NE(at, std::string::npos) << top;
  // Going back from the blank before SAMPLES/S finds the blank before the number. In "... 23.4
  // SAMPLES/S" the text from there is " 23.4 SAMPLES/S", and atof skips the blank and stops at the
  // letters, giving 23.4.
  const double shown = std::atof(top.substr(top.rfind(' ', at - 1)).c_str());
  // Within a tenth of the mean over the run: with 600 answers in 30 seconds the mean is 20, and 18
  // to 22 passes.
  EXPECT_NEAR(shown, result.answered / 30.0, 0.1 * result.answered / 30.0) << top;
  // The jogging motor's position changes from picture to picture.
  EXPECT_GT(trends.size(), 20u);
  EXPECT_FALSE(bench.display.pictureShown) << "the picture was not taken down";
}

TEST_F(WatchRunTest, ASilentDriveLeavesAGapAndIsWatchedAgainWhenItAnswers) {
  OpenSim();
  SilenceBetween(10, 20);
  bool noAnswerShown = false;
  // The notice is gone again by the end of the run, so it has to be caught at the waits in
  // between.
  AtEveryWait([&](double) {
    if (bench.display.pictureShown &&
        FrameTextRow(bench.display.picture, 1).find("NO ANSWER") != std::string::npos)
      noAnswerShown = true;
  });
  WatchLog log;
  std::string error;
  ASSERT_TRUE(log.Open(LogPath(), {"PFB"}, error)) << error;
  const WatchResult result =
      RunWatch(program, program.scope.plotFont, Request({"PFB"}, 40, true), &log, nullptr);
  // Closed before the file is read back, so that the last lines are in it.
  log.Close();
  EXPECT_EQ(result.end, WatchEnd::Time);
  EXPECT_GT(result.unanswered, 0);
  EXPECT_TRUE(noAnswerShown);
  EXPECT_EQ(FrameTextRow(bench.display.picture, 1).find("NO ANSWER"), std::string::npos);

  const std::vector<std::string> lines = FileLines(LogPath());
  ASSERT_GT(lines.size(), 2u);
  std::vector<double> times;
  // Starts at 1 to skip the line of names. atof stops at the first comma and so reads just the
  // time.
  for (std::size_t i = 1; i < lines.size(); ++i) times.push_back(std::atof(lines[i].c_str()));
  // Finds the longest step between neighbouring samples and where it began. Times of 9.9 and then
  // 20.4 would give a step of 10.5 that starts at 9.9.
  double widest = 0, gapStart = 0;
  for (std::size_t i = 1; i < times.size(); ++i)
    if (times[i] - times[i - 1] > widest) {
      widest = times[i] - times[i - 1];
      gapStart = times[i - 1];
    }
  // The one gap is the silence; samples come on both sides of it.
  EXPECT_NEAR(gapStart, 10, 0.5);
  // The wide margin leaves the watch time to notice that the drive answers again after second 20.
  EXPECT_NEAR(widest, 10, 3);
  EXPECT_GT(times.back(), 38);
}

TEST_F(WatchRunTest, AnErrAnswerEndsTheWatchAtOnce) {
  OpenSim();
  const double start = Now();
  const WatchResult result = RunWatch(program, program.scope.plotFont,
                                      Request({"PFB", "NOSUCH"}, 0, true), nullptr, nullptr);
  EXPECT_EQ(result.end, WatchEnd::DriveError);
  EXPECT_EQ(result.driveText, "ERR 11 UNKNOWN VARIABLE");
  // Exactly one command went out: the refused poll is not sent again.
  EXPECT_EQ(test::SentTexts(*wire), (std::vector<std::string>{"P PFB NOSUCH"}));
  EXPECT_LT(Now() - start, 2);
  EXPECT_FALSE(bench.display.pictureShown);
}

TEST_F(WatchRunTest, TheLogHasTheNamesAndALinePerSample) {
  OpenSim();
  // A negative value of several digits shows that the sign and the digits reach the log unchanged,
  // while VFB is left at 0.
  Drive().SetVariable("PFB", -12345);
  WatchLog log;
  std::string error;
  ASSERT_TRUE(log.Open(LogPath(), {"PFB", "VFB", "IMON"}, error)) << error;
  const WatchResult result = RunWatch(program, program.scope.plotFont,
                                      Request({"PFB", "VFB", "IMON"}, 5, false), &log, nullptr);
  log.Close();
  const std::vector<std::string> lines = FileLines(LogPath());
  // One line of names and one line for each answer, so 100 answers make 101 lines.
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(result.answered) + 1);
  EXPECT_EQ(lines[0], "\"TIME\",\"PFB\",\"VFB\",\"IMON\"");
  // Starts below zero so that a first sample at time 0 still counts as later.
  double last = -1;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    const std::vector<std::string> fields = Fields(lines[i]);
    ASSERT_EQ(fields.size(), 4u);
    const double time = std::atof(fields[0].c_str());
    EXPECT_GT(time, last);
    EXPECT_LT(time, 5.5);
    last = time;
    EXPECT_EQ(fields[1], "-12345");
    EXPECT_EQ(fields[2], "0");
  }
  // Times are in seconds with their milliseconds.
  EXPECT_EQ(Fields(lines[1])[0].size() - Fields(lines[1])[0].find('.'), 4u);
}

TEST_F(WatchRunTest, SpacePausesTheChartWhileThePollsGoOnAndSSavesIt) {
  OpenSim();
  Drive().Receive("EN\r", Now());
  Drive().Receive("J 100\r", Now());
  const double start = Now();
  // The keys are queued with their times before the run: pause at 3 seconds, go on at 6, save at 7
  // and leave at 9. The request has no time limit, so Esc is what ends the watch.
  bench.Key(' ', start + 3);
  bench.Key(' ', start + 6);
  bench.Key('s', start + 7);
  bench.Key(27, start + 9);
  int picturesWhilePaused = -1, picturesAtPause = -1;
  bool pausedShown = false;
  AtEveryWait([&](double t) {
    // The window lies inside the pause from 3 to 6, which gives the picture that says PAUSED time
    // to appear before the counting starts.
    if (t > 3.5 && t < 5.9) {
      // The first look in the window fixes the count and later looks update the other one. The two
      // stay equal only if no picture was shown in between.
      if (picturesAtPause < 0) picturesAtPause = bench.display.pictureCount;
      picturesWhilePaused = bench.display.pictureCount;
      pausedShown = FrameTextRow(bench.display.picture, 1).find("PAUSED") != std::string::npos;
    }
  });
  WatchLog log;
  std::string error;
  ASSERT_TRUE(log.Open(LogPath(), {"PFB"}, error)) << error;
  std::vector<std::string> notices;
  const WatchResult result =
      RunWatch(program, program.scope.plotFont, Request({"PFB"}, 0, true), &log,
               [&](const std::string& text) { notices.push_back(text); });
  log.Close();
  EXPECT_EQ(result.end, WatchEnd::Keys);
  EXPECT_LT(Now() - start, 10);
  EXPECT_TRUE(pausedShown);
  EXPECT_EQ(picturesWhilePaused, picturesAtPause) << "the chart moved while paused";
  EXPECT_GT(bench.display.pictureCount, picturesWhilePaused + 5);
  // The log went on while the chart stood.
  int loggedWhilePaused = 0;
  // The line of names does no harm here: it begins with a quote, so atof gives 0, which is outside
  // the window.
  for (const std::string& line : FileLines(LogPath())) {
    const double t = std::atof(line.c_str());
    if (t > 3.5 && t < 5.9) ++loggedWhilePaused;
  }
  EXPECT_GT(loggedWhilePaused, 20);
  EXPECT_EQ(notices, (std::vector<std::string>{"CHART SAVED TO WATCH001.PNG"}));
  EXPECT_TRUE(fs::exists("WATCH001.PNG"));
  EXPECT_EQ(NextWatchPictureName(), "WATCH002.PNG");
  EXPECT_FALSE(bench.display.pictureShown);
}

// Space freezes what is on the screen: the paused picture is the last one
// shown before Space, traces and values included, with PAUSED added.
TEST_F(WatchRunTest, SpaceFreezesTheChartAsItWasLastShown) {
  OpenSim();
  Drive().Receive("EN\r", Now());
  Drive().Receive("J 100\r", Now());
  const double start = Now();
  FrameBuffer beforeSpace, paused;
  int picturesSinceSpace = -1;
  // Space comes right after a picture, before the next poll.
  bench.display.onPicture = [&] {
    if (picturesSinceSpace < 0 && Now() - start > 3) {
      beforeSpace = bench.display.picture;
      bench.Key(' ', Now());
      picturesSinceSpace = 0;
    } else if (picturesSinceSpace >= 0 && ++picturesSinceSpace == 1) {
      paused = bench.display.picture;
    }
  };
  const WatchResult result =
      RunWatch(program, program.scope.plotFont, Request({"PFB"}, 6, true), nullptr, nullptr);
  // The handler refers to locals of this test, so it is taken away before they go.
  bench.display.onPicture = nullptr;
  EXPECT_EQ(result.end, WatchEnd::Time);
  ASSERT_GE(picturesSinceSpace, 1) << "no picture after Space";

  EXPECT_NE(FrameTextRow(paused, 1).find("PAUSED"), std::string::npos) << FrameTextRow(paused, 1);
  // PAUSED stands to the right of these 60 columns, so what the top row showed before must still
  // be there.
  EXPECT_EQ(FrameTextRow(paused, 1).substr(0, 60), FrameTextRow(beforeSpace, 1).substr(0, 60));
  const std::string values = FrameTextRow(beforeSpace, 19);
  // Dashes would mean that no value had arrived yet, and the comparison of the values below would
  // prove little.
  EXPECT_EQ(values.find("---"), std::string::npos) << values;
  for (int row = 2; row <= FrameBuffer::kTextRows; ++row)
    EXPECT_EQ(FrameTextRow(paused, row), FrameTextRow(beforeSpace, row)) << "row " << row;
  int differing = 0;
  // The top text row takes pixel rows 0 to 7 and may differ by PAUSED, so the comparison starts at
  // 8. It covers the traces, which the text rows cannot show.
  for (int y = 8; y < FrameBuffer::kHeight; ++y)
    for (int x = 0; x < FrameBuffer::kWidth; ++x)
      differing += paused.Pixel(x, y) != beforeSpace.Pixel(x, y);
  EXPECT_EQ(differing, 0) << "pixels below the top row differ from the picture before Space";
}

// The last name is WATCH999.PNG; once it too is taken, S says so and writes
// nothing.
TEST_F(WatchRunTest, SSavesTheLastFreeNameThenOverwritesNothing) {
  char name[32];
  for (int n = 1; n <= 998; ++n) {
    std::snprintf(name, sizeof name, "WATCH%03d.PNG", n);
    // The stream is a temporary, so the file is written and closed at the end of this statement.
    std::ofstream(name) << "taken";
  }
  EXPECT_EQ(NextWatchPictureName(), "WATCH999.PNG");
  OpenSim();
  bench.Key('s', Now() + 1);
  bench.Key('s', Now() + 2);
  std::vector<std::string> notices;
  std::string saved;  // WATCH999.PNG as the first S wrote it
  const WatchResult result = RunWatch(program, program.scope.plotFont, Request({"PFB"}, 3, true),
                                      nullptr, [&](const std::string& text) {
                                        notices.push_back(text);
                                        // The first notice comes before the second S, so this
                                        // keeps the picture as it was before anything could write
                                        // over it.
                                        if (notices.size() == 1) saved = ReadBytes("WATCH999.PNG");
                                      });
  EXPECT_EQ(result.end, WatchEnd::Time);
  EXPECT_EQ(notices,
            (std::vector<std::string>{
                "CHART SAVED TO WATCH999.PNG",
                "ERROR - THE CHART WAS NOT SAVED: WATCH001.PNG TO WATCH999.PNG ARE TAKEN"}));
  // A PNG file begins with the byte 0x89 and the letters PNG.
  EXPECT_EQ(saved.substr(0, 4), "\x89PNG");
  EXPECT_TRUE(ReadBytes("WATCH999.PNG") == saved) << "the second S wrote over WATCH999.PNG";
  EXPECT_EQ(NextWatchPictureName(), "");
  int untouched = 0;
  for (int n = 1; n <= 998; ++n) {
    std::snprintf(name, sizeof name, "WATCH%03d.PNG", n);
    untouched += ReadBytes(name) == "taken";
  }
  EXPECT_EQ(untouched, 998);
  // The 998 files made here and the one picture; a temporary file left behind would make it more.
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 999);
}

// Runs saving at the same moment in one folder each get a name of their
// own, and every picture is whole; a link under a name (even a dangling
// one) is passed over, never written through.
TEST(WatchPictureSaves, SavesAtOnceNeverShareANameNorWriteThroughALink) {
  test::WorkFolder folder("klvd-watch-names-");
  // The link's target does not exist. Opening the name in the ordinary way would create
  // elsewhere.png through the link.
  fs::create_symlink("elsewhere.png", "WATCH001.PNG");
  FrameBuffer frame;
  frame.Clear();
  std::string expected, error;
  // Encoding the same frame must give the same bytes again, since this is what the saved files are
  // compared with.
  ASSERT_TRUE(EncodePng(frame, expected, error)) << error;

  constexpr int kRuns = 8, kSavesEach = 6;
  // Holds the threads until all eight have arrived, so that their first saves compete for the same
  // name.
  std::latch start(kRuns);
  std::mutex mutex;
  std::vector<std::string> names, failures;
  std::vector<std::thread> runs;
  for (int run = 0; run < kRuns; ++run) {
    runs.emplace_back([&] {
      start.arrive_and_wait();
      for (int i = 0; i < kSavesEach; ++i) {
        const WatchPictureSave saved = SaveWatchPicture(frame);
        // Taken after the save, not around it: the lock guards the two vectors, and holding it
        // earlier would make the saves take turns.
        std::lock_guard<std::mutex> lock(mutex);
        names.push_back(saved.name);
        if (!saved.error.empty()) failures.push_back(saved.name + ": " + saved.error);
      }
    });
  }
  for (std::thread& run : runs) run.join();

  // The message is evaluated only on failure, so front() is not called on an empty vector.
  EXPECT_TRUE(failures.empty()) << failures.front();
  std::sort(names.begin(), names.end());
  // Equal names are neighbours after the sort, which adjacent_find needs.
  const auto twice = std::adjacent_find(names.begin(), names.end());
  EXPECT_TRUE(twice == names.end()) << *twice << " saved twice";
  EXPECT_EQ(names.front(), "WATCH002.PNG");
  // Eight runs of six saves make 48 names. Starting at 002 and without repeats, they end at 049
  // only if no number was skipped.
  EXPECT_EQ(names.back(), "WATCH049.PNG");
  for (const std::string& name : names) EXPECT_TRUE(ReadBytes(name) == expected) << name;
  // symlink_status looks at the link itself and does not follow it to its target.
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status("WATCH001.PNG")));
  EXPECT_FALSE(fs::exists("elsewhere.png"));
}

TEST_F(WatchRunTest, EachEndingKeyEndsIt) {
  // 27 is Esc and 3 is Ctrl-C; keys without a character, such as Alt-X, are given as negative scan
  // codes.
  for (int key : {27, int{'q'}, int{'Q'}, 3, -scan::AltX}) {
    SCOPED_TRACE(key);
    test::SimBench fresh;
    ASSERT_NO_FATAL_FAILURE(fresh.OpenSim());
    // Two seconds in, so that polls have been answered first, and long before the 100 seconds of
    // the request are over.
    fresh.Key(key, fresh.clock.now + 2);
    const WatchResult result = RunWatch(fresh.program, fresh.program.scope.plotFont,
                                        Request({"PFB"}, 100, true), nullptr, nullptr);
    EXPECT_EQ(result.end, WatchEnd::Keys);
    EXPECT_GT(result.answered, 10);
  }
}

// An hour on virtual time: what the watch holds stays as it was after its
// first minutes (the chart keeps only its window; the log streams).
TEST_F(WatchRunTest, AnHourOfWatchingDoesNotGrow) {
  // The port without the fixture's log of every byte sent, which would grow.
  UseRate("1");
  ASSERT_EQ(ComOpen(program, PortOpenText(program)), 0);
  ASSERT_TRUE(Autobaud(program));
  long heldAt10Minutes = -1, heldAtEnd = 0;
  AtEveryWait([&](double t) {
    const long held = static_cast<long>(mallinfo2().uordblks);
    // Taken once, at the first wait after 600 seconds, while the value for the end is overwritten
    // at each wait of the last second.
    if (heldAt10Minutes < 0 && t > 600) heldAt10Minutes = held;
    if (t > 3599) heldAtEnd = held;
  });
  WatchLog log;
  std::string error;
  ASSERT_TRUE(log.Open(LogPath(), {"PFB", "VFB"}, error)) << error;
  WatchRequest request = Request({"PFB", "VFB"}, 3600, true);
  // Has to match the rate chosen above, because Request fills in 9600.
  request.baud = 19200;
  const WatchResult result = RunWatch(program, program.scope.plotFont, request, &log, nullptr);
  log.Close();
  EXPECT_EQ(result.end, WatchEnd::Time);
  EXPECT_GT(result.answered, 3600 * 20);
  RecordProperty("heap_in_use_after_10_minutes", std::to_string(heldAt10Minutes));
  RecordProperty("heap_in_use_after_an_hour", std::to_string(heldAtEnd));
  EXPECT_LT(heldAtEnd - heldAt10Minutes, 64 * 1024)
      << "in use after 10 minutes " << heldAt10Minutes << ", after an hour " << heldAtEnd;
  // The log is read back after both heap readings, so the memory for its lines is not counted.
  EXPECT_EQ(FileLines(LogPath()).size(), static_cast<std::size_t>(result.answered) + 1);
}

}  // namespace
}  // namespace klvd
