/*
 * Drives the mouse functions against a fake mouse and compares its counters with the program's own
 * MouseVisible flag. Mode 1 shows the pointer, mode 2 resets the mouse, and the other modes tried
 * here, 0 and 9, hide it. MouseClicks uses up the presses it reports, so a second read gives 0.
 */
#include "screen/mouse.h"

#include <gtest/gtest.h>

#include "kit/test_platform.h"

namespace klvd {
namespace {

TEST(MouseControl, ShowsOnceHidesOnlyWhatItShowedAndDiscardsPresses) {
  test::TestBench bench;
  MouseControl(bench.program, 0);  // hide without a show: nothing
  EXPECT_EQ(bench.mouse.showCalls, 0);
  // A repeated show must not reach the mouse again, so its counter stays at 1.
  MouseControl(bench.program, 1);
  MouseControl(bench.program, 1);
  EXPECT_EQ(bench.mouse.showCalls, 1);
  EXPECT_TRUE(bench.program.mouseState.MouseVisible);
  bench.mouse.ClickCell(3, 4);
  MouseControl(bench.program, 9);  // other modes hide
  EXPECT_FALSE(bench.mouse.pointerShown);
  EXPECT_FALSE(bench.program.mouseState.MouseVisible);
  EXPECT_EQ(MouseClicks(bench.program, 1).count, 0);  // the press was discarded
}

TEST(MouseControl, ResetMovesThePointerHomeAndClearsTheFlag) {
  test::TestBench bench;
  MouseControl(bench.program, 1);
  bench.mouse.MovePointer(100, 50);
  MouseControl(bench.program, 2);
  EXPECT_EQ(bench.mouse.resets, 1);
  EXPECT_EQ(bench.mouse.pointerX, 0);
  EXPECT_EQ(bench.mouse.pointerY, 0);
  EXPECT_FALSE(bench.program.mouseState.MouseVisible);
}

TEST(MouseClicks, ReportPixelsAndNothingWithoutAMouse) {
  test::TestBench bench;
  bench.mouse.ClickCell(5, 11);
  MouseClick click = MouseClicks(bench.program, 1);
  EXPECT_EQ(click.count, 1);
  // Clicks come back as pixels counted from 0 in cells of 8 by 8: row 5 covers y 32 to 39, and 32
  // / 8 + 1 is 5.
  EXPECT_EQ(click.y / 8 + 1, 5);
  EXPECT_EQ(click.x / 8 + 1, 11);
  EXPECT_EQ(MouseClicks(bench.program, 1).count, 0);

  bench.mouse.present = false;
  bench.mouse.ClickCell(5, 11);
  EXPECT_FALSE(MousePresent(bench.program));
  EXPECT_EQ(MouseClicks(bench.program, 1).count, 0);
}

}  // namespace
}  // namespace klvd
