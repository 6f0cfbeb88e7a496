/*
 * Drives the menu code with scripted keys and clicks on a test bench, then checks the returned
 * choice and the characters and attributes left on the screen. MakeMenuSet turns nested lists into
 * the titles, items and layout that a pull-down menu uses, while ChoiceMenu runs a single box from
 * parallel lists of texts, help lines and hot keys. Input has to be queued before the menu call,
 * which returns once a choice or a cancel is read. Lists count from 1, with slot 0 left for a
 * title or blank.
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
// The cast is needed because 196 does not fit a signed char; the byte value stays the same.
const char kH = static_cast<char>(196);

std::string Repeat(char ch, int n) { return std::string(static_cast<std::size_t>(n), ch); }

TEST(MakeMenuSet, MeasuresTitlesAndEntriesAndDrawsSeparatorsAcrossTheWidestEntry) {
  const MenuSet set = MakeMenuSet({
      {"FILE", {{"OPEN", "1"}, {"", "2"}, {"SAVE AS...", "3"}}},
      {"HELPFUL", {{"ABOUT", "4"}}},
      {"EMPTY", {}},
  });
  ASSERT_EQ(set.titles.size(), 4u);
  ASSERT_EQ(set.layout.size(), 4u);
  struct Expected {
    int count, titleLength, width;
  };
  // Fields are count, title length and width. Width follows the longest entry, not the title:
  // "SAVE AS..." gives 10, and HELPFUL, 7 long, still has width 5 from "ABOUT".
  const Expected expected[] = {{0, 0, 0}, {3, 4, 10}, {1, 7, 5}, {0, 5, 0}};
  for (int m = 1; m <= 3; ++m) {
    EXPECT_EQ(set.layout[m].count, expected[m].count) << m;
    EXPECT_EQ(set.layout[m].titleLength, expected[m].titleLength) << m;
    EXPECT_EQ(set.layout[m].width, expected[m].width) << m;
    EXPECT_EQ(set.items[m].size(), static_cast<std::size_t>(expected[m].count) + 1) << m;
  }
  EXPECT_EQ(set.titles[2], "HELPFUL");
  EXPECT_EQ(set.items[1][1].text, "OPEN");  // entries are shown as written
  // An entry with empty text becomes a line as wide as the menu, yet keeps its place in the count
  // and its code.
  EXPECT_EQ(set.items[1][2].text, Repeat(kH, 10));
  EXPECT_EQ(set.items[1][2].code, "2");
  EXPECT_EQ(set.items[2][1].code, "4");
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
  std::vector<MenuLayout> layout = {{}, {2, 4, 4, 0}, {3, 4, 4, 0}, {1, 4, 4, 0}};
  int menu = 1, entry = 2;
  std::string code = "stale";
  // Negative values are extended keys, 13 is Enter. The path starts at EXIT, moves Right into
  // EDIT, and Up wraps from its first entry to the third, "PAST", whose code is "E".
  bench.Keys({-scan::Down, -scan::Right, -scan::Up, 13});
  PullDownMenu(bench.program, titles, items, layout, 3, menu, entry, code);
  EXPECT_EQ(code, "E");
  EXPECT_EQ(menu, 2);
  EXPECT_EQ(entry, 3);
  // Columns are filled in by the call: each title starts 6 after the one before, its length of 4
  // plus a gap of 2.
  EXPECT_EQ(layout[1].column, 4);
  EXPECT_EQ(layout[2].column, 10);
  EXPECT_EQ(layout[3].column, 16);

  // Menu and entry carry over from the first call, so Left goes from menu 2 to 1 and then wraps to
  // 3. Escape clears the code but still reports the position.
  bench.Keys({-scan::Left, -scan::Left, 27});
  PullDownMenu(bench.program, titles, items, layout, 3, menu, entry, code);
  EXPECT_EQ(code, "");
  EXPECT_EQ(menu, 3);
  EXPECT_EQ(entry, 1);
}

// Holds the start-up menu as lists matched by index; the "*" ends the entries, leaving six. The
// longest text has 20 characters, which with a blank on either side gives the width of 22.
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

TEST_F(ChoiceMenuTest, KeysHotKeysAndAltXChoose) {
  struct Case {
    const char* name;
    std::vector<int> keys;
    int index, line;
  };
  const int U = -scan::Up, D = -scan::Down;
  // A hot key chooses at once, without Enter. Alt-X reports the last entry but sets line to -1, so
  // a caller can tell it from picking QUIT. Escape (27) is ignored here, unlike in the pull-down
  // menu.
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
    // An empty queue proves that the menu did not return before reading the last key.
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
  // The hot key stands just outside the right border, which is column 51.
  EXPECT_EQ(bench.Row(17, 52, 52), "1");
  EXPECT_EQ(bench.Attr(17, 52), 7);
  EXPECT_EQ(bench.Attr(24, 53), 7);   // shadow
  EXPECT_EQ(bench.Attr(17, 29), kReverse);  // highlight
  EXPECT_EQ(bench.Attr(17, 50), kReverse);
  EXPECT_EQ(bench.Attr(18, 29), kNormal);
  // The help line of the highlighted entry, centred on row 25.
  EXPECT_EQ(bench.Row(25), Repeat(' ', 5) + help[1] + Repeat(' ', 6));
  // The text is 69 long, leaving 5 blanks before and 6 after; the attribute covers those blanks
  // too.
  EXPECT_EQ(bench.Attr(25, 1), 112);
  EXPECT_EQ(bench.Attr(25, 80), 112);
  EXPECT_FALSE(bench.program.mouseState.MouseVisible);
}

TEST_F(ChoiceMenuTest, ShowsTheHelpLineOfTheEntryBeingHighlighted) {
  bench.Keys({-scan::Down, -scan::Down, 13});
  Run();
  EXPECT_EQ(bench.Row(25, 11, 69), help[3]);
}

TEST_F(ChoiceMenuTest, AClickOnAnEntryRowInsideTheBoxChoosesIt) {
  struct Case {
    std::vector<std::pair<int, int>> clicks;
    int index;
  };
  // Clicks are row, then column. The box starts at row 16, so row 19 is entry 3; only columns 29
  // to 50 count as inside. In the last case five clicks are passed over before row 18 chooses
  // entry 2.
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
  // A lone line character makes a plain separator, and a leading double line makes a captioned
  // one.
  texts = {std::string(1, dbl) + " MENU", "ONE", std::string(1, kH), std::string(1, dbl) + "MID", "TWO", "*"};
  help = {};
  hotKeys = {"", "A", "", "", "B", ""};
  bench.Keys({-scan::Down, 13});
  Run(0);
  // count 4: top (24 - 4) / 2 = 10; width 6 + 2 = 8: columns 35..44.
  EXPECT_EQ(index, 2);
  EXPECT_EQ(line, 4);
  EXPECT_EQ(bench.Row(10, 35, 44), static_cast<char>(204) + Repeat(dbl, 1) + " MENU" + Repeat(dbl, 2) + static_cast<char>(185));
  EXPECT_EQ(bench.Row(12, 35, 44), static_cast<char>(199) + Repeat(kH, 8) + static_cast<char>(182));
  EXPECT_EQ(bench.Row(13, 35, 44), static_cast<char>(204) + Repeat(dbl, 2) + "MID" + Repeat(dbl, 3) + static_cast<char>(185));
  // Five spare columns put three blanks before TWO and two after, the reverse of the split around
  // "MID".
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
