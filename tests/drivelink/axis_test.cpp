/*
 * Checks the axis prompt by typing scheduled keys at it and then comparing what went out on the
 * wire, what the screen showed meanwhile and what it shows afterwards. The keys have to be queued
 * before SelectAxis is called, because the call reads them before it returns. An accepted address
 * goes out as a backslash, the digit or capital letter and a carriage return; Esc sends nothing.
 */
#include "drivelink/axis.h"

#include <gtest/gtest.h>

#include "link_fixture.h"

namespace klvd::test {
namespace {

class AxisTest : public LinkTest {
 protected:
  // Each key a minute after the one before, so every prompt waits and shows.
  void TypeSlowly(std::initializer_list<int> keys) { bench.KeysApart(keys, 60); }
};

TEST_F(AxisTest, SmallLetterIsSentAsItsCapitalAndTheScreenComesBack) {
  OpenSim();
  FillWithPattern(program, 7, 33, false);
  // Taken before the prompt opens, so that a cell the restore misses shows up as a difference.
  const std::string before = bench.ScreenText();
  RecordScreens();
  TypeSlowly({'b', 13});
  SelectAxis(program);
  EXPECT_EQ(wire->written, "\\B\r");
  EXPECT_EQ(bench.ScreenText(), before);
  EXPECT_EQ(program.screen.CursorRow(), 7);
  EXPECT_EQ(program.screen.CursorCol(), 33);
  EXPECT_TRUE(program.screen.Cursor().visible);

  ASSERT_FALSE(screens.empty());
  const std::string& shown = screens.front();
  // Plain char may be signed, and byte 176 would then compare as -80; the cast prevents that.
  EXPECT_EQ(static_cast<unsigned char>(shown[0]), 176);
  EXPECT_NE(shown.find("\n Press <Esc> to Exit   "), std::string::npos);
  EXPECT_GE(ScreensShowing("THIS COMMAND IS FOR MULTI-DROP APPLICATIONS"), 1);
  EXPECT_EQ(ScreensShowing("*THIS COMMAND"), 0);
  EXPECT_GE(ScreensShowing("o A HX WITH THE RS-485 OPTION INSTALLED"), 1);
  EXPECT_EQ(ScreensShowing("SELECT THE AXIS (0-9 A-F) AND PRESS <Enter>"), 2);
}

TEST_F(AxisTest, InvalidAddressesAskAgainWithTheErrorTone) {
  struct Case {
    const char* name;
    std::vector<int> keys;
    const char* sent;
    int tones;
  };
  const std::vector<Case> cases = {
      {"Esc at once", {27}, "", 0},          {"empty, then Esc", {13, 27}, "", 1},
      {"G, then Esc", {'G', 13, 27}, "", 1}, {"-, then 3", {'-', 13, '3', 13}, "\\3\r", 1},
      {"digit", {'9', 13}, "\\9\r", 0},      {"F", {'f', 13}, "\\F\r", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new bench for each row starts the wire log and the tone count from zero.
    SimBench fresh;
    ASSERT_NO_FATAL_FAILURE(fresh.OpenSim());
    fresh.KeysApart(c.keys, 60);
    SelectAxis(fresh.program);
    // In the row that starts with a minus sign, the first Enter is refused with one tone and sends
    // nothing; only the 3 and the second Enter reach the wire.
    EXPECT_EQ(fresh.log->written, c.sent);
    EXPECT_EQ(fresh.display.tones, c.tones);
    EXPECT_EQ(fresh.keyboard.Remaining(), 0u);
  }
}

// Offline the prompt goes into the window under the shaded screen, which the
// restore then covers; the window's cursor has moved past it.
TEST_F(AxisTest, OfflineWritesTheOfflinePromptInstead) {
  UseRate("L");
  const std::string before = bench.ScreenText();
  TypeSlowly({'1', 13});
  SelectAxis(program);
  // The text "Offline>" fills columns 1 to 8, which leaves the cursor in column 9.
  EXPECT_EQ(program.terminal.Column, 9);
  EXPECT_EQ(bench.ScreenText(), before);
}

}  // namespace
}  // namespace klvd::test
