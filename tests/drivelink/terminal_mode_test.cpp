/*
 * Exercises the terminal screen against a simulated or scripted drive, following a typed line
 * through the program's own copy, the bytes on the wire and the screen rows. Keys go one at a time
 * through HandleTerminalKey, and a Pass after each lets the drive's echo arrive before the next.
 * The link must be opened, or offline chosen, before keys are pressed that way. Recall tests rest
 * on a ring of ten lines whose RecallIndex moves one entry back per accepted recall. The last
 * tests read the drive's error history over the same link.
 */
#include "drivelink/terminal_mode.h"

#include <gtest/gtest.h>

#include "drivelink/serial.h"
#include "link_fixture.h"
#include "screen/keys.h"

namespace klvd::test {
namespace {

class TerminalModeTest : public LinkTest {
 protected:
  // Keys as the main loop hands them over, each pass ending with the
  // incoming display and a short pause.
  void Press(std::string_view keys) {
    // A plain char may be signed, and a byte above 127 would then reach the handler as a negative
    // number.
    for (unsigned char k : keys) {
      HandleTerminalKey(program, k);
      Pass();
    }
  }
  // The 200 ms wait in Pass also carries the clock beyond the tenth of a second within which a
  // second recall is ignored, so consecutive calls all count.
  void Recall() {
    RecallCommand(program);
    Pass();
  }
  // The first ShowIncoming takes what has already arrived, the second what comes in during the
  // wait.
  void Pass() {
    ShowIncoming(program);
    WaitMs(program, 200);
    ShowIncoming(program);
  }
  CommandHistory& History() { return program.history; }
  // Meant for a history that holds at least one entry.
  std::string Newest() { return History().Lines[static_cast<std::size_t>(History().NewestIndex)]; }
};

// The second ABC is still sent to the drive; only its storing is skipped, because it equals the
// newest entry.
TEST_F(TerminalModeTest, TypedLineGoesToTheDriveAndARepeatIsStoredOnce) {
  OpenSim();
  Press("ABC\rABC\r");
  EXPECT_EQ(wire->written, "ABC\rABC\r");
  EXPECT_EQ(History().Count, 1);
  EXPECT_EQ(Newest(), "ABC");
  EXPECT_EQ(program.drive.TypedLine, "");
  EXPECT_FALSE(program.drive.LineTyped);
}

TEST_F(TerminalModeTest, BackspacesDecideWhatEnterStores) {
  struct Case {
    const char* keys;
    int count;
    const char* newest;
  };
  const Case cases[] = {
      {"ABC\b\b\b\b\r", 0, ""},  // the fourth backspace clears LineTyped
      {"A\b\r", 1, ""},          // LineTyped stays set: an empty entry
      {"AB\bC\r", 1, "AC"},     {"\r", 0, ""}, {"X\rY\rX\r", 3, "X"},
  };
  // X, Y, X gives three entries: a line is compared with the newest entry only, not with the whole
  // ring.
  for (const Case& c : cases) {
    TestBench fresh;
    std::string code = "2";
    MapBaudCode(BaudRateFromCode(code), fresh.program.comm);
    for (const char* k = c.keys; *k != '\0'; ++k) HandleTerminalKey(fresh.program, *k);
    const CommandHistory& h = fresh.program.history;
    EXPECT_EQ(h.Count, c.count) << testing::PrintToString(c.keys);
    if (c.count > 0) {
      EXPECT_EQ(h.Lines[static_cast<std::size_t>(h.NewestIndex)], c.newest)
          << testing::PrintToString(c.keys);
    }
  }
}

// The backspace takes off B and C lands in its place, so the row reads AC. Enter then puts a new
// prompt on row 24, and Esc or a control character leaves that prompt as it is.
TEST_F(TerminalModeTest, OfflineEchoesLocallyAndStoresNothing) {
  UseRate("L");
  Press("AB\bC\r");
  EXPECT_EQ(bench.Row(23).substr(0, 3), "AC ");
  EXPECT_EQ(bench.Row(24).substr(0, 9), "Offline> ");
  EXPECT_EQ(History().Count, 0);
  Press("\x1b\x01");
  EXPECT_EQ(bench.Row(24).substr(0, 9), "Offline> ");
}

TEST_F(TerminalModeTest, RecallGoesBackThroughTheHistoryThenLeavesAnEmptyLine) {
  OpenSim();
  Press("A\rB\rC\r");
  wire->written.clear();
  const char* expected[] = {"C", "B", "A", "", "C", "B"};
  for (const char* line : expected) {
    Recall();
    EXPECT_EQ(program.drive.TypedLine, line);
    // The drive's own command line holds the same text.
    EXPECT_EQ(Drive().TypedLine(), line);
  }
  // Each replacement is one backspace per character plus a carriage return, then the new text.
  // After A the empty step sends only the backspace and return, so the following C needs no
  // erasing before it.
  EXPECT_EQ(wire->written, "C\b\rB\b\rA\b\rC\b\rB");
}

TEST_F(TerminalModeTest, EditingARecalledLineAndEnterStoresTheEdit) {
  OpenSim();
  Press("KP 1\r");
  Recall();
  // The backspace removes the 1 of the recalled "KP 1". The edited line becomes a second entry and
  // the first one stays.
  Press("\b2\r");
  EXPECT_EQ(History().Count, 2);
  EXPECT_EQ(Newest(), "KP 2");
}

TEST_F(TerminalModeTest, TenEntryRingDropsTheOldest) {
  OpenSim();
  for (int i = 1; i <= 12; ++i) AddToHistory(program, "L" + std::to_string(i));
  // L1 to L10 fill slots 0 to 9, then L11 and L12 overwrite slots 0 and 1. The newest is therefore
  // in slot 1 and the oldest left, L3, in slot 2.
  EXPECT_EQ(History().Count, 10);
  EXPECT_EQ(History().NewestIndex, 1);
  EXPECT_EQ(History().OldestIndex, 2);
  // The entries were added without the keyboard, so the walk is started at the newest one by hand.
  History().RecallIndex = History().NewestIndex;
  for (int i = 12; i >= 3; --i) {
    Recall();
    EXPECT_EQ(program.drive.TypedLine, "L" + std::to_string(i));
  }
  Recall();
  EXPECT_EQ(program.drive.TypedLine, "");
  Recall();
  EXPECT_EQ(program.drive.TypedLine, "L12");
}

TEST_F(TerminalModeTest, RecallIgnoresPressesWithinATenthOfASecond) {
  OpenSim();
  Press("A\rB\r");
  RecallCommand(program);
  EXPECT_EQ(program.drive.TypedLine, "B");
  const double last = Now();
  // The clock is set directly because a Pass would move it past the limit. At 0.05 s neither the
  // line nor the index moves; at exactly 0.1 s the recall is accepted.
  bench.clock.now = last + 0.05;
  RecallCommand(program);
  EXPECT_EQ(program.drive.TypedLine, "B");
  EXPECT_EQ(History().RecallIndex, 0);
  bench.clock.now = last + 0.1;
  RecallCommand(program);
  ShowIncoming(program);
  EXPECT_EQ(program.drive.TypedLine, "A");
}

TEST_F(TerminalModeTest, NothingToRecallOrEraseSendsNothingExtra) {
  OpenSim();
  Recall();
  EXPECT_EQ(wire->written, "");
  Press("\x1b");
  EXPECT_EQ(wire->written, "\x1b");
}

TEST_F(TerminalModeTest, RecallOfTheLineAlreadyTypedOnlyMovesTheIndex) {
  OpenSim();
  // The last C is typed without Enter and equals the newest entry, in slot 2. The first recall
  // finds it already there and only moves the index to 1; the second has to erase it before
  // sending B.
  Press("A\rB\rC\rC");
  wire->written.clear();
  Recall();
  EXPECT_EQ(wire->written, "");
  EXPECT_EQ(History().RecallIndex, 1);
  Recall();
  EXPECT_EQ(wire->written, "\b\rB");
}

TEST_F(TerminalModeTest, EscErasesTheTypedLineAtTheDriveAndOnTheScreen) {
  OpenSim();
  // An empty line brings a prompt, so that the typed text stands behind it.
  Press("\r");
  Press("ABCD");
  EXPECT_EQ(bench.Row(24).substr(0, 8), "-->ABCD ");
  wire->written.clear();
  Press("\x1b");
  // The escape is followed by one backspace for each of the four characters, then a return for a
  // new prompt.
  EXPECT_EQ(wire->written, "\x1b\b\b\b\b\r");
  EXPECT_EQ(program.drive.TypedLine, "");
  EXPECT_FALSE(program.drive.LineTyped);
  // The typed characters are blanked; the drive's fresh prompt follows.
  EXPECT_EQ(bench.Row(23).substr(0, 8), "-->     ");
  EXPECT_EQ(bench.Row(24).substr(0, 4), "--> ");
}

TEST_F(TerminalModeTest, IncomingTextOverrunAndDeviceNoticesAreShown) {
  ScriptedLine& scripted = OpenScripted();
  scripted.Arrive(Now(), "HELLO");
  scripted.overrun = true;
  ShowIncoming(program);
  EXPECT_EQ(bench.Row(22).substr(0, 6), "HELLO ");
  EXPECT_EQ(bench.Row(23).substr(0, 25), "** Buffer overrun !!! ** ");
  // Showing the notice also clears the overrun flag, so it is reported once.
  EXPECT_FALSE(ComOverrun(program));

  TestBench fresh;
  std::string code = "2";
  MapBaudCode(BaudRateFromCode(code), fresh.program.comm);
  ASSERT_EQ(ComOpen(fresh.program, PortOpenText(fresh.program)), 0);
  fresh.serial.link->Unplug();
  ShowIncoming(fresh.program);
  EXPECT_EQ(fresh.Row(23).substr(0, 35), "** SIMULATED DRIVE DISCONNECTED ** ");
}

TEST(DeviceNoticeText, OnlyAReconnectUnderAnotherNameIsToldByTheComPort) {
  struct Case {
    const char* port;
    const char* notice;
    const char* shown;
  };
  const Case cases[] = {
      {"COM1", "/dev/serial/by-id/usb-X RECONNECTED AS /dev/ttyUSB1", "COM1 RECONNECTED AS /dev/ttyUSB1"},
      {"COM1", "/dev/ttyUSB0 RECONNECTED", "/dev/ttyUSB0 RECONNECTED"},
      {"COM2", "/dev/ttyUSB0 DISCONNECTED", "/dev/ttyUSB0 DISCONNECTED"},
      {"COM1", "STALE LOCK OF PROCESS 7514 REMOVED", "STALE LOCK OF PROCESS 7514 REMOVED"},
      {"", "/dev/ttyUSB0 RECONNECTED AS /dev/ttyUSB1", "/dev/ttyUSB0 RECONNECTED AS /dev/ttyUSB1"},
  };
  // The port name replaces the device path only when there is a port name and the notice says
  // RECONNECTED AS; other notices pass unchanged.
  for (const Case& c : cases) EXPECT_EQ(DeviceNoticeText(c.port, c.notice), c.shown) << c.notice;
}

class ErrorHistoryTest : public LinkTest {};

TEST_F(ErrorHistoryTest, ListsTheDrivesEntriesNumbered) {
  OpenSim();
  RecordScreens();
  AnswerLater(27);
  ShowErrorHistory(program);
  EXPECT_EQ(ScreensShowing("** HX ERROR HISTORY **"), 1);
  EXPECT_EQ(ScreensShowing(" 1. F03 MOTOR OVER TEMPERATURE"), 1);
  EXPECT_EQ(ScreensShowing(" 2. F07 FEEDBACK LOSS"), 1);
  EXPECT_EQ(ScreensShowing(" 3. F12 UNDER VOLTAGE"), 1);
  EXPECT_EQ(ScreensShowing(" 4."), 0);
  // The whole answer was read, so nothing is left over for the terminal window.
  EXPECT_EQ(ComWaiting(program), 0);
}

TEST_F(ErrorHistoryTest, MoreThanTwentyTwoEntriesLeaveTheRestForTheWindow) {
  DriveConfig config;
  config.errorHistory.clear();
  for (int i = 1; i <= 25; ++i) config.errorHistory.push_back("E" + std::to_string(i));
  // The drive is replaced before the port is opened, so the link runs to the one with 25 entries.
  bench.serial.drive = PacedDrive(9600, config);
  OpenSim();
  RecordScreens();
  bench.Key(-scan::End, Now() + 60);
  bench.Key(27, Now() + 120);
  ShowErrorHistory(program);
  EXPECT_EQ(ScreensShowing("22. E22"), 1);
  EXPECT_EQ(ScreensShowing("23."), 0);
  WaitMs(program, 100);
  ShowIncoming(program);
  EXPECT_NE(WindowText().find("E23\n"), std::string::npos);
  EXPECT_NE(WindowText().find("E25\n"), std::string::npos);
}

TEST_F(ErrorHistoryTest, SilentDriveStopsAfterThePromptBox) {
  Drive().Faults().silent = true;
  OpenSim();
  RecordScreens();
  AnswerLater(13);
  ShowErrorHistory(program);
  EXPECT_EQ(ScreensShowing("ERROR LOOKING FOR SYSTEM PROMPT"), 1);
  EXPECT_EQ(ScreensShowing("ERROR HISTORY"), 0);
  // The lone return asks for a prompt; without one the history is not requested.
  EXPECT_EQ(wire->written, "\r");
}

}  // namespace
}  // namespace klvd::test
