/*
 * Runs the resolver zeroing screen with scripted keys against a simulated drive or a scripted
 * line, and checks the commands on the wire, the drive's state afterwards and what the display
 * showed. Commands and Polls read the same wire log from two sides: the order of the commands is
 * fixed exactly, while the number of PRD polls may vary with timing. Keys, faults and scripted
 * answers have to be in place before the screen runs, because the call returns only after a key or
 * a dead link has ended it.
 */
#include "setup/resolver_zero.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/numbers.h"
#include "live_screen_fixture.h"
#include "screen/keys.h"

namespace klvd::test {
namespace {

using Lines = std::vector<std::string>;
const std::string kWord = "TARNLEY";  // the simulated drive's service word

// The command lines written other than the PRD polls.
Lines Commands(const WireLog& log) {
  Lines commands;
  std::string line;
  for (char c : log.written) {
    if (c != '\r') {
      line += c;
      continue;
    }
    if (line != "P PRD") commands.push_back(line);
    line.clear();
  }
  // A last line without its CR is dropped here: it is still in line and was never sent as a whole
  // command.
  return commands;
}

int Polls(const WireLog& log) {
  int polls = 0;
  // The CR is part of the pattern, so a poll cut short does not count. Without the ++at, find
  // would return the same place forever.
  for (std::size_t at = 0; (at = log.written.find("P PRD\r", at)) != std::string::npos; ++at)
    ++polls;
  return polls;
}

class ResolverTest : public LiveScreenTest {
 protected:
  // The switch rows the display showed marked, in order, each change once:
  // "E"/"D" and "1"/"0" for zero on and off.
  void RecordMarkers() {
    LiveScreenTest::RecordMarkers(30, 'R',
                                  {{13, 20, 'E'}, {14, 20, 'D'}, {16, 20, '1'}, {17, 20, '0'}});
  }

