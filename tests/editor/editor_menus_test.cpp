/*
 * Checks that choosing an entry in the editor's menu bar does no work itself but puts the matching
 * keys into the program's key buffer. A helper scripts arrow keys and Enter, runs EditorMenu and
 * reads that buffer back. Other tests cover the layout built by EditorMenuSet, and the last one
 * runs the whole editor, where the queued keys take effect as commands.
 */
#include "editor/editor_menus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/editor_buffer.h"
#include "editor/editor_view.h"
#include "kit/test_platform.h"
#include "screen/keys.h"

namespace klvd {
namespace {

constexpr int kEsc = 27;
constexpr int kEnter = 13;
constexpr int Ctrl(char letter) { return letter - 64; }

class EditorMenus : public ::testing::Test {
 protected:
  EditorMenus() {
    ColorSet& colors = p.colors;
    colors.NormalAttr = MakeAttr(7, 1);
    colors.ReverseAttr = MakeAttr(1, 7);
  }
  // Chooses entry `entry` of menu `menu` with the arrow keys and Enter and
  // returns what the menu queued.
  std::vector<int> Choose(int menu, int entry) {
    // Keys queued by an earlier choice would otherwise be returned together with the new ones.
    p.keyBuffer.keys.clear();
    // The menu opens on menu 1, entry 1, so one step less than the number is needed: menu 3, entry
    // 2 takes two Rights, one Down and Enter.
    for (int i = 1; i < menu; ++i) bench.Key(-scan::Right);
    for (int i = 1; i < entry; ++i) bench.Key(-scan::Down);
    bench.Key(kEnter);
    EditorMenu(p, view);
    return {p.keyBuffer.keys.begin(), p.keyBuffer.keys.end()};
  }
  // The line count is taken directly from the list, so the list needs at least one line for the
  // editor to have one.
  void SetLines(const std::vector<std::string>& lines) {
    ClearEditor(p.editor);
    for (std::size_t i = 0; i < lines.size(); ++i) p.editor.Lines[i] = lines[i];
    p.editor.EditorLineCount = static_cast<int>(lines.size());
  }
  std::vector<std::string> Text() const {
    return {p.editor.Lines.begin(), p.editor.Lines.begin() + p.editor.EditorLineCount};
  }

