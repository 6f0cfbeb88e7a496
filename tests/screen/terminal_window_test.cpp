/*
 * Exercises a terminal that writes into rows 2 to 24 of the screen and leaves rows 1 and 25 alone.
 * TerminalWrite acts on control codes and prints other characters at a cursor kept in
 * program.terminal, which lasts between calls together with a pending-wrap flag. After column 80
 * is written the cursor stays there, and the move to the next row waits for another character.
 * Moving down from row 24 scrolls the window. TerminalReset comes first, since it places the
 * cursor and records the fill colours used for scrolled-in lines.
 */
#include "screen/terminal_window.h"

#include <gtest/gtest.h>

#include <string>

#include "kit/test_platform.h"
#include "screen/colors.h"

namespace klvd {
namespace {

// A main screen with a menu bar and a status line around the window, in
// white on blue, and the terminal reset.
class TerminalWindowTest : public ::testing::Test {
 protected:
  TerminalWindowTest() {
    program.colors.NormalFg = 15;
    program.colors.NormalBg = 1;
    // Turns 15 on 1 into NormalAttr 31. It can also replace an invisible pair, so it runs before
    // TerminalReset copies the colours.
    ComputeAttributes(program.colors, program.screen);
    program.screen.PutTextAt("MENU BAR", 1, 1, 112);
    program.screen.PutTextAt("STATUS LINE", 25, 1, 112);
    TerminalReset(program);
  }

  void Write(std::string_view text) { TerminalWrite(program, text); }
  void Cursor(int row, int col) {
    program.terminal.Row = row;
    program.terminal.Column = col;
  }
  static std::string Blank(int n = 80) { return std::string(static_cast<std::size_t>(n), ' '); }
  // Repeats 0 to 9, so column 80 holds 9 and an 81st character is 0, which shows where a row was
  // broken.
  static std::string Digits(int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += static_cast<char>('0' + i % 10);
    return text;
  }
  std::string Row(int r) const { return bench.Row(r); }
  int TermRow() const { return program.terminal.Row; }
  int TermCol() const { return program.terminal.Column; }