  void Run() { RunResolverZeroing(program, program.setup.ZeroingCurrent, kWord); }
  Lines Sent() const { return Commands(*wire); }
};

TEST_F(ResolverTest, KeysSendTheirCommandsAndLeavingAlwaysEndsTheZeroMode) {
  struct Case {
    const char* name;
    std::vector<int> keys;
    Lines sent;
  };
  // ZERO 0 goes out on every way out, so F4 followed by Esc gives it twice. DIS is added on
  // leaving only when an enable has not been taken back: F1, Esc needs it, while F1, F2, Esc shows
  // just the one from F2.
  const Case cases[] = {
      {"Esc right after entry", {27}, {"ZERO 0"}},
      {"F10", {-scan::F10}, {"ZERO 0"}},
      {"Alt-X", {-scan::AltX}, {"ZERO 0"}},
      {"F1, Esc", {-scan::F1, 27}, {"EN", "DIS", "ZERO 0"}},
      {"F2, Esc", {-scan::F2, 27}, {"DIS", "ZERO 0"}},
      {"F1, F2, Esc", {-scan::F1, -scan::F2, 27}, {"EN", "DIS", "ZERO 0"}},
      {"F1, F3, Esc", {-scan::F1, -scan::F3, 27}, {"EN", "ZERO 1", "DIS", "ZERO 0"}},
      {"F4", {-scan::F4, 27}, {"ZERO 0", "ZERO 0"}},
      {"other keys ignored", {'a', 13, -scan::F6, -scan::Left, 27}, {"ZERO 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimBench fresh;
    ASSERT_NO_FATAL_FAILURE(fresh.OpenSim());
    fresh.KeysApart(c.keys, 0.5);
    RunResolverZeroing(fresh.program, fresh.program.setup.ZeroingCurrent, kWord);
    EXPECT_EQ(Commands(*fresh.log), c.sent);
    EXPECT_GT(Polls(*fresh.log), 0);
    EXPECT_EQ(fresh.keyboard.Remaining(), 0u);
    EXPECT_FALSE(fresh.serial.drive.Drive().Enabled());
    EXPECT_EQ(fresh.serial.drive.Drive().Variable("ZERO"), 0);
  }
}

TEST_F(ResolverTest, ZeroingCurrentFrom0To100IsWrittenBetweenUnlockAndLock) {
  struct Case {
    const char* name;
    const char* typed;
    Lines sent;
    const char* kept;
  };
  const Lines none = {"ZERO 0"};
  // A value that is taken goes out between the service word and the word with OFF; the final ZERO
  // 0 comes from leaving the screen.
  auto written = [](const std::string& value) {
    return Lines{kWord, "IZERO=" + value, kWord + " OFF", "ZERO 0"};
  };
  // In the 101 case the first Enter is refused and the field reopens on 25; the second Enter
  // accepts that, so IZERO=25 is sent although nothing changed. After -1 the typed 7 replaces the
  // old text instead of making 257.
  const Case cases[] = {
      {"100", "100\r", written("100"), "100"},
      {"50.5 as typed", "50.5\r", written("50.5"), "50.5"},
      {"0", "0\r", written("0"), "0"},
      {"101 reopens on the old value", "101\r\r", written("25"), "25"},
      {"-1 reopens", "-1\r7\r", written("7"), "7"},
      {"Esc sends nothing", "60\x1b", none, "25"},
      {"Tab sends nothing", "60\t", none, "25"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimBench fresh;
    ASSERT_NO_FATAL_FAILURE(fresh.OpenSim());
    fresh.Key(-scan::F5, fresh.clock.now + 0.5);
    fresh.Type(c.typed);
    // Leaves the screen. An Esc inside the typed text closes only the field, so that case needs
    // this second one.
    fresh.Key(27, fresh.clock.now + 1);
    RunResolverZeroing(fresh.program, fresh.program.setup.ZeroingCurrent, kWord);
    EXPECT_EQ(Commands(*fresh.log), c.sent);
    EXPECT_EQ(fresh.program.setup.ZeroingCurrent, c.kept);
    EXPECT_EQ(fresh.serial.drive.Drive().Variable("IZERO"), ReadNumber(c.kept));
    EXPECT_FALSE(fresh.serial.drive.Drive().Unlocked());
    EXPECT_EQ(fresh.keyboard.Remaining(), 0u);
  }
}

TEST_F(ResolverTest, EnableWithoutAnswerStillDisablesOnLeaving) {
  OpenSim();
  Drive().Faults().silent = true;
  // F1 before the first poll; each read's box; Esc; the boxes of DIS and
  // of ZERO 0.
  bench.Keys({-scan::F1, 13, 13, 27, 13, 13, 13, 13});
  Run();
  // EN had no answer, so the screen cannot tell whether the drive is enabled; DIS is sent all the
  // same.
  EXPECT_EQ(Sent(), (Lines{"EN", "DIS", "ZERO 0"}));
  EXPECT_EQ(Polls(*wire), 0);
  EXPECT_EQ(bench.keyboard.Remaining(), 0u);
}

TEST_F(ResolverTest, DeadLinkWhilePollingLeavesTheScreenAsItWas) {
  OpenSim();
  Drive().Faults().silent = true;
  FillWithPattern(program, 4, 70, false);
  const SaveBuffer before = program.screen.SaveAll();
  bench.display.Watch("COMMUNICATIONS LOSS");
  // The poll's box, then the two of ZERO 0.
  for (int k = 1; k <= 3; ++k) bench.Key(13, Now() + 60 * k);
  Run();
  EXPECT_EQ(Polls(*wire), 1);
  EXPECT_EQ(Sent(), (Lines{"ZERO 0"}));
  EXPECT_GT(bench.display.TimesShown("COMMUNICATIONS LOSS"), 0);
  EXPECT_TRUE(program.screen.SaveAll() == before);
  EXPECT_EQ(program.screen.CursorRow(), 4);
  EXPECT_EQ(program.screen.CursorCol(), 70);
  EXPECT_TRUE(program.screen.Cursor().visible);
}

TEST_F(ResolverTest, ShowsTheLastFiveCharactersOfPrd) {
  ScriptedLine& scripted = OpenScripted();
  scripted.Arrive(Now() + 0.01, "P PRD\r\n   123456789\r\n-->");
  RecordScreens();
  bench.Key(27, Now() + 5);
  bench.Keys({13, 13});  // ZERO 0 has no answer
  Run();
  EXPECT_GT(ScreensShowing("PRD = 56789"), 0);
}

TEST_F(ResolverTest, MarkersFollowTheAnsweredSwitches) {
  OpenSim();
  RecordMarkers();
  KeysApart({-scan::F3, -scan::F1, -scan::F4, -scan::F2, 27});
  Run();
  // Each key changes one half of the pair: F3 gives D1, F1 E1, F4 E0 and F2 D0.
  EXPECT_EQ(markers, (Lines{"D0", "D1", "E1", "E0", "D0"}));
}

TEST_F(ResolverTest, FirstEntryDrawsTheProcedureAndShowsPrd) {
  OpenSim();
  // Three whole turns of 4096 counts plus 1234: PRD shows only the part within a turn, padded to
  // five places.
  Drive().SetVariable("PFB", 4096 * 3 + 1234);
  RecordScreens();
  bench.Key(27, Now() + 0.5);
  Run();
  EXPECT_EQ(program.setup.ZeroingCurrent, "25");
  ASSERT_FALSE(screens.empty());
  EXPECT_GT(ScreensShowing("PRD =  1234"), 0);
  const std::string& first = screens.front();
  for (const char* text :
       {" RESOLVER ZEROING TEST ", "1) TURN RESOLVER UNTIL PRD IS CLOSE TO 0 (within 100 counts)",
        "      OR BETWEEN 4070 AND 4096 THEN THE RESOLVER IS OK", "<F1>  = ENABLE ",
        "<F4>  = ZERO OFF", "<F5>  = SET IZERO", "<Esc> to EXIT",
        "TURN THE MOTOR SHAFT AND VIEW PRD OR FOLLOW THE ABOVE PROCEDURE TO ZERO"}) {
    EXPECT_NE(first.find(text), std::string::npos) << text;
  }
  // 71 characters from nearest(40 - 35.5) = 4 (halves to even).
  EXPECT_EQ(bench.Shown(25, 1, 4), "   T");
}

}  // namespace
}  // namespace klvd::test
