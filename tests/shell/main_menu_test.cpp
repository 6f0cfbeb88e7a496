/*
 * Checks the pull-down menus at three levels: the table of entries and their commands, the padded
 * texts and sizes laid out from it, and the running menu with its keys and drawing. The running
 * menu takes a starting menu, reads scripted keys until one ends it, and returns an action without
 * running it. It puts the screen back before returning, so tests of its look read the last frame
 * shown, while tests of the restoring read the screen cells.
 */
#include "shell/main_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "kit/test_platform.h"
#include "screen/keys.h"

namespace klvd {
namespace {

constexpr int kNormal = 0x1F;
constexpr int kReverse = 0x70;
// A separator line of `n` cells.
std::string Line(int n) { return std::string(static_cast<std::size_t>(n), static_cast<char>(196)); }

// Needed where a test compares attributes; tests that check only the returned action leave the
// colours alone.
void UseColours(Program& program) {
  program.colors.NormalAttr = kNormal;
  program.colors.ReverseAttr = kReverse;
}

BarMenu Menu(int number) { return static_cast<BarMenu>(number); }

// The menu's answer for an entry's code; 0 for nothing chosen.
MainAction Chosen(int code) { return code == 0 ? MainAction::Nothing() : MainAction::Run(code); }

// Titles, layouts and entries are counted from 1, so six menus give seven titles and a menu of 10
// entries gives 11 items, with slot 0 unused.
TEST(MainMenuSet, HoldsTheSixMenusWithTheirCodesAndPaddedEntries) {
  struct Expected {
    std::string title;
    int count, titleLength, width;
    std::vector<std::string> codes;
    std::vector<int> separators;
  };
  // Menu 4 lists no separators although it has one: its line carries the word TL, so it is
  // compared separately further down.
  const Expected expected[] = {
      {"VARIABLES",
       10,
       9,
       20,
       {"10", "11", "12", "13", "14", "15", "16", "17", "18", "19"},
       {6, 9}},
      {"CAPTURE", 10, 7, 16, {"20", "21", "22", "23", "24", "25", "26", "27", "28", "29"}, {6, 9}},
      {"SCOPE",
       11,
       5,
       22,
       {"30", "31", "32", "33", "34", "35", "36", "37", "38", "39", "300"},
       {7, 10}},
      {"SETUP", 10, 5, 22, {"40", "41", "42", "43", "44", "45", "46", "47", "48", "49"}, {}},
      {"OPTIONS", 4, 7, 18, {"50", "51", "52", "53"}, {}},
      {"HELP", 4, 4, 20, {"60", "61", "62", "63"}, {}},
  };
  test::TestBench bench;
  MenuSet set = MainMenuSet(bench.program.branding);
  ASSERT_EQ(set.titles.size(), 7u);
  for (int m = 1; m <= 6; ++m) {
    const Expected& e = expected[m - 1];
    EXPECT_EQ(set.titles[m], e.title);
    EXPECT_EQ(set.layout[m].count, e.count) << e.title;
    EXPECT_EQ(set.layout[m].titleLength, e.titleLength) << e.title;
    EXPECT_EQ(set.layout[m].width, e.width) << e.title;
    // Stops the test here on a wrong size, because the loop below indexes up to the expected
    // count.
    ASSERT_EQ(set.items[m].size(), e.codes.size() + 1) << e.title;
    for (int i = 1; i <= e.count; ++i) {
      EXPECT_EQ(set.items[m][i].code, e.codes[i - 1]) << e.title << " entry " << i;
      EXPECT_EQ(static_cast<int>(set.items[m][i].text.size()), e.width)
          << e.title << " entry " << i;
    }
    for (int s : e.separators) EXPECT_EQ(set.items[m][s].text, Line(e.width)) << e.title;
  }
  // Texts are padded on the right to the menu's width: 17 characters and three spaces make 20.
  EXPECT_EQ(set.items[1][4].text, "RECEIVE (From HX)   ");
  EXPECT_EQ(set.items[3][6].text, "EXPORT   (Spreadsheet)");
  EXPECT_EQ(set.items[4][6].text, Line(9) + " TL " + Line(9));
  EXPECT_EQ(set.items[5][4].text, "SAVE CONFIGURATION");
  EXPECT_EQ(set.items[6][1].text, "HX HELP         <F1>");
  EXPECT_EQ(set.items[6][3].text, "RECALL COMMANDS <F3>");
}

// Each entry's code finds that entry's own command, so no entry is hidden
// behind another with the same code; Alt-X's command sits outside the menus.
TEST(MainMenuTable, EveryCodeFindsItsOwnEntryAndAltXLeaves) {
  std::vector<int> codes;
  for (const MainMenuColumn& menu : MainMenuTable("HX")) {
    for (const MainMenuEntry& entry : menu.entries) {
      const Command* found = FindCommand(entry.command.code);
      ASSERT_NE(found, nullptr) << entry.text;
      // A separator has no function to run, so both sides may be null here; the check on the next
      // field still tells such entries apart by the menu they open.
      EXPECT_EQ(found->run, entry.command.run) << entry.command.code;
      EXPECT_EQ(found->then, entry.command.then) << entry.command.code;
      // The code is compared with the earlier ones before it is added, so it never meets itself.
      for (int seen : codes) EXPECT_NE(seen, entry.command.code) << entry.text;
      codes.push_back(entry.command.code);
      // An entry that runs nothing must at least open its menu again.
      if (entry.command.run == nullptr) {
        EXPECT_NE(entry.command.then, BarMenu::None) << entry.text;
      }
    }
  }
  const Command* altX = FindCommand(99);
  ASSERT_NE(altX, nullptr);
  EXPECT_EQ(altX->run, FindCommand(19)->run);  // the same confirmation as EXIT
  // The code just past the last Help entry, 63, must find nothing.
  EXPECT_EQ(FindCommand(64), nullptr);
}

TEST(MainMenuSet, BuildsTheHelpEntryFromTheDriveShortName) {
  test::TestBench bench;
  bench.program.branding.DriveShort = "ABCD";
  // The gap shrinks as the name grows, so the key stays at the right edge: nine spaces after "HX
  // HELP", seven after "ABCD HELP", 20 characters either way.
  EXPECT_EQ(MainMenuSet(bench.program.branding).items[6][1].text, "ABCD HELP       <F1>");
}

TEST(MainMenu, DrawsTheBarUnderTheMainScreenWordsAndTheOpenMenu) {
  test::TestBench bench;
  UseColours(bench.program);
  // A fill attribute that the menu does not use makes it visible which cells were left untouched.
  bench.program.screen.FillRect(1, 1, 25, 80, 0x22, ' ');
  // The menu waits for a key, and Esc ends it after the frame examined below has been shown.
  bench.Key(27);
  EXPECT_EQ(MainMenu(bench.program, Menu(1)), MainAction::Nothing());
  EXPECT_EQ(bench.Shown(1, 1, 52), "   VARIABLES  CAPTURE  SCOPE  SETUP  OPTIONS  HELP  ");
  // Title 1 selected from column 3 to 13, the rest of the bar reversed.
  for (int c = 3; c <= 13; ++c) EXPECT_EQ(bench.ShownAttr(1, c), kNormal) << c;
  // The highlight reaches one cell beyond each side of the title, which fills columns 4 to 12, so
  // columns 2 and 14 are the first outside it.
  EXPECT_EQ(bench.ShownAttr(1, 2), kReverse);
  EXPECT_EQ(bench.ShownAttr(1, 14), kReverse);
  EXPECT_EQ(bench.ShownAttr(1, 80), kReverse);
  // Box rows 2..13, columns 2..25; entries from column 3; shadow in 7.
  EXPECT_EQ(bench.ShownChar(2, 2), 218);
  // The codes 218, 191, 192 and 217 are the single-line corners of the PC character set. Ten
  // entries fill rows 3 to 12, and 20 characters with a space on each side fill columns 3 to 24,
  // which puts the border one cell further out.
  EXPECT_EQ(bench.ShownChar(2, 25), 191);
  EXPECT_EQ(bench.ShownChar(13, 2), 192);
  EXPECT_EQ(bench.ShownChar(13, 25), 217);
  EXPECT_EQ(bench.Shown(3, 2, 25), std::string(1, static_cast<char>(179)) + " EDIT" +
                                       std::string(17, ' ') + static_cast<char>(179));
  // Entry n stands on row n + 2, so row 8 is entry 6, the first separator.
  EXPECT_EQ(bench.Shown(8, 3, 24), " " + Line(20) + " ");
  for (int c = 3; c <= 24; ++c) EXPECT_EQ(bench.ShownAttr(3, c), kNormal) << c;
  EXPECT_EQ(bench.ShownAttr(3, 2), kReverse);
  EXPECT_EQ(bench.ShownAttr(4, 3), kReverse);
  // The shadow lies one row down and two columns right of the box: columns 26 and 27 at the side,
  // and row 14 from column 4 at the bottom.
  EXPECT_EQ(bench.ShownAttr(3, 26), 7);
  EXPECT_EQ(bench.ShownAttr(14, 27), 7);
  EXPECT_EQ(bench.ShownAttr(14, 4), 7);
  EXPECT_EQ(bench.ShownAttr(14, 3), 0x22);  // left of the bottom shadow
  EXPECT_EQ(bench.ShownAttr(2, 26), 0x22);  // above the side shadow
  EXPECT_EQ(bench.ShownAttr(15, 10), 0x22);
  EXPECT_FALSE(bench.display.shownCursor.visible);
}

TEST(MainMenu, OpensEachMenuUnderItsTitle) {
  // Each pair is a menu and the column where its title starts. The next start is the title's
  // length plus two further on: 4 + 9 + 2 = 15 for menu 2.
  const std::pair<int, int> columns[] = {{1, 4}, {2, 15}, {3, 24}, {4, 31}, {5, 38}, {6, 47}};
  for (auto [menu, col] : columns) {
    test::TestBench bench;
    UseColours(bench.program);
    bench.Key(27);
    MainMenu(bench.program, Menu(menu));
    // The box's left border stands two columns before the title, and the highlights of the title
    // and of the first entry both start one column before it.
    EXPECT_EQ(bench.ShownChar(2, col - 2), 218) << "menu " << menu;
    EXPECT_EQ(bench.ShownAttr(1, col - 1), kNormal) << "menu " << menu;
    EXPECT_EQ(bench.ShownAttr(3, col - 1), kNormal) << "menu " << menu;
  }
}

TEST(MainMenu, KeysMoveWithWrapAroundAndReturnTheChosenCode) {
  struct Case {
    const char* name;
    int menu;
    std::vector<int> keys;
    int code;
  };
  const int L = -scan::Left, R = -scan::Right, U = -scan::Up, D = -scan::Down;
  // Moves wrap in both directions. In Options, with four entries, Up twice goes from 1 to 4 to 3,
  // which is code 52. From menu 2, Left twice goes to 1 and then 6, and Down selects its second
  // entry, code 61.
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
    EXPECT_EQ(MainMenu(bench.program, Menu(c.menu)), Chosen(c.code)) << c.name;
    // No key may be left over: the menu has to end on the last key of the script, not earlier.
    EXPECT_EQ(bench.keyboard.Remaining(), 0u) << c.name;
  }
}

TEST(MainMenu, LeavesTheScreenAndCursorExactlyAsFound) {
  // The scripts cover each way out, by Enter, Esc and Alt-X, and then several menu changes. The
  // last one goes left six times from menu 3, a full circle through all six menus.
  const std::vector<int> scripts[] = {
      {13},
      {27},
      {-scan::AltX},
      {-scan::Right, -scan::Down, -scan::Right, -scan::Right, -scan::Up, -scan::Left, 13},
      {-scan::Left, -scan::Left, -scan::Left, -scan::Left, -scan::Left, -scan::Left, 27},
  };
  for (const auto& keys : scripts) {
    test::TestBench bench;
    UseColours(bench.program);
    // On a varied background, a cell that is not restored or is restored from the wrong place
    // shows up, which a blank screen could hide.
    test::FillWithPattern(bench.program, 7, 11, true);
    const CellGrid before = bench.program.screen.Cells();
    // The menu hides the cursor while it is open, so the cursor's state has to be compared as well
    // as the cells.
    const CursorState cursor = bench.program.screen.Cursor();
    for (int k : keys) bench.Key(k);
    MainMenu(bench.program, Menu(3));
    EXPECT_TRUE(bench.program.screen.Cells() == before) << keys.size() << " keys\n"
                                                        << bench.ScreenText();
    EXPECT_TRUE(bench.program.screen.Cursor() == cursor) << keys.size() << " keys";
  }
}

TEST(MainMenu, ChangingMenuRemovesThePreviousBoxAndUnselectsItsTitle) {
  test::TestBench bench;
  UseColours(bench.program);
  test::FillWithPattern(bench.program, 7, 11, true);
  const CellGrid before = bench.program.screen.Cells();
  bench.Keys({-scan::Right, 13});
  MainMenu(bench.program, Menu(1));
  // The frame shown before Enter: menu 2 open, menu 1's box gone.
  EXPECT_EQ(bench.ShownChar(2, 2), before[80 + 1].ch);
  // Cells are stored row by row from index 0, so row 5, column 3 is 4 * 80 + 2. This spot lay
  // inside menu 1's box and must show the background again.
  EXPECT_EQ(bench.ShownAttr(5, 3), before[4 * 80 + 2].attr);
  EXPECT_EQ(bench.ShownAttr(1, 5), kReverse);
  EXPECT_EQ(bench.ShownAttr(1, 16), kNormal);
  EXPECT_EQ(bench.ShownChar(2, 13), 218);
}

TEST(MainMenu, AMenuThatDoesNotExistReturnsNothing) {
  test::TestBench bench;
  const CellGrid before = bench.program.screen.Cells();
  // Numbers outside 1 to 6 must return before any drawing or key reading.
  EXPECT_EQ(MainMenu(bench.program, Menu(7)),
            MainAction::Nothing());  // no key scripted: must not wait
  EXPECT_EQ(MainMenu(bench.program, Menu(0)), MainAction::Nothing());
  EXPECT_TRUE(bench.program.screen.Cells() == before);
}

}  // namespace
}  // namespace klvd
