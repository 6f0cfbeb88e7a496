/*
 * Runs ShowDriveFeedback against the simulated drive and checks what it sends, what it displays
 * and what it leaves behind. Keys are scripted ahead on the bench's clock, the call runs until a
 * leaving key or a dead link ends it, and the log and recorded screens are examined afterwards.
 * The screen keeps sending one poll command between keys, so the helpers separate polls from the
 * other commands. A script needs a way out, since the base fixture throws once its 600 seconds
 * have passed.
 */
#include "setup/feedback_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "live_screen_fixture.h"
#include "screen/keys.h"

namespace klvd::test {
namespace {

using Lines = std::vector<std::string>;
// Compared with whole sent lines, so it must match the screen's poll exactly; otherwise polls
// would be listed as commands and Polls would return 0.
const std::string kPoll = "P PFB VFB IMON PEXT";

// The commands other than the polls.
Lines Commands(const WireLog& log) {
  Lines commands;
  for (const SentLine& line : SentLines(log))
    if (line.text != kPoll) commands.push_back(line.text);
  return commands;
}

int Polls(const WireLog& log) {
  int polls = 0;
  // The comparison adds 1 for a poll and 0 for any other line.
  for (const SentLine& line : SentLines(log)) polls += line.text == kPoll;
  return polls;
}

class FeedbackTest : public LiveScreenTest {
 protected:
  // The base's limit counts from the clock's time when it is set, so time spent opening the line
  // does not use it up.
  void SetUp() override {
    OpenSim();
    LiveScreenTest::SetUp();
  }

  // Which markers the display showed, in order, as "D"/"E" (disabled or
  // enabled row marked) and "B"/"S"/"F" (jog indicator), each change once.
  void RecordMarkers() {
    // Column 33 of row 2 holds the D of the title, and nothing is recorded while another screen is
    // shown. Letters follow the order of the cells, so "EF" means that the enabled row and the jog
    // + cell are both marked. The qualified name is needed because this member hides the base's.
    LiveScreenTest::RecordMarkers(
        33, 'D', {{13, 2, 'E'}, {14, 2, 'D'}, {20, 29, 'B'}, {20, 44, 'S'}, {20, 59, 'F'}});
  }