  test::TestBench bench;
  Program& program = bench.program;
};

TEST_F(TerminalWindowTest, ResetPutsCursorOnRow24WithoutClearing) {
  program.screen.PutTextAt("old text", 10, 1, 7);
  program.terminal.WrapPending = true;
  TerminalReset(program);
  EXPECT_EQ(TermRow(), 24);
  EXPECT_EQ(TermCol(), 1);
  EXPECT_FALSE(program.terminal.WrapPending);
  EXPECT_EQ(program.terminal.FillFg, 15);
  EXPECT_EQ(program.terminal.FillBg, 1);
  EXPECT_EQ(Row(10).substr(0, 8), "old text");
}

TEST_F(TerminalWindowTest, TextIsWrittenInNormalAttrAndScreenCursorFollows) {
  Cursor(5, 3);
  Write("abc");
  EXPECT_EQ(Row(5).substr(2, 3), "abc");
  EXPECT_EQ(bench.Attr(5, 3), 31);
  EXPECT_EQ(bench.Attr(5, 5), 31);
  EXPECT_EQ(TermCol(), 6);
  EXPECT_EQ(program.screen.CursorRow(), 5);
  EXPECT_EQ(program.screen.CursorCol(), 6);
}

// The 80 digits leave the wrap pending on row 5; the carriage return drops it and the line feed
// goes to row 6. An immediate wrap would put the text on row 7.
TEST_F(TerminalWindowTest, FullLineThenCrLfLeavesNoEmptyLine) {
  Cursor(5, 1);
  Write(Digits(80) + "\r\nnext");
  EXPECT_EQ(Row(5), Digits(80));
  EXPECT_EQ(Row(6).substr(0, 5), "next ");
  EXPECT_EQ(TermRow(), 6);
  EXPECT_EQ(TermCol(), 5);
}

TEST_F(TerminalWindowTest, EightyFirstCharacterGoesToColumnOneOfTheNextRow) {
  Cursor(5, 1);
  Write(Digits(81));
  EXPECT_EQ(Row(5), Digits(80));
  EXPECT_EQ(Row(6), "0" + Blank(79));
  EXPECT_EQ(TermRow(), 6);
  EXPECT_EQ(TermCol(), 2);
}

TEST_F(TerminalWindowTest, WrapPendingCarriesOverToTheNextCall) {
  Cursor(5, 1);
  Write(Digits(80));
  EXPECT_TRUE(program.terminal.WrapPending);
  EXPECT_EQ(TermRow(), 5);
  EXPECT_EQ(TermCol(), 80);
  Write("xy");
  EXPECT_EQ(Row(6).substr(0, 3), "xy ");
  EXPECT_EQ(Row(5), Digits(80));
}

// After the first write the cursor is on row 24 again. The 80 digits fill that row and the 81st
// scrolls before it is printed, so the digits end on row 23, the earlier line on 22 and the last 0
// on 24.
TEST_F(TerminalWindowTest, EightyFirstCharacterOnRow24ScrollsTheWindowFirst) {
  Write("top line\r\n");  // row 24, then scrolled to row 23
  EXPECT_EQ(Row(23).substr(0, 8), "top line");
  Write(Digits(81));
  EXPECT_EQ(Row(22).substr(0, 8), "top line");
  EXPECT_EQ(Row(23), Digits(80));
  EXPECT_EQ(Row(24), "0" + Blank(79));
  EXPECT_EQ(TermRow(), 24);
  // The menu bar and the status line never move.
  EXPECT_EQ(Row(1).substr(0, 8), "MENU BAR");
  EXPECT_EQ(Row(25).substr(0, 11), "STATUS LINE");
}

TEST_F(TerminalWindowTest, ScrolledInLineUsesTheFillColoursTakenAtReset) {
  program.colors.NormalFg = 14;
  program.colors.NormalBg = 4;
  ComputeAttributes(program.colors, program.screen);
  Write("x\n");
  EXPECT_EQ(bench.Attr(23, 1), MakeAttr(14, 4));   // text in the current NormalAttr
  EXPECT_EQ(bench.Attr(24, 80), MakeAttr(15, 1));  // blank line in the fill colours
  EXPECT_EQ(Row(24), Blank());
}

TEST_F(TerminalWindowTest, LineFeedKeepsTheColumnAndCarriageReturnKeepsTheRow) {
  Cursor(5, 10);
  Write("a\nb");
  EXPECT_EQ(bench.Char(5, 10), 'a');
  EXPECT_EQ(bench.Char(6, 11), 'b');
  Write("\rc");
  EXPECT_EQ(bench.Char(6, 1), 'c');
  EXPECT_EQ(TermRow(), 6);
  EXPECT_EQ(TermCol(), 2);
}

TEST_F(TerminalWindowTest, LineFeedAndCarriageReturnCancelAPendingWrap) {
  Cursor(5, 1);
  Write(Digits(80) + "\n");
  EXPECT_FALSE(program.terminal.WrapPending);
  EXPECT_EQ(TermRow(), 6);
  EXPECT_EQ(TermCol(), 80);
  Write("z");  // column 80 of row 6, not a new row
  EXPECT_EQ(bench.Char(6, 80), 'z');
  EXPECT_EQ(TermRow(), 6);
}

// With a wrap pending the cursor is still on column 80, so that cell is blanked without a move; at
// column 1 there is nowhere to go and column 1 is blanked. Mid-line, abc fills columns 10 to 12
// and leaves the cursor on 13, so the backspace blanks 12.
TEST_F(TerminalWindowTest, BackspaceBlanksTheCellItMovesTo) {
  struct Case {
    const char* name;
    int startCol;
    std::string text;
    int blankCol;
    int endCol;
  };
  const Case cases[] = {
      {"after column 80", 1, Digits(80) + "\b", 80, 80},
      {"at column 1", 1, "\b", 1, 1},
      {"mid-line", 10, "abc\b", 12, 12},
      {"twice", 10, "abc\b\b", 11, 11},
  };
  for (const Case& c : cases) {
    program.screen.FillRect(2, 1, 24, 80, 31, '#');
    // Placing the cursor by hand does not clear this flag, and a wrap left over would send the
    // first character to the next row.
    program.terminal.WrapPending = false;
    Cursor(5, c.startCol);
    Write(c.text);
    EXPECT_EQ(bench.Char(5, c.blankCol), ' ') << c.name;
    EXPECT_EQ(TermRow(), 5) << c.name;
    EXPECT_EQ(TermCol(), c.endCol) << c.name;
    EXPECT_FALSE(program.terminal.WrapPending) << c.name;
  }
  // After the backspace in column 80, the next character overwrites it.
  program.terminal.WrapPending = false;
  Cursor(5, 1);
  Write(Digits(80) + "\bX");
  EXPECT_EQ(bench.Char(5, 80), 'X');
  EXPECT_EQ(Row(6).substr(0, 1), "#");
}

TEST_F(TerminalWindowTest, FormFeedClearsTheWindowOnly) {
  program.screen.FillRect(2, 1, 24, 80, 7, '#');
  Cursor(12, 40);
  Write("\fhi");
  for (int r = 3; r <= 24; ++r) EXPECT_EQ(Row(r), Blank()) << r;
  EXPECT_EQ(Row(2).substr(0, 3), "hi ");
  EXPECT_EQ(bench.Attr(2, 80), 31);
  EXPECT_EQ(bench.Attr(24, 1), 31);
  EXPECT_EQ(Row(1).substr(0, 8), "MENU BAR");
  EXPECT_EQ(Row(25).substr(0, 11), "STATUS LINE");
  EXPECT_EQ(TermRow(), 2);
  EXPECT_EQ(TermCol(), 3);
}

// The code is shown as five characters, so three fit in columns 78 to 80 and two wrap to row 6,
// leaving the cursor on column 3.
TEST_F(TerminalWindowTest, AckAtColumn78WrapsLikeOrdinaryText) {
  Cursor(5, 78);
  Write("\x06");
  EXPECT_EQ(Row(5).substr(77), "<ac");
  EXPECT_EQ(Row(6).substr(0, 3), "k> ");
  EXPECT_EQ(TermCol(), 3);
  Write("\x15");
  EXPECT_EQ(Row(6).substr(0, 8), "k><nak> ");
}

TEST_F(TerminalWindowTest, BellBeepsAndOtherControlCodesAreIgnored) {
  Cursor(5, 1);
  // The length 11 is given because the text contains a zero byte, where a plain C string would
  // end. The literals are split so that the letters b, d and e are not read as further hex digits.
  Write(
      std::string("a\x07"
                  "b\tc\x1b"
                  "d\x00"
                  "e\x7f\xdb",
                  11));
  EXPECT_EQ(bench.display.bells, 1);
  // DEL and the code page 437 characters are printable.
  EXPECT_EQ(Row(5).substr(0, 8), "abcde\x7f\xdb ");
  EXPECT_EQ(TermCol(), 8);
}

// Row 1, column 0 becomes row 2, column 1, and row 25, column 99 becomes row 24, column 80.
TEST_F(TerminalWindowTest, CursorOutsideTheWindowIsClampedIntoIt) {
  Cursor(1, 0);
  Write("a");
  EXPECT_EQ(bench.Char(2, 1), 'a');
  Cursor(25, 99);
  Write("b");
  EXPECT_EQ(bench.Char(24, 80), 'b');
  EXPECT_EQ(Row(25).substr(0, 11), "STATUS LINE");
}

// LINE29 ends on row 23 and the lines before it one row higher each, so line n is on row n - 6.
// LINE8 is thus on row 2, and LINE0 to LINE7 have scrolled off.
TEST_F(TerminalWindowTest, LongTextScrollsOneLineAtATime) {
  std::string listing;
  for (int i = 0; i < 30; ++i) listing += "LINE" + std::to_string(i) + "\r\n";
  Write(listing);
  // 30 lines from row 24 on: the last one sits on row 23, the cursor below it.
  EXPECT_EQ(Row(23).substr(0, 7), "LINE29 ");
  EXPECT_EQ(Row(2).substr(0, 7), "LINE8  ");
  EXPECT_EQ(Row(24), Blank());
  EXPECT_EQ(Row(1).substr(0, 8), "MENU BAR");
}

// The notice first leaves the partly used row, so DONE is on row 6, and it ends on a fresh row. An
// empty second text adds no line; a non-empty one gets a line of its own and is then emptied, so
// the caller does not announce it twice.
TEST_F(TerminalWindowTest, AnnounceWritesNoticesBetweenLineBreaks) {
  Cursor(5, 7);
  std::string second;
  TerminalAnnounce(program, "DONE", second);
  EXPECT_EQ(Row(5).substr(0, 6), Blank(6));
  EXPECT_EQ(Row(6).substr(0, 9), "** DONE *");
  EXPECT_EQ(Row(6).substr(9, 2), "* ");
  EXPECT_EQ(Row(7), Blank());
  EXPECT_EQ(TermRow(), 7);
  EXPECT_EQ(TermCol(), 1);

  second = "MORE";
  TerminalAnnounce(program, "FIRST", second);
  EXPECT_TRUE(second.empty());
  // The leading break is written even from column 1, so row 7 stays blank and FIRST goes to row 8.
  EXPECT_EQ(Row(8).substr(0, 13), "** FIRST **  ");
  EXPECT_EQ(Row(9).substr(0, 12), "** MORE **  ");
  EXPECT_EQ(TermRow(), 10);
  EXPECT_EQ(TermCol(), 1);
}

}  // namespace
}  // namespace klvd
