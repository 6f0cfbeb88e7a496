/*
 * Tests the 80 by 25 grid of characters and attributes that boxes and windows are drawn on, and
 * the colour, key and tone helpers used with it. Rows and columns count from 1, and an attribute
 * packs both colours and blink into one number. Drawing overwrites the grid directly, so code that
 * covers something must save the cells first and restore them afterwards. Keys come from a pushed
 * queue and then the scripted keyboard, and waiting advances a virtual clock.
 */
#include "screen/text_screen.h"

#include <gtest/gtest.h>

#include "kit/test_platform.h"
#include "screen/colors.h"
#include "screen/keys.h"

namespace klvd {
namespace {

// The result is the low four bits of the foreground, plus 16 times the low three of the
// background, plus 128 for blink. For 7 on 9, the 9 loses its top bit and becomes 1, so 7 + 16 =
// 23.
TEST(MakeAttr, CombinesColoursWithBlinkAndLowBackgroundBits) {
  struct Case { int fg, bg, attr; };
  const Case cases[] = {
      {15, 1, 31}, {0, 7, 112}, {7, 9, 23}, {7, 0, 7},
      {16 + 4, 1, 128 + 16 + 4},  // foreground 16-31 blinks
      {31, 15, 128 + 112 + 15},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MakeAttr(c.fg, c.bg), c.attr) << "fg " << c.fg << " bg " << c.bg;
}

// A pair is invisible when the foreground equals the background after its cut to three bits. The
// replacement is written back into the ColorSet as well as the attributes, and NormalAttr becomes
// the screen's text attribute.
TEST(ComputeAttributes, ReplacesInvisiblePairsAndKeepsVisibleOnes) {
  struct Case {
    ColorSet in;
    int normalAttr, reverseAttr, normalFg, normalBg, reverseFg, reverseBg;
  };
  const Case cases[] = {
      {{1, 1, 0, 7}, 7, 112, 7, 0, 0, 7},     // normal 1 on 1 -> 7 on 0
      {{15, 1, 3, 3}, 31, 112, 15, 1, 0, 7},  // reverse 3 on 3 -> 0 on 7
      {{9, 1, 0, 7}, 25, 112, 9, 1, 0, 7},    // 9 on 1 is visible
      {{0, 0, 1, 1}, 7, 112, 7, 0, 0, 7},     // both replaced
      {{8, 0, 0, 8}, 8, 112, 8, 0, 0, 7},     // 0 on 8 uses background 0: invisible
  };
  for (const Case& c : cases) {
    TextScreen screen;
    ColorSet colors = c.in;
    ComputeAttributes(colors, screen);
    EXPECT_EQ(colors.NormalAttr, c.normalAttr);
    EXPECT_EQ(colors.NormalFg, c.normalFg);
    EXPECT_EQ(colors.NormalBg, c.normalBg);
    EXPECT_EQ(colors.ReverseFg, c.reverseFg);
    EXPECT_EQ(colors.ReverseBg, c.reverseBg);
    EXPECT_EQ(colors.ReverseAttr, c.reverseAttr);
    EXPECT_EQ(screen.TextAttr(), colors.NormalAttr);
  }
}

TEST(PutText, MinusOneKeepsAttributesAndChangesCharactersOnly) {
  TextScreen screen;
  screen.PaintRect(3, 1, 3, 80, 0x1E);
  // A different attribute in the middle of the word shows that the cells keep their own values,
  // not that of the first cell.
  screen.At(3, 6).attr = 0x4F;
  screen.PutTextAt("HELLO", 3, 4, -1);
  EXPECT_EQ(screen.RowText(3, 4, 8), "HELLO");
  EXPECT_EQ(screen.AttrAt(3, 4), 0x1E);
  EXPECT_EQ(screen.AttrAt(3, 6), 0x4F);
  screen.PutTextAt("X", 3, 4, 0x70);
  EXPECT_EQ(screen.AttrAt(3, 4), 0x70);
}

TEST(PutText, WrapsPastColumn80AndLeavesTheCursor) {
  TextScreen screen;
  screen.Locate(5, 78);
  screen.PutText("ABCDE", 7);
  EXPECT_EQ(screen.RowText(5, 78, 80), "ABC");
  EXPECT_EQ(screen.RowText(6, 1, 2), "DE");
  EXPECT_EQ(screen.CursorRow(), 5);
  EXPECT_EQ(screen.CursorCol(), 78);
  // Nothing is written below row 25.
  screen.PutTextAt("XYZ", 25, 80, 7);
  EXPECT_EQ(screen.CharAt(25, 80), 'X');
  // Y and Z are dropped, not carried to the top row.
  EXPECT_EQ(screen.CharAt(1, 1), ' ');
}

// Styles 1 to 4 select single, double and mixed lines; the other style tried, '*', is itself the
// character used for corners and lines.
TEST(DrawBox, UsesEachStylesCornersAndLines) {
  struct Case { int style, tl, h, tr, v, bl, br; };
  const Case cases[] = {
      {1, 218, 196, 191, 179, 192, 217},
      {2, 201, 205, 187, 186, 200, 188},
      {3, 213, 205, 184, 179, 212, 190},
      {4, 214, 196, 183, 186, 211, 189},
      {'*', '*', '*', '*', '*', '*', '*'},
  };
  for (const Case& c : cases) {
    TextScreen screen;
    screen.FillRect(1, 1, 25, 80, 7, '.');
    screen.DrawBox(2, 3, 5, 10, c.style, 0x70);
    SCOPED_TRACE(c.style);
    EXPECT_EQ(screen.CharAt(2, 3), c.tl);
    EXPECT_EQ(screen.CharAt(2, 4), c.h);
    EXPECT_EQ(screen.CharAt(5, 9), c.h);
    EXPECT_EQ(screen.CharAt(2, 10), c.tr);
    EXPECT_EQ(screen.CharAt(3, 3), c.v);
    EXPECT_EQ(screen.CharAt(4, 10), c.v);
    EXPECT_EQ(screen.CharAt(5, 3), c.bl);
    EXPECT_EQ(screen.CharAt(5, 10), c.br);
    EXPECT_EQ(screen.AttrAt(5, 10), 0x70);
    EXPECT_EQ(screen.CharAt(3, 4), '.');  // interior untouched
    EXPECT_EQ(screen.AttrAt(3, 4), 7);
  }
}

// For rows 5 to 9 and columns 10 to 30, the shadow covers columns 31 and 32 on rows 6 to 10, and
// row 10 from column 12 on.
TEST(DrawWindow, ShadowFrameAndInterior) {
  TextScreen screen;
  screen.FillRect(1, 1, 25, 80, 0x1F, '.');
  screen.DrawWindow(5, 10, 9, 30, 0x1F, 0x70);
  EXPECT_EQ(screen.CharAt(5, 10), 201);
  EXPECT_EQ(screen.CharAt(5, 30), 187);
  EXPECT_EQ(screen.CharAt(9, 30), 188);
  EXPECT_EQ(screen.RowText(7, 11, 29), std::string(19, ' '));
  EXPECT_EQ(screen.AttrAt(7, 11), 0x70);
  // Shadow: two columns right of the window and the row below, offset by two.
  EXPECT_EQ(screen.AttrAt(6, 31), 7);
  EXPECT_EQ(screen.AttrAt(10, 32), 7);
  EXPECT_EQ(screen.AttrAt(10, 12), 7);
  EXPECT_EQ(screen.AttrAt(10, 11), 0x1F);
  EXPECT_EQ(screen.AttrAt(5, 31), 0x1F);
  EXPECT_EQ(screen.AttrAt(10, 33), 0x1F);
  EXPECT_EQ(screen.CharAt(6, 31), '.');  // shadow keeps the characters
}

TEST(DrawWindow, ShadowUnderAWindowOfAttribute7IsBlack) {
  TextScreen screen;
  screen.DrawWindow(5, 10, 9, 30, 7, 0x70);
  EXPECT_EQ(screen.AttrAt(10, 20), 0);
}

// The shadow takes two columns, 79 and 80, so the frame must stop at 78. A right edge of 78
// already leaves that room and is used as given.
TEST(DrawWindow, RightEdgeAt79Or80ClipsShadowAndPullsFrameTo78) {
  for (int right : {79, 80}) {
    SCOPED_TRACE(right);
    TextScreen screen;
    screen.FillRect(1, 1, 25, 80, 0x1F, '.');
    screen.DrawWindow(5, 60, 9, right, 0x1F, 0x70);
    EXPECT_EQ(screen.CharAt(5, 78), 187);
    EXPECT_EQ(screen.CharAt(9, 78), 188);
    EXPECT_EQ(screen.CharAt(7, 77), ' ');
    EXPECT_EQ(screen.CharAt(5, 79), '.');
    EXPECT_EQ(screen.AttrAt(6, 79), 7);
    EXPECT_EQ(screen.AttrAt(6, 80), 7);
    EXPECT_EQ(screen.AttrAt(5, 80), 0x1F);
  }
  TextScreen screen;
  screen.DrawWindow(5, 60, 9, 78, 0x1F, 0x70);
  EXPECT_EQ(screen.CharAt(5, 78), 187);
  EXPECT_EQ(screen.AttrAt(6, 80), 7);
}

TEST(SaveRect, RestoresExactlyWhatWasCovered) {
  TextScreen screen;
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) screen.At(r, c) = Cell{static_cast<std::uint8_t>(r + c), static_cast<std::uint8_t>(r)};
  CellGrid before = screen.Cells();
  SaveBuffer part = screen.SaveRect(3, 70, 6, 80);
  EXPECT_EQ(part.size(), 4u * 11u);
  SaveBuffer all = screen.SaveAll();
  screen.DrawWindow(3, 70, 6, 80, 0x1F, 0x70);
  // The part holds 4 rows by 11 columns, 44 cells. The shadow on row 7 lies outside it, so
  // restoring the part leaves that row changed, and the full buffer is needed for an exact match.
  screen.RestoreRect(3, 70, 6, 80, part);
  screen.PaintRect(7, 72, 7, 80, 0);
  screen.RestoreAll(all);
  EXPECT_EQ(screen.Cells(), before);
}

// The pushed A is read first although -72 was queued earlier. With nothing left, ReadKey gives 0
// and InKey an empty string, so neither waits.
TEST(Keys, ReadKeyTakesPushedKeysFirstThenTheKeyboard) {
  test::TestBench bench;
  bench.Key(-72);
  PushKey(bench.program, 'A');
  EXPECT_EQ(ReadKey(bench.program), 'A');
  EXPECT_EQ(InKey(bench.program), ExtendedKey(72));
  EXPECT_EQ(ReadKey(bench.program), 0);
  EXPECT_EQ(InKey(bench.program), "");
}

TEST(Keys, WaitKeyFailsInsteadOfHangingWhenKeysRunOut) {
  test::TestBench bench;
  bench.Type("x");
  EXPECT_EQ(WaitKey(bench.program), "x");
  EXPECT_THROW(WaitKey(bench.program), test::OutOfScriptedInput);
}

// The key arrives 10 ms into a 100 ms wait and must neither cut it short nor be used up by it.
TEST(Keys, WaitMsAdvancesVirtualTimeAndLeavesTypedKeysWaiting) {
  test::TestBench bench;
  double start = bench.clock.now;
  bench.Key('q', start + 0.01);
  WaitMs(bench.program, 100);
  EXPECT_GE(bench.clock.now, start + 0.1);
  EXPECT_EQ(ReadKey(bench.program), 'q');
}

// Upper and lower case letters are both accepted, and the digit 1 gives 0.
TEST(Keys, AltLetterScanCodes) {
  struct Case { char letter; int scan; };
  const Case cases[] = {{'X', 45}, {'v', 47}, {'C', 46}, {'S', 31}, {'E', 18},
                        {'O', 24}, {'H', 35}, {'Q', 16}, {'A', 30}, {'M', 50}, {'1', 0}};
  for (const Case& c : cases) EXPECT_EQ(AltLetterScan(c.letter), c.scan) << c.letter;
}

// A timer tick is about 1/18.2 of a second, so two take 2 / 18.2 = 0.11 seconds. The bell is
// counted apart from tones, so Beep leaves the tone count at 1.
TEST(Tones, ErrorToneIs800HzForTwoTicksAndBeepRingsTheBell) {
  test::TestBench bench;
  ErrorTone(bench.program);
  Beep(bench.program);
  EXPECT_EQ(bench.display.tones, 1);
  EXPECT_EQ(bench.display.lastToneHz, 800);
  EXPECT_NEAR(bench.display.lastToneSeconds, 0.11, 0.005);
  EXPECT_EQ(bench.display.bells, 1);
}

}  // namespace
}  // namespace klvd
