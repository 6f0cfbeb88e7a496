/*
 * Checks the main menu bar with its pull-down boxes, the general PullDownMenu, and the boxed
 * ChoiceMenu with hot keys and help lines. MainMenuSet supplies titles, entries and layout; a menu
 * call then takes scripted keys until Enter, Esc or Alt-X and gives back a code. ChoiceMenu
 * reports an entry number and a line number instead. Menus, entries and lines count from 1, with
 * element 0 as a filler or, in ChoiceMenu, the title. Keys must be scripted before the call, and
 * frames are read as they were displayed before the last key.
 */
#include "screen/menus.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <utility>

#include "kit/test_platform.h"
#include "screen/keys.h"

namespace klvd {
namespace {

constexpr int kNormal = 0x1F;
constexpr int kReverse = 0x70;
// The horizontal line character. An entry made up of it is drawn as a separator.
const char kH = static_cast<char>(196);

std::string Repeat(char ch, int n) { return std::string(static_cast<std::size_t>(n), ch); }

// Sets two colours that differ from each other and from the 7 expected for shadows, so that a test
// can tell bar, box and shadow apart by attribute.
void UseColours(Program& program) {
  program.colors.NormalAttr = kNormal;
  program.colors.ReverseAttr = kReverse;
}




// Codes are the menu number followed by a digit. SCOPE has eleven entries and so runs out of
// digits after 39; its last code is 300. Separators have codes of their own, which keeps the entry
// number and the code in step.
TEST(MainMenuSet, HoldsTheSixMenusWithTheirCodesAndPaddedEntries) {
  struct Expected {
    std::string title;
    int count, titleLength, width;
    std::vector<std::string> codes;
    std::vector<int> separators;
  };
  const Expected expected[] = {
      {"VARIABLES", 10, 9, 20, {"10", "11", "12", "13", "14", "15", "16", "17", "18", "19"}, {6, 9}},
      {"CAPTURE", 10, 7, 16, {"20", "21", "22", "23", "24", "25", "26", "27", "28", "29"}, {6, 9}},
      {"SCOPE", 11, 5, 22, {"30", "31", "32", "33", "34", "35", "36", "37", "38", "39", "300"}, {7, 10}},
      {"SETUP", 10, 5, 22, {"40", "41", "42", "43", "44", "45", "46", "47", "48", "49"}, {}},
      {"OPTIONS", 4, 7, 18, {"50", "51", "52", "53"}, {}},
      {"HELP", 4, 4, 20, {"60", "61", "62", "63"}, {}},
  };
  test::TestBench bench;
  MenuSet set = MainMenuSet(bench.program);
  ASSERT_EQ(set.titles.size(), 7u);
  for (int m = 1; m <= 6; ++m) {
    const Expected& e = expected[m - 1];
    EXPECT_EQ(set.titles[m], e.title);
    EXPECT_EQ(set.layout[m].count, e.count) << e.title;
    EXPECT_EQ(set.layout[m].titleLength, e.titleLength) << e.title;
    EXPECT_EQ(set.layout[m].width, e.width) << e.title;
    // One more than the number of codes, for the filler at index 0.
    ASSERT_EQ(set.items[m].size(), e.codes.size() + 1) << e.title;
    for (int i = 1; i <= e.count; ++i) {
      EXPECT_EQ(set.items[m][i].code, e.codes[i - 1]) << e.title << " entry " << i;
      // Entries are padded to the menu width, so a highlight drawn over the text covers the whole
      // row.
      EXPECT_EQ(static_cast<int>(set.items[m][i].text.size()), e.width) << e.title << " entry " << i;
    }
    for (int s : e.separators) EXPECT_EQ(set.items[m][s].text, Repeat(kH, e.width)) << e.title;
  }
  EXPECT_EQ(set.items[1][4].text, "RECEIVE (From HX)   ");
  EXPECT_EQ(set.items[3][6].text, "EXPORT   (Spreadsheet)");
  // 9 + 4 + 9 = 22, the width of this menu. It divides the list but is not a plain line, so the
  // table above gives no separators for SETUP.
  EXPECT_EQ(set.items[4][6].text, Repeat(kH, 9) + " TL " + Repeat(kH, 9));
  EXPECT_EQ(set.items[5][4].text, "SAVE CONFIGURATION");
  EXPECT_EQ(set.items[6][1].text, "HX HELP         <F1>");
  EXPECT_EQ(set.items[6][3].text, "RECALL COMMANDS <F3>");
}

TEST(MainMenuSet, BuildsTheHelpEntryFromTheDriveShortName) {
  test::TestBench bench;
  bench.program.branding.DriveShort = "ABCD";
  // The name is followed by fewer blanks as it gets longer: two letters leave nine before <F1> and
  // four leave seven, so the entry stays 20 wide.
  EXPECT_EQ(MainMenuSet(bench.program).items[6][1].text, "ABCD HELP       <F1>");
}

TEST(MainMenu, DrawsTheBarUnderTheMainScreenWordsAndTheOpenMenu) {
  test::TestBench bench;
  UseColours(bench.program);
  // A background colour used nowhere in the menu marks the cells that the menu must not touch.
  bench.program.screen.FillRect(1, 1, 25, 80, 0x22, ' ');
  bench.Key(27);
  EXPECT_EQ(MainMenu(bench.program, 1), 0);
  EXPECT_EQ(bench.Shown(1, 1, 52),
            "   VARIABLES  CAPTURE  SCOPE  SETUP  OPTIONS  HELP  ");
  // Title 1 selected from column 3 to 13, the rest of the bar reversed.
  for (int c = 3; c <= 13; ++c) EXPECT_EQ(bench.ShownAttr(1, c), kNormal) << c;
  EXPECT_EQ(bench.ShownAttr(1, 2), kReverse);
  EXPECT_EQ(bench.ShownAttr(1, 14), kReverse);
  EXPECT_EQ(bench.ShownAttr(1, 80), kReverse);
  // Box rows 2..13, columns 2..25; entries from column 3; shadow in 7.
  EXPECT_EQ(bench.ShownChar(2, 2), 218);
  EXPECT_EQ(bench.ShownChar(2, 25), 191);
  EXPECT_EQ(bench.ShownChar(13, 2), 192);
  EXPECT_EQ(bench.ShownChar(13, 25), 217);
  EXPECT_EQ(bench.Shown(3, 2, 25),
            std::string(1, static_cast<char>(179)) + " EDIT" + Repeat(' ', 17) + static_cast<char>(179));
  EXPECT_EQ(bench.Shown(8, 3, 24), " " + Repeat(kH, 20) + " ");
  for (int c = 3; c <= 24; ++c) EXPECT_EQ(bench.ShownAttr(3, c), kNormal) << c;
  EXPECT_EQ(bench.ShownAttr(3, 2), kReverse);
  EXPECT_EQ(bench.ShownAttr(4, 3), kReverse);
  EXPECT_EQ(bench.ShownAttr(3, 26), 7);
  EXPECT_EQ(bench.ShownAttr(14, 27), 7);
  EXPECT_EQ(bench.ShownAttr(14, 4), 7);
  EXPECT_EQ(bench.ShownAttr(14, 3), 0x22);  // left of the bottom shadow
  EXPECT_EQ(bench.ShownAttr(2, 26), 0x22);  // above the side shadow
  EXPECT_EQ(bench.ShownAttr(15, 10), 0x22);
  EXPECT_FALSE(bench.display.shownCursor.visible);
}

TEST(MainMenu, OpensEachMenuUnderItsTitle) {
  // A title starts two columns after the end of the one before: 4 + 9 + 2 = 15, then 15 + 7 + 2 =
  // 24. The box begins two columns left of its title, which puts the entries level with it.
  const std::pair<int, int> columns[] = {{1, 4}, {2, 15}, {3, 24}, {4, 31}, {5, 38}, {6, 47}};
  for (auto [menu, col] : columns) {
    test::TestBench bench;
    UseColours(bench.program);
    bench.Key(27);
    MainMenu(bench.program, menu);
    EXPECT_EQ(bench.ShownChar(2, col - 2), 218) << "menu " << menu;
    EXPECT_EQ(bench.ShownAttr(1, col - 1), kNormal) << "menu " << menu;
    EXPECT_EQ(bench.ShownAttr(3, col - 1), kNormal) << "menu " << menu;
  }
}

// The highlight does not skip separators: five Downs from entry 1 stop on entry 6, and Enter
// returns its code 15. A caller therefore has to expect these codes. Left and Right always go to
// entry 1 of the next menu, so D, D, R and Enter give 20 and not 22. Esc gives 0 and Alt-X 99.
TEST(MainMenu, KeysMoveWithWrapAroundAndReturnTheChosenCode) {
  struct Case {
    const char* name;
    int menu;
    std::vector<int> keys;
    int code;
  };
  const int L = -scan::Left, R = -scan::Right, U = -scan::Up, D = -scan::Down;
  const Case cases[] = {
      {"Enter on entry 1", 1, {13}, 10},
      {"separator returns its code", 1, {D, D, D, D, D, 13}, 15},
      {"Up on entry 1 gives the last entry", 1, {U, 13}, 19},
      {"Down on the last entry gives entry 1", 1, {U, D, 13}, 10},
      {"Left on menu 1 opens Help", 1, {L, 13}, 60},
      {"Right on Help opens menu 1", 6, {R, 13}, 10},
      {"changing menu highlights entry 1", 1, {D, D, R, 13}, 20},
      {"Left twice from menu 2", 2, {L, L, D, 13}, 61},
      {"Scope exit", 3, {U, 13}, 300},
      {"Setup TL separator", 4, {D, D, D, D, D, 13}, 45},
      {"Options wraps upwards", 5, {U, U, 13}, 52},
      {"Esc", 4, {D, 27}, 0},
      {"Alt-X", 2, {D, -scan::AltX}, 99},
      {"other keys ignored", 1, {'q', -scan::F1, 9, -scan::Home, D, 13}, 11},
  };
  for (const Case& c : cases) {
    test::TestBench bench;
    for (int k : c.keys) bench.Key(k);
    EXPECT_EQ(MainMenu(bench.program, c.menu), c.code) << c.name;
    EXPECT_EQ(bench.keyboard.Remaining(), 0u) << c.name;
  }
}

// The last script goes left six times and so passes through all six menus, drawing and removing
// every box before Esc. Any cell not put back on the way would show up against the pattern.
TEST(MainMenu, LeavesTheScreenAndCursorExactlyAsFound) {
  const std::vector<int> scripts[] = {
      {13}, {27}, {-scan::AltX},
      {-scan::Right, -scan::Down, -scan::Right, -scan::Right, -scan::Up, -scan::Left, 13},
      {-scan::Left, -scan::Left, -scan::Left, -scan::Left, -scan::Left, -scan::Left, 27},
  };
  for (const auto& keys : scripts) {
    test::TestBench bench;
    UseColours(bench.program);
    test::FillWithPattern(bench.program, 7, 11, true);
    const CellGrid before = bench.program.screen.Cells();
    // Holds the visibility as well as the position; the menu hides the cursor while it is open.
    const CursorState cursor = bench.program.screen.Cursor();
    for (int k : keys) bench.Key(k);
    MainMenu(bench.program, 3);
    EXPECT_TRUE(bench.program.screen.Cells() == before) << keys.size() << " keys\n" << bench.ScreenText();
    EXPECT_TRUE(bench.program.screen.Cursor() == cursor) << keys.size() << " keys";
  }
}

TEST(MainMenu, ChangingMenuRemovesThePreviousBoxAndUnselectsItsTitle) {
  test::TestBench bench;
  UseColours(bench.program);
  test::FillWithPattern(bench.program, 7, 11, true);
  const CellGrid before = bench.program.screen.Cells();
  bench.Keys({-scan::Right, 13});
  MainMenu(bench.program, 1);
  // The frame shown before Enter: menu 2 open, menu 1's box gone.
  EXPECT_EQ(bench.ShownChar(2, 2), before[80 + 1].ch);
  EXPECT_EQ(bench.ShownAttr(5, 3), before[4 * 80 + 2].attr);
  EXPECT_EQ(bench.ShownAttr(1, 5), kReverse);
  EXPECT_EQ(bench.ShownAttr(1, 16), kNormal);
  EXPECT_EQ(bench.ShownChar(2, 13), 218);
}

// The two numbers lie just outside the valid 1 to 6. Both calls must return before drawing or
// reading a key.
TEST(MainMenu, AMenuThatDoesNotExistReturnsNothing) {
  test::TestBench bench;
  const CellGrid before = bench.program.screen.Cells();
  EXPECT_EQ(MainMenu(bench.program, 7), 0);  // no key scripted: must not wait
  EXPECT_EQ(MainMenu(bench.program, 0), 0);
  EXPECT_TRUE(bench.program.screen.Cells() == before);
}

TEST(PullDownMenu, ComputesTitleColumnsAndReportsTheLastMenuAndEntry) {
  test::TestBench bench;
  std::vector<std::string> titles = {"", "FILE", "EDIT", "GOTO"};
  std::vector<std::vector<MenuItem>> items = {
      {},
      {{}, {"SAVE", "A"}, {"EXIT", "B"}},
      {{}, {"COPY", "C"}, {"CUT ", "D"}, {"PAST", "E"}},
      {{}, {"FIND", "F"}},
  };
  // The fields are entry count, title length, entry width and title column. The column is given as
  // 0 because PullDownMenu works it out and writes it back.
  std::vector<MenuLayout> layout = {{}, {2, 4, 4, 0}, {3, 4, 4, 0}, {1, 4, 4, 0}};
  int menu = 1, entry = 2;
  std::string code = "stale";
  // Down wraps from entry 2 to 1, Right opens menu 2 on entry 1, and Up wraps to entry 3, whose
  // code is "E".
  bench.Keys({-scan::Down, -scan::Right, -scan::Up, 13});
  PullDownMenu(bench.program, titles, items, layout, 3, menu, entry, code);
  EXPECT_EQ(code, "E");
  EXPECT_EQ(menu, 2);
  EXPECT_EQ(entry, 3);
  EXPECT_EQ(layout[1].column, 4);
  EXPECT_EQ(layout[2].column, 10);
  EXPECT_EQ(layout[3].column, 16);

  // menu and entry still hold 2 and 3 from the first call, so this one opens there. Two Lefts go
  // to menu 1 and round to 3. Esc empties the code but still reports where the highlight was.
  bench.Keys({-scan::Left, -scan::Left, 27});
  PullDownMenu(bench.program, titles, items, layout, 3, menu, entry, code);
  EXPECT_EQ(code, "");
  EXPECT_EQ(menu, 3);
  EXPECT_EQ(entry, 1);
}

// The width is the longest text, 20 characters, plus a blank on either side. The "*" ends the
// list, and texts, help and hotKeys are parallel: the same index in all three belongs to one line.
class ChoiceMenuTest : public ::testing::Test {
 protected:
  // The start-up menu: width 22, box rows 16..23, columns 28..51.
  std::vector<std::string> texts = {"",
                                    "START COMMUNICATIONS",
                                    "START COM1 @ 9600",
                                    "START COM2 @ 9600",
                                    "HX OFFLINE",
                                    "INTRO HELP",
                                    "QUIT",
                                    "*"};
  std::vector<std::string> help = {
      "",
      "SELECT THIS TO COMMUNICATE WITH THE COM PORT AND BAUD RATE LAST SAVED",
      "SELECT THIS TO START COMMUNICATIONS WITH COM1: AT 9600 BAUD",
      "SELECT THIS TO START COMMUNICATIONS WITH COM2: AT 9600 BAUD",
      "SELECT THIS TO RUN KELVADROME WITHOUT COMMUNICATIONS",
      "SELECT THIS TO VIEW THE INTRO HELP FILE",
      "",
      ""};
  std::vector<std::string> hotKeys = {"", "1", "2", "3", "4", "5", "6", ""};
  test::TestBench bench;
  int index = 1;
  int line = 0;
  void Run(int top = 16) {
    ChoiceMenu(bench.program, texts, help, hotKeys, index, line, top, kNormal, kReverse);
  }
};

// index and line agree here because every line is an entry. Alt-X moves to the last entry and
// reports line -1, which lets a caller tell it from choosing QUIT with Enter. Esc is ignored, so
// this menu cannot be left without a choice.
TEST_F(ChoiceMenuTest, KeysHotKeysAndAltXChoose) {
  struct Case {
    const char* name;
    std::vector<int> keys;
    int index, line;
  };
  const int U = -scan::Up, D = -scan::Down;
  const Case cases[] = {
      {"Enter", {13}, 1, 1},
      {"hot key", {'3'}, 3, 3},
      {"hot key 6", {'6'}, 6, 6},
      {"Down Down", {D, D, 13}, 3, 3},
      {"Up wraps to the last", {U, 13}, 6, 6},
      {"Down wraps to the first", {U, D, 13}, 1, 1},
      {"End", {-scan::End, 13}, 6, 6},
      {"PgDn", {-scan::PgDn, 13}, 6, 6},
      {"Home", {-scan::End, -scan::Home, 13}, 1, 1},
      {"PgUp", {D, D, -scan::PgUp, 13}, 1, 1},
      {"Alt-X takes the last entry", {D, -scan::AltX}, 6, -1},
      {"keys without an entry are ignored", {'7', 'x', '[', -scan::F1, 27, D, 13}, 2, 2},
  };
  for (const Case& c : cases) {
    test::TestBench b;
    for (int k : c.keys) b.Key(k);
    int i = 1, l = 0;
    ChoiceMenu(b.program, texts, help, hotKeys, i, l, 16, kNormal, kReverse);
    EXPECT_EQ(i, c.index) << c.name;
    EXPECT_EQ(l, c.line) << c.name;
    EXPECT_EQ(b.keyboard.Remaining(), 0u) << c.name;
  }
}

TEST_F(ChoiceMenuTest, DrawsTheBoxEntriesHotKeysAndHelpLine) {
  bench.Keys({13});
  Run();
  EXPECT_EQ(bench.Char(16, 28), 201);
  EXPECT_EQ(bench.Char(23, 51), 188);
  EXPECT_EQ(bench.Row(17, 29, 50), " START COMMUNICATIONS ");
  EXPECT_EQ(bench.Row(22, 29, 50), "         QUIT         ");
  // The hot key stands outside the box, in the first shadow column next to its entry.
  EXPECT_EQ(bench.Row(17, 52, 52), "1");
  EXPECT_EQ(bench.Attr(17, 52), 7);
  EXPECT_EQ(bench.Attr(24, 53), 7);   // shadow
  EXPECT_EQ(bench.Attr(17, 29), kReverse);  // highlight
  EXPECT_EQ(bench.Attr(17, 50), kReverse);
  EXPECT_EQ(bench.Attr(18, 29), kNormal);
  // The help line of the highlighted entry, centred on row 25.
  EXPECT_EQ(bench.Row(25), Repeat(' ', 5) + help[1] + Repeat(' ', 6));
  EXPECT_EQ(bench.Attr(25, 1), 112);
  EXPECT_EQ(bench.Attr(25, 80), 112);
  EXPECT_FALSE(bench.program.mouseState.MouseVisible);
}

TEST_F(ChoiceMenuTest, ShowsTheHelpLineOfTheEntryBeingHighlighted) {
  bench.Keys({-scan::Down, -scan::Down, 13});
  Run();
  // 59 characters leave 21 blanks, ten of them on the left, so the text starts at column 11. No
  // rest of the longer first help line is looked for here.
  EXPECT_EQ(bench.Row(25, 11, 69), help[3]);
}

TEST_F(ChoiceMenuTest, AClickOnAnEntryRowInsideTheBoxChoosesIt) {
  struct Case {
    std::vector<std::pair<int, int>> clicks;
    int index;
  };
  const Case cases[] = {
      {{{19, 29}}, 3},
      {{{22, 50}}, 6},
      {{{19, 28}, {19, 51}, {16, 40}, {23, 40}, {10, 40}, {18, 40}}, 2},  // borders and outside ignored
  };
  for (const Case& c : cases) {
    test::TestBench b;
    b.ClickWhenWaiting(c.clicks);
    int i = 1, l = 0;
    ChoiceMenu(b.program, texts, help, hotKeys, i, l, 16, kNormal, kReverse);
    EXPECT_EQ(i, c.index) << "first click " << c.clicks[0].first << "," << c.clicks[0].second;
    EXPECT_EQ(l, c.index);
  }
}

TEST_F(ChoiceMenuTest, DrawsSeparatorsAndCentresVerticallyWithTopRowZero) {
  const char dbl = static_cast<char>(205);
  texts = {std::string(1, dbl) + " MENU", "ONE", std::string(1, kH), std::string(1, dbl) + "MID", "TWO", "*"};
  help = {};
  // Hot keys are looked up by line number, so "B" stands at index 4 next to "TWO" and not at index
  // 2.
  hotKeys = {"", "A", "", "", "B", ""};
  bench.Keys({-scan::Down, 13});
  Run(0);
  // count 4: top (24 - 4) / 2 = 10; width 6 + 2 = 8: columns 35..44.
  EXPECT_EQ(index, 2);
  EXPECT_EQ(line, 4);
  EXPECT_EQ(bench.Row(10, 35, 44), static_cast<char>(204) + Repeat(dbl, 1) + " MENU" + Repeat(dbl, 2) + static_cast<char>(185));
  EXPECT_EQ(bench.Row(12, 35, 44), static_cast<char>(199) + Repeat(kH, 8) + static_cast<char>(182));
  EXPECT_EQ(bench.Row(13, 35, 44), static_cast<char>(204) + Repeat(dbl, 2) + "MID" + Repeat(dbl, 3) + static_cast<char>(185));
  EXPECT_EQ(bench.Row(14, 39, 41), "TWO");
  EXPECT_EQ(bench.Char(15, 35), 200);
  EXPECT_EQ(bench.Row(14, 45, 45), "B");

  test::TestBench hot;
  hot.Type("b");  // hot keys are matched upper-cased
  int i = 1, l = 0;
  ChoiceMenu(hot.program, texts, help, hotKeys, i, l, 0, kNormal, kReverse);
  EXPECT_EQ(i, 2);
  EXPECT_EQ(l, 4);
}

}  // namespace
}  // namespace klvd