  test::TestBench bench;
  // Declared after bench, since members are built in this order and the reference binds to an
  // object inside bench.
  Program& p = bench.program;
  EditorView view;
};

TEST_F(EditorMenus, EachEntryQueuesItsKeySequence) {
  struct Case {
    int menu, entry;
    std::vector<int> keys;
  };
  // These two are prefix keys: they open the block and quick menus, and the second key picks the
  // command there. Entries with a single key need no prefix.
  const int K = Ctrl('K'), Q = Ctrl('Q');
  const Case cases[] = {
      {1, 1, {K, Ctrl('S')}},    {1, 2, {K, Ctrl('R')}},
      {1, 3, {Ctrl('P')}},       {1, 4, {kEsc}},
      {2, 1, {K, Ctrl('B')}},    {2, 2, {K, Ctrl('C')}},
      {2, 3, {K, Ctrl('V')}},    {2, 4, {K, Ctrl('P')}},
      {2, 5, {K, Ctrl('W')}},    {3, 1, {Q, Ctrl('F')}},
      {3, 2, {Ctrl('L')}},       {3, 3, {Q, Ctrl('I')}},
      {3, 4, {Q, Ctrl('O')}},    {3, 5, {K, Ctrl('F')}},
      {4, 1, {Ctrl('T')}},       {4, 2, {Q, Ctrl('Y')}},
      {4, 3, {Ctrl('Y')}},       {4, 4, {Ctrl('U')}},
      {4, 5, {Ctrl('N')}},       {4, 6, {K, Ctrl('Y')}},
      {5, 1, {-scan::CtrlPgUp}}, {5, 2, {-scan::CtrlPgDn}},
      {5, 3, {Ctrl('R')}},       {5, 4, {Ctrl('C')}},
      {5, 5, {-scan::Home}},     {5, 6, {-scan::End}},
      {5, 7, {Ctrl('E')}},       {5, 8, {Ctrl('X')}},
      {5, 9, {Ctrl('A')}},       {5, 10, {Ctrl('F')}},
      {5, 11, {Ctrl('S')}},      {5, 12, {Ctrl('D')}},
      {6, 1, {-scan::F1}},       {6, 2, {-scan::F10}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Choose(c.menu, c.entry), c.keys) << "menu " << c.menu << " entry " << c.entry;
  // Had a menu closed early or taken a key too few, scripted keys would be left over.
  EXPECT_EQ(bench.keyboard.Remaining(), 0u);
}

TEST_F(EditorMenus, EscAndAltXQueueNothing) {
  for (int key : {kEsc, -scan::AltX}) {
    // The arrows first move to menu 2, entry 2, which would queue two keys if chosen, so the empty
    // buffer comes from leaving and not from an idle position.
    bench.Keys({-scan::Right, -scan::Down, key});
    EditorMenu(p, view);
    EXPECT_TRUE(p.keyBuffer.keys.empty()) << key;
  }
  // The lookup is called directly here. Empty text, text that is no number and numbers that belong
  // to no entry give an empty list instead of an error.
  for (const char* code : {"", "99", "100", "105", "613", "701", "x"})
    EXPECT_TRUE(EditorMenuKeys(code).empty()) << code;
}

TEST_F(EditorMenus, OpensOnTheFirstMenuAndEntryEachTime) {
  // The first visit ends on another menu and entry. Enter alone in the second visit then queues
  // the keys of menu 1, entry 1, so the position is not remembered.
  bench.Keys({-scan::Right, -scan::Down, kEsc});
  EditorMenu(p, view);
  bench.Key(kEnter);
  EditorMenu(p, view);
  EXPECT_EQ(std::vector<int>(p.keyBuffer.keys.begin(), p.keyBuffer.keys.end()),
            (std::vector<int>{Ctrl('K'), Ctrl('S')}));
}

TEST_F(EditorMenus, TitlesAndEntriesAsShown) {
  // Left from the first menu wraps round to the last one. Esc closes the menu, but Shown still
  // gives what was on display while Esc was awaited.
  bench.Keys({-scan::Left, -scan::Left, kEsc});  // HELP, then CURSOR
  EditorMenu(p, view);
  EXPECT_EQ(bench.Shown(1, 1, 56), "   FILE  EDIT  GOTO  INSERT/DELETE  CURSOR  HELP        ");
  // CURSOR's title is at column 37; its entries are 35 wide, a blank each side.
  EXPECT_EQ(bench.Shown(3, 36, 72), " TOP OF EDITOR             ^<PageUp> ");
  // Entry n stands on row n + 2, so rows 13 and 14 hold entries 11 and 12.
  EXPECT_EQ(bench.Shown(13, 36, 72), " LEFT ONE CHARACTER   ^S or   <Left> ");
  EXPECT_EQ(bench.Shown(14, 36, 72), " RIGHT ONE CHARACTER  ^D or  <Right> ");

  const MenuSet set = EditorMenuSet(p);
  // Menus and entries count from 1; index 0 is a filler, which makes seven titles for six menus.
  ASSERT_EQ(set.titles.size(), 7u);
  const int widths[] = {0, 16, 28, 25, 27, 35, 23};
  const int counts[] = {0, 4, 5, 5, 6, 12, 2};
  for (int m = 1; m <= 6; ++m) {
    EXPECT_EQ(set.layout[m].width, widths[m]) << m;
    EXPECT_EQ(set.layout[m].count, counts[m]) << m;
    EXPECT_EQ(set.layout[m].titleLength, static_cast<int>(set.titles[m].size())) << m;
    // Each text is padded to the full menu width.
    for (int e = 1; e <= counts[m]; ++e)
      EXPECT_EQ(static_cast<int>(set.items[m][e].text.size()), widths[m]) << m << "/" << e;
  }
  // The other entry, "THIS HELP SCREEN  <F10>", sets the width of 23; this one has 21 characters
  // and gets two blanks.
  EXPECT_EQ(set.items[6][1].text, "HX HELP          <F1>  ");

  p.branding.DriveShort = "HALVEX";  // a longer name widens the menu
  // The set is built anew from the current branding. The name is four characters longer, so this
  // entry grows from 21 to 25, becomes the widest, and the other entry now gets the two blanks.
  const MenuSet wide = EditorMenuSet(p);
  EXPECT_EQ(wide.items[6][1].text, "HALVEX HELP          <F1>");
  EXPECT_EQ(wide.layout[6].width, 25);
  EXPECT_EQ(wide.items[6][2].text, "THIS HELP SCREEN  <F10>  ");
}

// Through the editor's loop: the queued keys run as if typed.
TEST_F(EditorMenus, QueuedKeysRunInTheEditor) {
  SetLines({"L1", "L2", "L3", "L4"});
  // The box is gone when the editor returns, so the display has to watch for its text while the
  // keys run.
  bench.display.Watch("** PROGRAM MEMORY USAGE **");
  bench.Keys({-scan::F10, -scan::Right, kEnter});  // EDIT > MARK START OF BLOCK
  // The mark is on L1 and the cursor moves to L2, so the cut takes both lines and leaves L3 and
  // L4.
  bench.Keys({-scan::Down});
  bench.Keys({-scan::F9, -scan::Right, -scan::Down, -scan::Down, kEnter});  // CUT
  // GOTO > SHOW SIZE OF EDITOR: the memory size question, then the box.
  bench.Keys(
      {-scan::F10, -scan::Right, -scan::Right, -scan::Down, -scan::Down, -scan::Down, kEnter});
  bench.Keys({kEnter, kEnter});
  // Up from the first entry wraps to the last, which queues Esc. The script holds no Esc of its
  // own, so RunEditor returns only if that queued key is run.
  bench.Keys({-scan::F10, -scan::Up, kEnter});  // FILE > EXIT leaves the editor
  RunEditor(p, "ACME", "HX");
  EXPECT_EQ(Text(), (std::vector<std::string>{"L3", "L4"}));
  EXPECT_GE(bench.display.TimesShown("** PROGRAM MEMORY USAGE **"), 1);
  EXPECT_EQ(bench.keyboard.Remaining(), 0u);
  EXPECT_TRUE(p.keyBuffer.keys.empty());
}

}  // namespace
}  // namespace klvd
