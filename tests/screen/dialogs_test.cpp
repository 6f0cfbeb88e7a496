/*
 * Runs the dialogs on a scripted test bench and checks what the terminal showed while a dialog
 * waited, what came back through the reference arguments and what was left on the screen. A test
 * scripts its keys or clicks before the call, because the dialog reads them while it runs. Shown,
 * ShownAttr and display.shown give the last frame sent to the display, while Row, Char and
 * program.screen give the screen after the return. Rows and columns count from 1, but
 * display.shown is a flat array from 0 with 80 cells a row, so row r, column c is at (r - 1) * 80
 * + c - 1.
 */
#include "screen/dialogs.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <utility>

#include "kit/test_platform.h"
#include "screen/keys.h"

namespace klvd {
namespace {

constexpr int kNormal = 7;
constexpr int kBox = 112;
// One character with code 27, the text by which AskYesNo and TextBox report Esc or a click outside
// their window.
const std::string kEscText(1, 27);




// n must not be negative, since the cast would turn -1 into a huge length. 0 gives an empty
// string, which the padding below needs when a line fills its width.
std::string Repeat(char ch, int n) { return std::string(static_cast<std::size_t>(n), ch); }

// The expected lines show the wrapping rule. A line breaks at the last blank up to one past the
// width and that blank is dropped; without such a blank the word is cut at the width. For "AB  CD
// EF" at width 5 the last usable blank is character 4, so the first line keeps the blank before it
// and is "AB ".
TEST(MessageBox, WrapsWithoutLosingOrMovingCharacters) {
  struct Case {
    std::string text;
    int width;
    std::vector<std::string> lines;
  };
  const std::string a35 = Repeat('A', 35);
  const Case cases[] = {
      {a35 + "B", 35, {a35, "B"}},                           // width + 1, no blank
      {Repeat('C', 71), 35, {Repeat('C', 35), Repeat('C', 35), "C"}},
      {"HELLO WORLD", 5, {"HELLO", "WORLD"}},
      {"AAAAA BBB", 5, {"AAAAA", "BBB"}},                    // blank just past width
      {"AB CDEFG", 5, {"AB", "CDEFG"}},
      {"AB CDE FG", 6, {"AB CDE", "FG"}},                    // the blank at width + 1 wins
      {"AB  CD EF", 5, {"AB ", "CD EF"}},                    // leading blanks skipped
      {"   SHORT", 35, {"SHORT"}},
      {a35 + " ", 35, {a35}},                                // no empty trailing line
  };
  for (const Case& c : cases) {
    test::TestBench bench;
    // The key only ends the wait; it has to be scripted before the call, as MessageBox does not
    // return until it gets a key or a click.
    bench.Type("x");
    std::string key;
    MessageBox(bench.program, c.text, key, c.width, kNormal, kBox, 2);
    const int n = static_cast<int>(c.lines.size());
    // The cases here give one to three lines, so three tops are enough; the rounding behind them
    // has its own test below.
    const int top = n == 1 ? 12 : n <= 2 ? 11 : 10;
    // The box is the text width plus a border and a blank on either side. Width 35 gives 39 / 2 =
    // 19 and left 21, width 5 gives 9 / 2 = 4 and left 36.
    const int left = 40 - (c.width + 4) / 2;
    // Line i is on row top + i and its text starts two columns right of the border. The comparison
    // takes in the padding up to the full width, so stray characters after a short line would fail
    // too.
    for (int i = 1; i <= n; ++i)
      EXPECT_EQ(bench.Shown(top + i, left + 2, left + 1 + c.width),
                c.lines[i - 1] + Repeat(' ', c.width - static_cast<int>(c.lines[i - 1].size())))
          << "text '" << c.text << "' line " << i;
    EXPECT_EQ(bench.display.shown[(top - 1) * 80 + left - 1].ch, 201) << c.text;
    // The bottom corner is on row top + n + 2, not top + n + 1: one row between the last text line
    // and the border is kept for the key prompt. One line gives top 12, text on 13, prompt on 14
    // and border on 15.
    EXPECT_EQ(bench.display.shown[(top + n + 1) * 80 + left - 1].ch, 200) << c.text;
  }
}

// The tops follow 12 - n / 2 with halves going to the even number: 11.5 becomes 12, while 10.5 and
// 9.5 both become 10. Plain integer division would give 12, 11, 11, 10, 10 and fail for three
// lines.
TEST(MessageBox, TopRowRoundsHalvesToEven) {
  // n = 1, 3, 5 give tops 12, 10, 10; 2 and 4 give 11 and 10.
  const std::pair<int, int> cases[] = {{1, 12}, {2, 11}, {3, 10}, {4, 10}, {5, 10}};
  for (auto [n, top] : cases) {
    test::TestBench bench;
    bench.Type("x");
    std::string text;
    // Every word is exactly as wide as the box, so each one fills a line. The blank after it is
    // used up by the break, and the last blank adds no line, which keeps the line count equal to
    // n.
    for (int i = 0; i < n; ++i) text += Repeat('M', 10) + " ";
    std::string key;
    MessageBox(bench.program, text, key, 10, kNormal, kBox, 2);
    const int left = 40 - 14 / 2;
    EXPECT_EQ(bench.display.shown[(top - 1) * 80 + left - 1].ch, 201) << n << " lines";
    // Row top + n holds the last line, so this fails if a line went missing as well as if the box
    // moved.
    EXPECT_EQ(bench.Shown(top + n, left + 2, left + 11), Repeat('M', 10)) << n << " lines";
  }
}

// Thirty one-letter words at width 1 would need thirty lines. The twentieth letter is 'A' + 19 =
// 'T', and finding it just above the prompt row shows that the end of the text is dropped and not
// its start.
TEST(MessageBox, KeepsAtMostTwentyLines) {
  test::TestBench bench;
  bench.Type("x");
  std::string text;
  for (int i = 0; i < 30; ++i) text += static_cast<char>('A' + i % 26) + std::string(" ");
  std::string key;
  MessageBox(bench.program, text, key, 1, kNormal, kBox, 2);
  // 20 lines: top 2, lines on rows 3..22, bottom border on row 24.
  EXPECT_EQ(bench.Shown(22, 40, 40), "T");
  EXPECT_EQ(bench.display.shown[23 * 80 + 37].ch, 200);
}

// The prompt is 31 characters long, so it covers c.column to c.column + 30, and the cursor waits
// on its last character. Widths 34 and 38 end in a half and tell rounding to even from rounding
// up: 2.5 must give 2, where rounding up would give 3.
TEST(MessageBox, PressAnyKeyLineOnlyAboveWidth32AndCentredHalfToEven) {
  struct Case { int width, column; };
  // left + 1 + (width - 29) / 2 rounded: 34 -> 2.5 -> 2, 36 -> 3.5 -> 4, 38 -> 4.5 -> 4.
  const Case cases[] = {{34, 21 + 1 + 2}, {35, 21 + 1 + 3}, {36, 20 + 1 + 4}, {38, 19 + 1 + 4}};
  for (const Case& c : cases) {
    test::TestBench bench;
    bench.Type("x");
    std::string key;
    MessageBox(bench.program, "HI", key, c.width, kNormal, kBox, 2);
    EXPECT_EQ(bench.Shown(14, c.column, c.column + 30), "Press any key to continue . . .")
        << "width " << c.width;
    EXPECT_EQ(bench.display.shownCursor.row, 14);
    EXPECT_EQ(bench.display.shownCursor.col, c.column + 30) << "width " << c.width;
  }
  test::TestBench narrow;
  narrow.Type("q");
  std::string key;
  MessageBox(narrow.program, "HI", key, 30, kNormal, kBox, 2);
  EXPECT_EQ(key, "q");  // still waits for a key
  // The box is 34 columns wide from column 23, so 24 to 55 is all that lies between its borders.
  // The prompt row still exists but stays blank.
  EXPECT_EQ(narrow.Shown(14, 24, 55), Repeat(' ', 32));
}

TEST(MessageBox, ReturnsTheKeyOrEmptyForAClickAndNothingForEmptyText) {
  test::TestBench bench;
  // A negative number scripts an extended key by its scan code; the dialog hands it back in the
  // string form that ExtendedKey builds.
  bench.Key(-scan::F1);
  std::string key;
  MessageBox(bench.program, "TEXT", key, 35, kNormal, kBox, 2);
  EXPECT_EQ(key, ExtendedKey(scan::F1));

  bench.ClickWhenWaiting({{1, 1}});
  // The old content must be replaced, otherwise a caller could not tell a click from the key of an
  // earlier call.
  key = "stale";
  MessageBox(bench.program, "TEXT", key, 35, kNormal, kBox, 2);
  EXPECT_EQ(key, "");

  // An unchanged count proves that nothing was displayed at all, not even a frame that was removed
  // again.
  int shows = bench.display.showCount;
  MessageBox(bench.program, "", key, 35, kNormal, kBox, 2);  // no key scripted: must not wait
  EXPECT_EQ(bench.display.showCount, shows);
}

// For modes 0 to 3 the expected values read as two bits: 1 shows the pointer and 2 turns the
// cursor on, so 3 does both. Mode 4 stands apart, being the one that does not put the cursor back
// where it was.
TEST(ExitModes, SetPointerAndCursorAndRestorePosition) {
  struct Case { int mode; bool pointer, cursorOn, positionBack; };
  const Case cases[] = {{0, false, false, true}, {1, true, false, true},
                        {2, false, true, true},  {3, true, true, true},
                        {4, true, true, false}};
  for (const Case& c : cases) {
    test::TestBench bench;
    // A visible cursor at a known place before the call lets modes 0 and 1 prove that they switch
    // it off, and gives the position that must come back.
    bench.program.screen.Locate(3, 7, true);
    bench.Type("x");
    std::string lines_key;
    // Element 0 is a filler: the dialogs count lines from 1, so a count of 3 means lines[1] to
    // lines[3] and the vector needs one element more.
    std::vector<std::string> lines = {"", "TITLE", "BODY", "LAST"};
    int width = 10;
    // TextBox shows the pointer while it waits, so mode 4 leaves it shown.
    TextBox(bench.program, lines, lines_key, 3, width, kNormal, kBox, c.mode);
    EXPECT_EQ(bench.program.mouseState.MouseVisible, c.pointer) << "mode " << c.mode;
    EXPECT_EQ(bench.program.screen.Cursor().visible, c.cursorOn) << "mode " << c.mode;
    bool back = bench.program.screen.CursorRow() == 3 && bench.program.screen.CursorCol() == 7;
    EXPECT_EQ(back, c.positionBack) << "mode " << c.mode;
  }
}

// Each case pairs a script with a call, because the script must be loaded before the call and must
// hold enough input to end it. The screen is filled with a pattern first; on a blank screen a
// dialog that merely cleared its area would pass.
TEST(Dialogs, LeaveEveryCellAsTheyFoundIt) {
  struct Case {
    const char* name;
    std::function<void(test::TestBench&)> script;
    std::function<void(Program&)> run;
  };
  // The lambdas that use this vector capture it by reference, so it has to outlive the loop that
  // runs them. Those with only their own locals capture nothing.
  std::vector<std::string> lines = {"", "TITLE", "1 ONE", "2 TWO", "PRESS A KEY"};
  const Case cases[] = {
      {"MessageBox", [](test::TestBench& b) { b.Type("x"); },
       [](Program& p) { std::string k; MessageBox(p, "SOME LONG MESSAGE TEXT TO WRAP OVER LINES", k, 20, kNormal, kBox, 2); }},
      {"AskYesNo", [](test::TestBench& b) { b.Type("y"); },
       [](Program& p) { std::string a = "N"; AskYesNo(p, Repeat('Q', 70), a, kNormal, kBox, 2); }},
      {"TextBox", [](test::TestBench& b) { b.Type("x"); },
       [&](Program& p) { std::string k; int w = 5; TextBox(p, lines, k, 4, w, kNormal, kBox, 2); }},
      {"ChooseFromList", [](test::TestBench& b) { b.Keys({-scan::Down, 13}); },
       [&](Program& p) { int s = 1, e = 0, w = 3; ChooseFromList(p, lines, s, e, 4, w, kNormal, kBox, 2); }},
      {"InputBox", [](test::TestBench& b) { b.Type("abc\r"); },
       [](Program& p) { std::string v = "1"; int e = 0; InputBox(p, "ENTER A VALUE", v, e, 10, kNormal, kBox); }},
      {"ScrollList", [](test::TestBench& b) { b.Keys({-scan::End, 'x'}); },
       [&](Program& p) { ScrollList(p, lines, 4, 10, 4, 30, 20, kNormal, kBox); }},
      {"ScrollList at the right edge", [](test::TestBench& b) { b.Keys({-scan::PgDn, 13}); },
       [&](Program& p) { ScrollList(p, lines, 4, 30, 1, 60, 20, kNormal, kBox); }},
  };
  for (const Case& c : cases) {
    test::TestBench bench;
    test::FillWithPattern(bench.program, 5, 9, false);
    // A copy of the cells and not a reference, since the dialog draws into the same screen.
    const CellGrid before = bench.program.screen.Cells();
    c.script(bench);
    c.run(bench.program);
    EXPECT_TRUE(bench.program.screen.Cells() == before) << c.name << "\n" << bench.ScreenText();
    EXPECT_EQ(bench.program.screen.CursorRow(), 5) << c.name;
    EXPECT_EQ(bench.program.screen.CursorCol(), 9) << c.name;
    // Guards the other checks: a dialog that returned without drawing would also leave the cells
    // unchanged. The last displayed frame must still be the one with the dialog on it.
    EXPECT_NE(bench.display.shown, before) << c.name << " never showed itself";
  }
}

// Refusal means one beep, no window, no wait and the answer left as it was. The default is
// compared exactly, so a lower-case "y" is refused although the key y is accepted as an answer.
TEST(AskYesNo, OnlyBeepsForAnEmptyQuestionOrAnUnknownDefault) {
  const std::pair<std::string, std::string> cases[] = {{"", "Y"}, {"SAVE?", "X"}, {"SAVE?", ""}, {"SAVE?", "y"}};
  for (const auto& [question, answer] : cases) {
    test::TestBench bench;
    test::FillWithPattern(bench.program, 5, 9, false);
    const CellGrid before = bench.program.screen.Cells();
    std::string a = answer;
    AskYesNo(bench.program, question, a, kNormal, kBox, 2);  // no key: must not wait
    EXPECT_EQ(bench.display.bells, 1) << question << "/" << answer;
    EXPECT_EQ(a, answer);
    EXPECT_TRUE(bench.program.screen.Cells() == before);
  }
}

TEST(AskYesNo, CutsTheQuestionTo66CharactersBeforeTheDefault) {
  test::TestBench bench;
  std::string question;
  // Running digits make the place of the cut visible: the 66 characters kept end in '5', so a cut
  // one place off would show another digit.
  for (int i = 0; i < 70; ++i) question += static_cast<char>('0' + i % 10);
  bench.Type("\r");
  std::string answer = "N";
  AskYesNo(bench.program, question, answer, kNormal, kBox, 2);
  // L = 74, window 78 wide from column 1.
  EXPECT_EQ(bench.Shown(12, 3, 76), question.substr(0, 66) + " (y/N) N");
  EXPECT_EQ(bench.display.shown[10 * 80].ch, 201);
  EXPECT_EQ(bench.display.shownCursor.col, 76);
  EXPECT_EQ(answer, "N");
}

// The window has 11 + 4 = 15 columns, which leaves 13 inside: six for YES, one divider at column
// 40 and six for NO. The junctions on rows 13 and 15 must stand in that same column.
TEST(AskYesNo, DrawsTheYesNoHalves) {
  test::TestBench bench;
  bench.Type("\r");
  std::string answer = "Y";
  AskYesNo(bench.program, "OK?", answer, kNormal, kBox, 2);
  // "OK? (Y/n) Y": L = 11, window columns 33..47, halves of 6 columns.
  const std::string dbl6 = Repeat(static_cast<char>(205), 6);
  EXPECT_EQ(bench.Shown(12, 33, 47), std::string(1, static_cast<char>(186)) + " OK? (Y/n) Y " + static_cast<char>(186));
  EXPECT_EQ(bench.Shown(13, 33, 47), static_cast<char>(204) + dbl6 + static_cast<char>(203) + dbl6 + static_cast<char>(185));
  EXPECT_EQ(bench.Shown(14, 34, 46), " YES  " + std::string(1, static_cast<char>(186)) + "  NO  ");
  EXPECT_EQ(bench.display.shown[14 * 80 + 39].ch, 202);
  EXPECT_EQ(bench.display.shownCursor.row, 12);
  // The text starts at column 35 and is 11 long, so its last character, the default answer, is at
  // column 45.
  EXPECT_EQ(bench.display.shownCursor.col, 45);
  EXPECT_GT(bench.mouse.showCalls, 0);  // the pointer is shown while it waits
}

// Enter takes the default, and y or n in either case answers in upper case whatever the default. A
// key with no meaning here closes the question just as Esc does, so a caller must be ready for
// code 27 after any stray key.
TEST(AskYesNo, KeysGiveYesNoDefaultOrEsc) {
  struct Case { int key; const char* dflt; std::string answer; };
  const Case cases[] = {{13, "Y", "Y"}, {13, "N", "N"}, {'y', "N", "Y"}, {'Y', "N", "Y"},
                        {'n', "Y", "N"}, {'N', "Y", "N"}, {27, "Y", kEscText},
                        {'q', "Y", kEscText}, {-scan::F1, "N", kEscText}};
  for (const Case& c : cases) {
    test::TestBench bench;
    bench.Key(c.key);
    std::string answer = c.dflt;
    AskYesNo(bench.program, "QUIT?", answer, kNormal, kBox, 2);
    EXPECT_EQ(answer, c.answer) << "key " << c.key << " default " << c.dflt;
  }
}

// The window covers rows 11 to 15, and only row 14 has the two halves. The fifth case beeps on the
// divider, the question row and both borders, four times, before the click on NO ends it. In the
// sixth the side borders beep twice and row 16, just below the window, gives Esc.
TEST(AskYesNo, ClicksChooseAHalfBeepInsideTheWindowAndEscOutside) {
  struct Case {
    std::vector<std::pair<int, int>> clicks;
    std::string answer;
    int bells;
  };
  // "OK?" window: columns 33..47; YES columns 34..39, divider 40, NO 41..46.
  const Case cases[] = {
      {{{14, 34}}, "Y", 0}, {{{14, 39}}, "Y", 0}, {{{14, 41}}, "N", 0}, {{{14, 46}}, "N", 0},
      {{{14, 40}, {12, 35}, {15, 34}, {11, 40}, {14, 44}}, "N", 4},
      {{{14, 33}, {14, 47}, {16, 40}}, kEscText, 2},
      {{{10, 40}}, kEscText, 0},
  };
  for (const Case& c : cases) {
    test::TestBench bench;
    bench.ClickWhenWaiting(c.clicks);
    std::string answer = "Y";
    AskYesNo(bench.program, "OK?", answer, kNormal, kBox, 2);
    EXPECT_EQ(answer, c.answer) << "first click " << c.clicks[0].first << "," << c.clicks[0].second;
    EXPECT_EQ(bench.display.bells, c.bells) << "first click " << c.clicks[0].first << "," << c.clicks[0].second;
  }
}

// The last line has 12 characters, more than the width of 10 asked for, so the box grows to 12 + 4
// = 16 columns. From row 10 down come the border, the title, two body lines, the divider, the last
// line on 15 and the border on 16.
class TextBoxTest : public ::testing::Test {
 protected:
  // count 4, widened to 12: top 10, columns 32..47, line 2 on row 12.
  std::vector<std::string> lines = {"", "CHOOSE", "1 - FIRST", "Y OR N", "PRESS 1 OR 2"};
  test::TestBench bench;
  std::string key;
  int width = 10;
  void Run() { TextBox(bench.program, lines, key, 4, width, kNormal, kBox, 2); }
};

TEST_F(TextBoxTest, LaysOutTitleBodyDividerAndLastLine) {
  bench.Type("z");
  Run();
  EXPECT_EQ(key, "z");
  // width is passed by reference and comes back widened, so a second call with the same variable
  // starts from the larger value.
  EXPECT_EQ(width, 12);
  EXPECT_EQ(bench.Shown(11, 34, 45), "   CHOOSE   ");
  EXPECT_EQ(bench.Shown(12, 34, 45), "1 - FIRST   ");
  EXPECT_EQ(bench.Shown(14, 32, 47),
            static_cast<char>(199) + Repeat(static_cast<char>(196), 14) + static_cast<char>(182));
  EXPECT_EQ(bench.Shown(15, 34, 45), "PRESS 1 OR 2");
  EXPECT_EQ(bench.display.shownCursor.row, 15);
  // One column past the text, which ends at column 45.
  EXPECT_EQ(bench.display.shownCursor.col, 46);
}

// A click answers with the character it hits, so text in the box doubles as buttons: column 40 of
// row 15 is the 1 in "PRESS 1 OR 2". A dash or the frame counts as Enter, and one cell outside
// rows 10 to 16 or columns 32 to 47 counts as Esc.
TEST_F(TextBoxTest, ClicksReadTheCellUnderThePointer) {
  struct Case { int row, col; std::string key; };
  const Case cases[] = {
      {12, 34, "1"}, {15, 40, "1"}, {15, 45, "2"}, {13, 34, "Y"}, {13, 39, "N"},
      {12, 36, "\r"},     // '-'
      {10, 32, "\r"},     // the frame, inside the click area
      {16, 47, "\r"},     // bottom border row
      {9, 40, kEscText}, {17, 40, kEscText}, {12, 31, kEscText}, {12, 48, kEscText},
  };
  for (const Case& c : cases) {
    test::TestBench b;
    b.ClickWhenWaiting({{c.row, c.col}});
    std::string k;
    int w = 10;
    TextBox(b.program, lines, k, 4, w, kNormal, kBox, 2);
    EXPECT_EQ(k, c.key) << "click " << c.row << "," << c.col;
  }
}

// 73 is the longest line that still widens the box. A line of 74 is left out of the widening and
// shown cut to the width the other lines need, here 12, so that it does not overwrite the frame.
TEST_F(TextBoxTest, LinesOf74OrMoreNeverWidenTheWindowNorPassTheFrame) {
  lines[3] = Repeat('L', 74);
  bench.Type("z");
  Run();
  EXPECT_EQ(width, 12);
  EXPECT_EQ(bench.Shown(13, 32, 47), static_cast<char>(186) + std::string(" ") + Repeat('L', 12) + " " + static_cast<char>(186));
  lines[3] = Repeat('L', 73);
  // Reset because the first run wrote 12 back.
  width = 10;
  bench.Type("z");
  Run();
  EXPECT_EQ(width, 73);
}

// lines[1] is the title, so choice k is lines[k + 1]; with a count of 4 there are three choices.
// The width grows from 3 to the 15 characters of the title.
class ChooseFromListTest : public ::testing::Test {
 protected:
  // count 4, width 15: top 9, left 31, right 47; choice k on row 11 + k.
  std::vector<std::string> lines = {"", "** BAUD RATE **", "300", "1200", "9600"};
  test::TestBench bench;
  int selection = 2;
  int exitKey = 0;
  int width = 3;
  void Run() { ChooseFromList(bench.program, lines, selection, exitKey, 4, width, kNormal, kBox, 2); }
};

// The start is choice 2, "1200". Two Downs go to 3 and then round to 1. In the last case Down has
// moved the bar to 3, yet Esc hands back 2, so the selection is written on Enter only.
TEST_F(ChooseFromListTest, ReturnsTheChoiceNumberNotTheLineNumber) {
  struct Case { std::vector<int> keys; int selection; int exitKey; };
  const Case cases[] = {
      {{13}, 2, 13},
      {{-scan::Down, 13}, 3, 13},
      {{-scan::Down, -scan::Down, 13}, 1, 13},  // wraps from the last to the first
      {{-scan::Up, -scan::Up, 13}, 3, 13},      // and from the first to the last
      {{'x', -scan::F1, 13}, 2, 13},            // other keys ignored
      {{-scan::Down, 27}, 2, 27},               // Esc keeps the selection
  };
  for (const Case& c : cases) {
    test::TestBench b;
    for (int k : c.keys) b.Key(k);
    int sel = 2, exit = 0, w = 3;
    ChooseFromList(b.program, lines, sel, exit, 4, w, kNormal, kBox, 2);
    EXPECT_EQ(sel, c.selection) << "keys ending " << c.keys.back();
    EXPECT_EQ(exit, c.exitKey);
  }
}

TEST_F(ChooseFromListTest, CentresLinesAndPaintsTheBarOnTheSelectedRow) {
  bench.Keys({-scan::Down, 13});
  Run();
  EXPECT_EQ(width, 15);
  EXPECT_EQ(bench.Shown(10, 33, 47), "** BAUD RATE **");
  EXPECT_EQ(bench.display.shown[10 * 80 + 30].ch, 199);
  // With an odd number of blanks the extra one goes to the right: "1200" leaves 11, five before
  // and six after.
  EXPECT_EQ(bench.Shown(12, 33, 47), "      300      ");
  EXPECT_EQ(bench.Shown(13, 33, 47), "     1200      ");
  // The frame shown before Enter: bar on choice 3 (row 14), columns 33..47.
  for (int c = 33; c <= 47; ++c) EXPECT_EQ(bench.ShownAttr(14, c), kNormal) << c;
  EXPECT_EQ(bench.ShownAttr(14, 32), kBox);
  EXPECT_EQ(bench.ShownAttr(13, 40), kBox);
  EXPECT_FALSE(bench.display.shownCursor.visible);
}

TEST_F(ChooseFromListTest, IgnoresTheMouse) {
  bench.ClickWhenWaiting({{12, 40}});
  // Enter is set one step later on the bench's clock than the click. The click lies on choice 1,
  // so if it counted, the selection would not come back as 2.
  bench.Key(13, bench.clock.now + 1);
  Run();
  EXPECT_EQ(selection, 2);
  EXPECT_EQ(exitKey, 13);
}

// A leading star is removed and the rest of that line centred, while a line without one starts at
// the left. The first box fits, 17 + 3 being below 24, and keeps its top; the second does not and
// is centred, with the new top written back.
TEST(ShowLines, CentresStarLinesMovesUpWhenTooLowAndDoesNotWait) {
  test::TestBench bench;
  std::vector<std::string> lines = {"", "*MIDDLE", "LEFT", "*"};
  int width = 10;
  int top = 17;
  ShowLines(bench.program, lines, 3, width, top, kNormal, kBox);  // no keys: must not wait
  EXPECT_EQ(width, 10);
  EXPECT_EQ(top, 17);
  EXPECT_EQ(bench.Row(18, 35, 44), "  MIDDLE  ");
  EXPECT_EQ(bench.Row(19, 35, 44), "LEFT      ");
  EXPECT_EQ(bench.Char(21, 33), 200);

  test::TestBench low;
  std::vector<std::string> many(12, "X");
  width = 3;
  top = 14;  // 14 + 11 > 24: top = 12 - 13 / 2 = 6
  ShowLines(low.program, many, 11, width, top, kNormal, kBox);
  EXPECT_EQ(top, 6);
  EXPECT_EQ(low.Char(6, 37), 201);
}

// InputBox edits by the same rules as a plain field: the first letter replaces the old "7", text
// turns to upper case and Enter gives exit code 0. Starting exitCode at -1 makes sure the 0 was
// really written.
TEST(InputBox, EditsTheValueInAFieldUnderThePrompt) {
  test::TestBench bench;
  bench.Type("ab");
  bench.Key(13);
  std::string value = "7";
  int exitCode = -1;
  // The cursor starts hidden and far from the box, so finding it visible on row 20 afterwards
  // shows that the position is restored while the visibility is not.
  bench.program.screen.Locate(20, 3, false);
  InputBox(bench.program, "SELECT THE AXIS", value, exitCode, 1, kNormal, kBox);
  EXPECT_EQ(value, "A");  // one character at most: "b" beeps
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(bench.display.bells, 1);
  // w = 15 + 4, left 31: prompt on row 10 at column 33, divider on row 11.
  EXPECT_EQ(bench.Shown(10, 33, 47), "SELECT THE AXIS");
  EXPECT_EQ(bench.display.shown[10 * 80 + 30].ch, 199);
  EXPECT_EQ(bench.display.shown[10 * 80 + 48].ch, 182);
  EXPECT_EQ(bench.Shown(12, 40, 40), "A");
  EXPECT_EQ(bench.ShownAttr(12, 40), kNormal);
  EXPECT_TRUE(bench.program.screen.Cursor().visible);
  EXPECT_EQ(bench.program.screen.CursorRow(), 20);
}

// The window takes rows 4 to 13, and its two borders leave eight rows for text, which is also the
// distance PgUp and PgDn move.
class ScrollListTest : public ::testing::Test {
 protected:
  // 30 lines in a window 10 rows high from row 4: 8 visible rows, 5..12.
  ScrollListTest() {
    lines.push_back("");
    for (int i = 1; i <= 30; ++i) lines.push_back("LINE " + std::to_string(i));
  }
  std::vector<std::string> lines;
  test::TestBench bench;
  void Run() { ScrollList(bench.program, lines, 30, 10, 4, 30, 20, kNormal, kBox); }
};

TEST_F(ScrollListTest, MovesTheBarAndScrollsThroughTheList) {
  struct Case { std::vector<int> keys; std::string firstShown; int barRow; };
  const Case cases[] = {
      {{}, "LINE 1", 5},
      {{-scan::Down, -scan::Down}, "LINE 1", 7},
      {{-scan::Up}, "LINE 1", 5},                            // stops at the first line
      {{-scan::End}, "LINE 23", 12},
      {{-scan::End, -scan::Down}, "LINE 23", 12},            // stops at the last line
      {{-scan::End, -scan::Home}, "LINE 1", 5},
      {{-scan::PgDn}, "LINE 2", 12},                         // line 9
      {{-scan::PgDn, -scan::PgDn, -scan::PgUp}, "LINE 9", 5},
      {{-scan::End, -scan::Up, -scan::Up}, "LINE 23", 10},
      {{-scan::F1, -scan::Left}, "LINE 1", 5},               // other extended keys ignored
  };
  for (const Case& c : cases) {
    test::TestBench b;
    for (int k : c.keys) b.Key(k);
    // The list stays open on extended keys, so an ordinary key is needed at the end to close it.
    b.Type("q");
    ScrollList(b.program, lines, 30, 10, 4, 30, 20, kNormal, kBox);
    std::string first = c.firstShown + Repeat(' ', 7 - static_cast<int>(c.firstShown.size()));
    EXPECT_EQ(b.Shown(5, 32, 38), first) << c.keys.size() << " keys";
    int bar = 0;
    for (int r = 5; r <= 12; ++r)
      if (b.ShownAttr(r, 40) == kBox) bar = r;
    EXPECT_EQ(bar, c.barRow) << "first shown " << c.firstShown;
    EXPECT_EQ(b.keyboard.Remaining(), 0u);
  }
}

// The click is at row 1, column 1, outside the window, so the place does not matter. The text row
// is blank again afterwards, as the window has been removed.
TEST_F(ScrollListTest, AClickCloses) {
  bench.ClickWhenWaiting({{1, 1}});
  Run();  // returns without any key
  EXPECT_EQ(bench.Row(5, 32, 37), "      ");
}

// The bench takes clicks as row and column, and the same pair must come back, counted from 1.
TEST(WaitKeyOrClick, ConvertsPixelsToCells) {
  test::TestBench bench;
  bench.ClickWhenWaiting({{7, 23}});
  DialogInput input = WaitKeyOrClick(bench.program);
  EXPECT_TRUE(input.clicked);
  EXPECT_EQ(input.row, 7);
  EXPECT_EQ(input.col, 23);
  bench.Type("k");
  EXPECT_EQ(WaitKeyOrClick(bench.program).key, "k");
}

}  // namespace
}  // namespace klvd