  Lines Sent() const { return Commands(*wire); }
};

TEST_F(FeedbackTest, KeysSendTheirCommandsAndLeavingDisablesOnlyWhatThisScreenEnabled) {
  struct Case {
    const char* name;
    std::vector<int> keys;
    Lines sent;
  };
  // A jog key sends EN only when the drive is not yet enabled, so Left after F1 adds just J -10.
  // Leaving sends DIS only while an enable made here still stands: F1, F2, Esc gives a single DIS,
  // the one from F2.
  const Case cases[] = {
      {"Esc", {27}, {}},
      {"F10", {-scan::F10}, {}},
      {"Alt-X", {-scan::AltX}, {}},
      {"F1, Esc", {-scan::F1, 27}, {"EN", "DIS"}},
      {"F2, Esc", {-scan::F2, 27}, {"DIS"}},
      {"F1, F2, Esc", {-scan::F1, -scan::F2, 27}, {"EN", "DIS"}},
      {"F7 while disabled", {-scan::F7, 27}, {"EN", "J 10", "DIS"}},
      {"Right", {-scan::Right, 27}, {"EN", "J 10", "DIS"}},
      {"F5", {-scan::F5, 27}, {"EN", "J -10", "DIS"}},
      {"Left after F1", {-scan::F1, -scan::Left, 27}, {"EN", "J -10", "DIS"}},
      {"F6 after F2", {-scan::F2, -scan::F6, 27}, {"DIS", "J 0"}},
      {"Up and Down stop", {-scan::Up, -scan::Down, 27}, {"J 0", "J 0"}},
      {"other keys ignored", {'x', -scan::F3, -scan::F8, 13, 27}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one drive and one log, so the log's text and times are both emptied. The
    // drive's state carries over, and each case must therefore end with it disabled.
    wire->written.clear();
    wire->times.clear();
    KeysApart(c.keys);
    ShowDriveFeedback(program, program.setup.JogSpeed);
    EXPECT_EQ(Sent(), c.sent);
    EXPECT_GT(Polls(*wire), 0);
    EXPECT_EQ(bench.keyboard.Remaining(), 0u);
    EXPECT_FALSE(Drive().Enabled());
  }
}

TEST_F(FeedbackTest, JogKeyEnablesFirstEvenWhenEnableGetsNoPrompt) {
  Drive().Faults().noPrompt = true;
  // F5 waiting at entry, the prompt boxes of EN and of the jog, then Esc.
  bench.Keys({-scan::F5, 13, 13, 27});
  ShowDriveFeedback(program, program.setup.JogSpeed);
  // No DIS follows on leaving: EN got no prompt, so the screen does not count the drive as enabled
  // by itself, yet the jog is still sent.
  EXPECT_EQ(Sent(), (Lines{"EN", "J -10"}));
  // Waiting keys are taken before a poll is started, and here they last until Esc.
  EXPECT_EQ(Polls(*wire), 0);
}

TEST_F(FeedbackTest, MarkersFollowTheAnsweredCommands) {
  RecordMarkers();
  KeysApart({-scan::F7, -scan::F6, -scan::F5, -scan::F2, 27});
  ShowDriveFeedback(program, program.setup.JogSpeed);
  // F7 on a disabled drive gives two changes, "ES" once EN is answered and "EF" once the jog is.
  // F6 then gives "ES", F5 "EB" without a new enable, and F2 moves both markers at once to "DS".
  EXPECT_EQ(markers, (Lines{"DS", "ES", "EF", "ES", "EB", "DS"}));
}

TEST_F(FeedbackTest, SpeedIsTakenAsTypedWhenItRoundsInto0To32767) {
  struct Case {
    const char* name;
    const char* typed;  // keys in the speed box, ending with Enter or Esc
    const char* speed;
  };
  // The range applies to the rounded value: 32767.4 rounds to 32767 and is accepted, 32768 is
  // refused. After -5 is refused, a bare Enter accepts the old speed, 10.
  const Case cases[] = {
      {"exponent", "1e3\r", "1E3"},
      {"fraction", "10.5\r", "10.5"},
      {"top", "32767\r", "32767"},
      {"rounds down to 32767", "32767.4\r", "32767.4"},
      {"zero", "0\r", "0"},
      {"negative reopens on the old speed", "-5\r\r", "10"},
      {"too big reopens", "32768\r7\r", "7"},
      {"Esc keeps", "55\x1b", "10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    wire->written.clear();
    wire->times.clear();
    // An empty speed makes the screen start from 10 again, which the refused and cancelled cases
    // expect.
    program.setup.JogSpeed.clear();
    bench.Key(-scan::F4, Now() + 0.5);
    bench.Type(c.typed);
    bench.Key(-scan::F7, Now() + 1);
    bench.Key(27, Now() + 1.5);
    ShowDriveFeedback(program, program.setup.JogSpeed);
    EXPECT_EQ(program.setup.JogSpeed, c.speed);
    // The speed is sent as the text that was kept, so 32767.4 goes out unrounded.
    const std::string jog = std::string("J ") + c.speed;
    EXPECT_EQ(Sent(), (Lines{"EN", jog, "DIS"}));
  }
}

TEST_F(FeedbackTest, ScreenShowsThePolledValuesAndTheSpeedLine) {
  // This position is visible only in polls made before F7 starts the motor, so the first key must
  // not come at once.
  Drive().SetVariable("PFB", 123456);
  program.setup.JogSpeed = "250";
  RecordScreens();
  KeysApart({-scan::F7, 27});
  ShowDriveFeedback(program, program.setup.JogSpeed);
  EXPECT_GT(ScreensShowing("NEXT JOG SPEED =       250"), 0);
  EXPECT_GT(ScreensShowing("PFB  =      123456"), 0);
  EXPECT_GT(ScreensShowing("VAVG =         250"), 0);
  EXPECT_GT(ScreensShowing("IMON =         0.4"), 0);
  EXPECT_GT(ScreensShowing("PEXT =           0"), 0);
  EXPECT_GT(ScreensShowing("VXAVG=           0"), 0);
}

TEST_F(FeedbackTest, FirstEntryOffersSpeed10AndDrawsTheFrame) {
  bench.Key(27, Now() + 0.5);
  RecordScreens();
  ShowDriveFeedback(program, program.setup.JogSpeed);
  ASSERT_FALSE(screens.empty());
  const std::string& shown = screens.front();
  EXPECT_EQ(program.setup.JogSpeed, "10");
  for (const char* text :
       {"NEXT JOG SPEED =        10", " DRIVE FEEDBACK ", "POSITION", "VELOCITY (AVG)", "CURRENT",
        "<F4>  = SET SPEED", "<F5>  = JOG - (\x1b)", "<F6>  = STOP  (\x12)",
        "<F7>  = JOG + (\x1a)", "<Esc> to EXIT", "<<<<<< JOG -", "JOG + >>>>>>",
        "THE MOTOR WILL ALSO JOG WITH \x1b\x12\x1a"}) {
    EXPECT_NE(shown.find(text), std::string::npos) << text;
  }
  // The title begins with a blank in column 32, which puts its D in column 33, where RecordMarkers
  // looks for it.
  EXPECT_EQ(bench.ShownChar(2, 32), ' ');
  EXPECT_EQ(bench.ShownChar(2, 33), 'D');
  EXPECT_EQ(bench.ShownChar(6, 29), 197);
  EXPECT_EQ(bench.ShownChar(4, 50), 209);
}

TEST_F(FeedbackTest, KeyIsHandledAfterAtMostThePollUnderWay) {
  const double pressed = Now() + 0.5;
  bench.Key(-scan::F1, pressed);
  bench.Key(27, pressed + 0.5);
  ShowDriveFeedback(program, program.setup.JogSpeed);
  int pollsStartedAfterThePress = 0;
  for (const SentLine& line : SentLines(*wire)) {
    if (line.text == "EN") break;
    // A poll already under way at the press has an earlier time and is not counted; one started
    // later would mean the key had been left waiting.
    if (line.text == kPoll && line.at >= pressed) ++pollsStartedAfterThePress;
  }
  EXPECT_EQ(pollsStartedAfterThePress, 0);
}

TEST_F(FeedbackTest, DeadLinkWhilePollingLeavesDisablingWhatThisScreenEnabled) {
  FillWithPattern(program, 5, 6, true);
  const SaveBuffer before = program.screen.SaveAll();
  bench.Key(-scan::F1);
  // The drive stops answering once enabled; every box is answered later.
  const double dead = Now() + 0.5;
  bench.clock.eventSources.push_back([this, dead] {
    if (Now() >= dead) Drive().Faults().silent = true;
    // Gives the clock the moment of the fault as the next event while it lies ahead, and no event
    // after that.
    return dead > Now() ? dead : kForever;
  });
  bench.display.Watch("COMMUNICATIONS LOSS");
  // The Enters are due 60, 120 and 180 seconds from now, within the fixture's limit of 600. No Esc
  // is scripted, so it is the dead link that has to end the screen.
  for (int k = 1; k <= 3; ++k) bench.Key(13, Now() + 60 * k);
  ShowDriveFeedback(program, program.setup.JogSpeed);
  // EN was answered before the link died, so DIS is still attempted on the way out.
  EXPECT_EQ(Sent(), (Lines{"EN", "DIS"}));
  EXPECT_GT(bench.display.TimesShown("COMMUNICATIONS LOSS"), 0);
  EXPECT_EQ(bench.keyboard.Remaining(), 0u);
  EXPECT_TRUE(program.screen.SaveAll() == before);
  EXPECT_EQ(program.screen.CursorRow(), 5);
  EXPECT_EQ(program.screen.CursorCol(), 6);
  EXPECT_TRUE(program.screen.Cursor().visible);
  EXPECT_FALSE(bench.mouse.pointerShown);
}

}  // namespace
}  // namespace klvd::test
