/*
 * Draws the main screen on a simulated bench and checks the text and colours of the menu bar and
 * status line, and that the cursor ends where it was.
 */
#include "shell/main_screen.h"

#include <gtest/gtest.h>

#include "kit/test_platform.h"
#include "screen/colors.h"

namespace klvd {
namespace {

TEST(DrawMainScreen, MenuBarWithHotLettersAndStatusLine) {
  test::TestBench bench;
  Program& p = bench.program;
  p.colors = ColorSet{15, 1, 0, 7};
  ComputeAttributes(p.colors, p.screen);
  p.screen.Locate(9, 33);
  DrawMainScreen(p);

  EXPECT_EQ(bench.Row(1), "   Variables  Capture  Scope  sEtup  Options  Help                 F10-MENU-\x1b\x12\x1a ");
  // Ordinary cells are 112, that is 0 + 7 * 16. In "sEtup" the hot letter comes second, so column
  // 31 is ordinary, 32 hot and 33 ordinary.
  const int hot = MakeAttr(15, 7);
  struct Case { int col; int attr; };
  const Case cells[] = {{1, hot}, {4, hot}, {5, 112}, {12, 112}, {13, hot}, {31, 112}, {32, hot}, {33, 112},
                        {50, 112}, {60, 112}, {68, 112}, {77, 112}, {80, 112}};
  for (const Case& c : cells) EXPECT_EQ(bench.Attr(1, c.col), c.attr) << "column " << c.col;

  EXPECT_EQ(bench.Row(25), " BRAXEN AUTOMATION - HX Kelvadrome 2.10" + std::string(41, ' '));
  EXPECT_EQ(bench.Attr(25, 1), 112);
  EXPECT_EQ(bench.Attr(25, 80), 112);
  EXPECT_EQ(p.screen.CursorRow(), 9);
  EXPECT_EQ(p.screen.CursorCol(), 33);
}

}  // namespace
}  // namespace klvd
