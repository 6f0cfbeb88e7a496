#include "setup/drive_test.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../drivelink/link_fixture.h"
#include "screen/keys.h"

namespace klvd::test {
namespace {

using Lines = std::vector<std::string>;

// The drive's velocity units: VNUM and VDEN.
void SetVelocityUnits(SimBench& bench, double vnum, double vden) {
  bench.serial.drive.Drive().SetVariable("VNUM", vnum);
  bench.serial.drive.Drive().SetVariable("VDEN", vden);
}

// The two procedures as the Setup menu runs them, the tune on the
// bandwidth the program keeps.
void MenuTest(Program& program) { RunDriveTest(program); }
void MenuTune(Program& program) { RunDriveTune(program, program.setup.Bandwidth); }

class DriveTestTest : public LinkTest {
 protected:
  void SetUp() override { OpenSim(); }
  Lines Sent() const { return SentTexts(*wire); }
};

// The jog value is 223685 divided by VNUM, with the sign of VDEN, rounded toward minus infinity
// and not toward zero. With VNUM 4 the quotient is 55921.25, so up gives 55921 and down gives
// -55922. The strings are compared exactly: a positive value has a blank where the minus sign
// would stand, while the stop is plain "J 0".
TEST_F(DriveTestTest, JogCommandIsTheValueFor100RpmRoundedDown) {
  struct Case {
    double vnum, vden;
    const char* jog;
  };
  const Case cases[] = {
      {1, 1, "J  223685"},
      {4, 1, "J  55921"},    // 55921.25
      {1, -1, "J -223685"},
      {4, -1, "J -55922"},   // -55921.25, down is more negative
      {3, 1, "J  74561"},    // 74561.66 in single precision
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.jog);
    SimBench fresh;
    // A fatal assertion inside a called function leaves just that function; the wrapper makes it
    // end the test here, before an unopened bench is used.
    ASSERT_NO_FATAL_FAILURE(fresh.OpenSim());
    // The units have to be in the drive before the run, whose first two commands read them.
    SetVelocityUnits(fresh, c.vnum, c.vden);
    fresh.Type("Y");
    RunDriveTest(fresh.program);
    EXPECT_EQ(SentTexts(*fresh.log), (Lines{"P VNUM", "P VDEN", "EN", c.jog, "J 0", "DIS"}));
    EXPECT_FALSE(fresh.serial.drive.Drive().Enabled());
  }
}

TEST_F(DriveTestTest, JogsForOneSecondBeforeTheStop) {
  // Starting from position 0 makes the final PFB the distance travelled.
  Drive().SetVariable("PFB", 0);
  bench.Type("Y");
  RunDriveTest(program);
  const std::vector<SentLine> lines = SentLines(*wire);
  // This has to be fatal, since the next check indexes the lines: number 3 is the jog and number 4
  // the stop.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_GE(lines[4].at - lines[3].at, 1.0);
  // 100 RPM for about a second is about 4096 x 100 / 60 counts.
  EXPECT_GT(*Drive().Variable("PFB"), 6000);
  // 4096 x 100 / 60 is about 6827 counts a second, so the two bounds allow roughly 0.88 to 1.17
  // seconds of motion.
  EXPECT_LT(*Drive().Variable("PFB"), 8000);
}

TEST_F(DriveTestTest, RowElevenShowsTheCommandRunningWithNothingOfTheLastOneLeft) {
  RecordScreens();
  bench.Type("Y");
  RunDriveTest(program);
  // Skips ten line ends to reach row 11, then drops the background character 176, so that what is
  // left is the command with its surrounding blanks. The cast is needed where char is signed, as
  // 176 would otherwise not compare equal.
  auto row11 = [](const std::string& screen) {
    std::size_t at = 0;
    for (int r = 1; r < 11; ++r) at = screen.find('\n', at) + 1;
    std::string row = screen.substr(at, screen.find('\n', at) - at);
    std::string text;
    for (char c : row)
      if (c != static_cast<char>(176)) text += c;
    return text;
  };
  bool jogShown = false, stopShown = false;
  for (const std::string& screen : screens) {
    // The whole remaining text is compared, so digits of the jog left behind the shorter "J 0"
    // would make the second comparison fail on each screen.
    jogShown = jogShown || row11(screen) == " J  223685 ";
    stopShown = stopShown || row11(screen) == " J 0 ";
  }
  EXPECT_TRUE(jogShown);
  EXPECT_TRUE(stopShown);
}

// A zero in either unit ends in an error box before the question is asked; N and Esc end at the
// question itself. In these cases the two reads are the last thing sent, so the drive is not even
// enabled.
TEST_F(DriveTestTest, NothingMovesWithoutUsableUnitsOrConsent) {
  struct Case {
    const char* name;
    double vnum, vden;
    const char* key;  // the answer to the box or the question
    const char* box;
  };
  const Case cases[] = {
      {"VNUM 0", 0, 1, "\r", "ERROR - THERE IS A"},
      {"VDEN 0", 1, 0, "\r", "ERROR - THIS MOVE CAN'T"},
      {"answer N", 1, 1, "N", "READY TO MOVE ?"},
      {"answer Esc", 1, 1, "\x1b", "READY TO MOVE ?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimBench fresh;
    ASSERT_NO_FATAL_FAILURE(fresh.OpenSim());
    SetVelocityUnits(fresh, c.vnum, c.vden);
    FillWithPattern(fresh.program, 7, 9, true);
    // Saved after the pattern is drawn and before the run, so that a single cell left over from a
    // box would show as a difference.
    const SaveBuffer before = fresh.program.screen.SaveAll();
    fresh.display.Watch(c.box);
    fresh.Type(c.key);
    RunDriveTest(fresh.program);
    EXPECT_EQ(SentTexts(*fresh.log), (Lines{"P VNUM", "P VDEN"}));
    EXPECT_GT(fresh.display.TimesShown(c.box), 0);
    EXPECT_TRUE(fresh.program.screen.SaveAll() == before);
    EXPECT_EQ(fresh.program.screen.CursorRow(), 7);
    EXPECT_EQ(fresh.program.screen.CursorCol(), 9);
    EXPECT_TRUE(fresh.program.screen.Cursor().visible);
  }
}

TEST_F(DriveTestTest, StopAndDisableAreSentEvenWhenTheDriveNeverPrompts) {
  // With no prompt coming back, each command ends in a box that needs Enter, and the sequence must
  // still go on to J 0 and DIS.
  Drive().Faults().noPrompt = true;
  // A prompt box after each of the two reads, the question, then a prompt
  // box after each of EN, J, J 0 and DIS.
  bench.Keys({13, 13, 'Y', 13, 13, 13, 13});
  RunDriveTest(program);
  EXPECT_EQ(Sent(), (Lines{"P VNUM", "P VDEN", "EN", "J  223685", "J 0", "DIS"}));
  // Seven keys for six boxes and one question: a box too few would leave a key behind.
  EXPECT_EQ(bench.keyboard.Remaining(), 0u);
  EXPECT_FALSE(Drive().Enabled());
}

// Gives the tune tests a suite name of their own on the same set-up.
class DriveTuneTest : public DriveTestTest {};

TEST_F(DriveTuneTest, OnlyListedBandwidthsAreSent) {
  struct Case {
    const char* name;
    std::vector<int> keys;
    Lines sent;
    const char* kept;
  };
  auto typed = [](std::string text) {
    std::vector<int> keys(text.begin(), text.end());
    return keys;
  };
  auto join = [](std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const Case cases[] = {
      {"the first offer is 25", typed("\rY"), {"TUNE 25 2"}, "25"},
      {"35 reopens on 25", typed("35\r\rY"), {"TUNE 25 2"}, "25"},
      {"5 after a refused 45", typed("45\r5\rY"), {"TUNE 5 2"}, "5"},
      {"0 refused, then 50", typed("0\r50\rY"), {"TUNE 50 2"}, "50"},
      {"letters read as 0", typed("AB\r40\rY"), {"TUNE 40 2"}, "40"},
      {"Up reopens", join({-scan::Up}, typed("10\rY")), {"TUNE 10 2"}, "10"},
      {"Esc ends", typed("\x1b"), {}, "25"},
      {"N to the question", typed("30\rN"), {}, "30"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimBench fresh;
    ASSERT_NO_FATAL_FAILURE(fresh.OpenSim());
    for (int key : c.keys) fresh.Key(key);
    RunDriveTune(fresh.program, fresh.program.setup.Bandwidth);
    EXPECT_EQ(SentTexts(*fresh.log), c.sent);
    EXPECT_EQ(fresh.program.setup.Bandwidth, c.kept);
    EXPECT_EQ(fresh.keyboard.Remaining(), 0u);
  }
}

TEST_F(DriveTuneTest, AcceptedBandwidthIsOfferedNextTime) {
  bench.Type("5\rY");
  RunDriveTune(program, program.setup.Bandwidth);
  bench.Type("\rY");
  RunDriveTune(program, program.setup.Bandwidth);
  EXPECT_EQ(Sent(), (Lines{"TUNE 5 2", "TUNE 5 2"}));
  EXPECT_EQ(Drive().Variable("KP"), 5);
}

TEST_F(DriveTuneTest, SlowEchoOfTwoSecondsACharacterIsWaitedFor) {
  ScriptedLine& slow = OpenScripted();
  // The whole echo of TUNE 5 2 and its CR, ten characters, 1.5 s apart.
  const std::string echo = "TUNE 5 2\r\n";
  for (std::size_t i = 0; i < echo.size(); ++i)
    slow.Arrive(Now() + 1.5 * static_cast<double>(i + 1), echo.substr(i, 1));
  slow.Arrive(Now() + 1.5 * static_cast<double>(echo.size()) + 0.01, "TUNING COMPLETE\r\n-->");
  bench.display.Watch("ERROR");
  bench.Type("5\rY");
  RunDriveTune(program, program.setup.Bandwidth);
  EXPECT_EQ(wire->written, "TUNE 5 2\r");
  EXPECT_EQ(bench.display.TimesShown("ERROR"), 0);
  EXPECT_EQ(ComWaiting(program), 0);
}

// Their boxes pass exit mode 2, as every dialog of the program does: once
// "READY TO ... ?" is answered the cursor is back on, with the pointer
// hidden, while the drive is sent what follows.
TEST(DriveBoxesTest, LeaveTheCursorOnAndThePointerHidden) {
  struct Case {
    const char* name;
    void (*run)(Program&);
    const char* keys;
    const char* command;  // the first command sent after the answer
  };
  const Case cases[] = {
      {"test", MenuTest, "Y", "\rEN\r"},  // not the end of "P VDEN"
      {"tune", MenuTune, "\rY", "TUNE 25 2\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimBench fresh;
    ASSERT_NO_FATAL_FAILURE(fresh.OpenSim());
    // At every wait: was the cursor on, and had the command gone out?
    bool seen = false;
    bool cursorOn = false;
    bool pointerShown = true;
    fresh.clock.eventSources.push_back([&] {
      if (!seen && fresh.log->written.find(c.command) != std::string::npos) {
        seen = true;
        cursorOn = fresh.program.screen.Cursor().visible;
        pointerShown = fresh.mouse.pointerShown;
      }
      return kForever;
    });
    fresh.Type(c.keys);
    c.run(fresh.program);
    ASSERT_TRUE(seen) << fresh.log->written;
    EXPECT_TRUE(cursorOn);
    EXPECT_FALSE(pointerShown);
  }
}

TEST_F(DriveTuneTest, LeavingRestoresTheScreenAndCursor) {
  FillWithPattern(program, 3, 40, false);
  const SaveBuffer before = program.screen.SaveAll();
  bench.Type("\x1b");
  RunDriveTune(program, program.setup.Bandwidth);
  EXPECT_TRUE(program.screen.SaveAll() == before);
  EXPECT_EQ(program.screen.CursorRow(), 3);
  EXPECT_EQ(program.screen.CursorCol(), 40);
  EXPECT_TRUE(program.screen.Cursor().visible);
  EXPECT_FALSE(bench.mouse.pointerShown);
}

}  // namespace
}  // namespace klvd::test

namespace klvd::test {
namespace {

TEST_F(DriveTestTest, FramesCarryTheirTitleExitHintAndCentredExplanation) {
  struct Case {
    const char* name;
    void (*run)(Program&);
    const char* keys;
    int titleRow;
    const char* title;
    int explanationCol;  // nearest(40 - length / 2), halves to even
  };
  // Keys come a second late, so that the display is shown before them.
  const Case cases[] = {
      {"test", MenuTest, "N", 9, " DRIVE TEST ", 11},    // 58 characters
      {"tune", MenuTune, "\x1b", 7, " DRIVE TUNE ", 4},  // 72 characters
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimBench fresh;
    ASSERT_NO_FATAL_FAILURE(fresh.OpenSim());
    // What the display showed at the first wait, before any dialog.
    std::vector<std::string> rows;
    fresh.clock.eventSources.push_back([&] {
      if (rows.empty())
        for (int r = 1; r <= kScreenRows; ++r) rows.push_back(fresh.Shown(r));
      return kForever;
    });
    for (const char* k = c.keys; *k; ++k) fresh.Key(*k, fresh.clock.now + 1);
    c.run(fresh.program);
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(kScreenRows));
    EXPECT_EQ(rows[c.titleRow - 1].substr(33, 12), c.title);
    EXPECT_EQ(rows[20].substr(1, 13), "<Esc> to EXIT");
    EXPECT_EQ(rows[24].substr(0, c.explanationCol), std::string(c.explanationCol - 1, ' ') + "T");
    EXPECT_EQ(static_cast<unsigned char>(rows[0][0]), 176);
  }
}

}  // namespace
}  // namespace klvd::test
