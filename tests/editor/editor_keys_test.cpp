/*
 * Checks how the editor turns key numbers into commands and what those commands do to the text,
 * the cursor and the view. One table test looks at the mapping alone; the others write lines
 * straight into the editor buffer, place the cursor in a separate view and send keys through
 * Press, which hands both to ApplyEditorKey. Lines count from 0 and columns from 1, so a cursor at
 * length + 1 stands just past the last character. The returned Redraw value is tested along with
 * the text, because a scrolled view needs more than the current line drawn again.
 */
#include "editor/editor_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/test_platform.h"
#include "screen/keys.h"

namespace klvd {
namespace {

// Gives the control code of an uppercase letter: 'C' is 67 in ASCII, so Ctrl('C') is 3. A
// lowercase letter would give a printable code instead, as 'c' (99) becomes 35.
constexpr int Ctrl(char letter) { return letter - 64; }

// Positive keys are character codes and negative ones are scan codes with the sign turned, which
// keeps the two ranges apart even where the numbers agree.
TEST(EditorKeyTable, WordStarAndPcKeysGiveTheSameCommands) {
  struct Case {
    // Some control codes are named keys as well: 8, 9 and 13 equal Ctrl('H'), Ctrl('I') and
    // Ctrl('M'), so those letters can't be given commands of their own.
    int key;
    EditorCommand command;
  };
  const Case cases[] = {
      {27, EditorCommand::Leave},
      {13, EditorCommand::Enter},
      {8, EditorCommand::Backspace},
      {9, EditorCommand::Tab},
      {Ctrl('S'), EditorCommand::CharLeft},
      {-scan::Left, EditorCommand::CharLeft},
      {Ctrl('D'), EditorCommand::CharRight},
      {-scan::Right, EditorCommand::CharRight},
      {Ctrl('A'), EditorCommand::WordLeft},
      {-scan::CtrlLeft, EditorCommand::WordLeft},
      {Ctrl('F'), EditorCommand::WordRight},
      {-scan::CtrlRight, EditorCommand::WordRight},
      {Ctrl('E'), EditorCommand::LineUp},
      {-scan::Up, EditorCommand::LineUp},
      {Ctrl('X'), EditorCommand::LineDown},
      {-scan::Down, EditorCommand::LineDown},
      {Ctrl('R'), EditorCommand::PageUp},
      {-scan::PgUp, EditorCommand::PageUp},
      {Ctrl('C'), EditorCommand::PageDown},
      {-scan::PgDn, EditorCommand::PageDown},
      {-scan::CtrlPgUp, EditorCommand::TopOfEditor},
      {-scan::CtrlPgDn, EditorCommand::EndOfEditor},
      {-scan::Home, EditorCommand::LineStart},
      {-scan::End, EditorCommand::LineEnd},
      {-scan::Ins, EditorCommand::ToggleInsert},
      {Ctrl('G'), EditorCommand::DeleteChar},
      {-scan::Del, EditorCommand::DeleteChar},
      {Ctrl('T'), EditorCommand::DeleteWord},
      {Ctrl('Y'), EditorCommand::DeleteLine},
      {Ctrl('U'), EditorCommand::UndeleteLine},
      {Ctrl('N'), EditorCommand::InsertLine},
      {Ctrl('L'), EditorCommand::RepeatFind},
      {Ctrl('Q'), EditorCommand::QuickMenu},
      {Ctrl('K'), EditorCommand::BlockMenu},
      {Ctrl('P'), EditorCommand::Print},
      {-scan::F1, EditorCommand::Help},
      {-scan::F9, EditorCommand::EditorMenu},
      {-scan::F10, EditorCommand::EditorMenu},
      {' ', EditorCommand::TypeCharacter},
      {'~', EditorCommand::TypeCharacter},
      {'a', EditorCommand::TypeCharacter},
      // Not in the table: ignored.
      {127, EditorCommand::None},
      {31, EditorCommand::None},
      {200, EditorCommand::None},
      {Ctrl('B'), EditorCommand::None},
      {-scan::F2, EditorCommand::None},
      {-scan::CtrlHome, EditorCommand::None},
      {10, EditorCommand::None},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EditorKeyCommand(c.key), c.command) << "key " << c.key;
  }
}

// A buffer of given lines and a view on it; keys go straight to the
// commands, without the screen.
class EditorKeys : public ::testing::Test {
 protected:
  // Replaces the buffer's text but leaves the view alone: cursor, first shown column and insert
  // mode carry over from earlier presses in the same test.
  void SetLines(const std::vector<std::string>& lines) {
    EditorBuffer& e = bench.program.editor;
    ClearEditor(e);
    for (std::size_t i = 0; i < lines.size(); ++i) e.Lines[i] = lines[i];
    // An empty list still counts as one line, since an editor without text holds a single empty
    // line.
    e.EditorLineCount = lines.empty() ? 1 : static_cast<int>(lines.size());
  }
  void FillLines(int count) {
    std::vector<std::string> lines;
    for (int i = 1; i <= count; ++i) lines.push_back("L" + std::to_string(i));
    SetLines(lines);
  }
  // Takes a line from 0 and a column from 1, and does not scroll; a test that needs a scrolled
  // view sets FirstShownColumn itself.
  void At(int line, int column) {
    view.CursorLine = line;
    view.CursorColumn = column;
  }
  Redraw Press(int key) { return ApplyEditorKey(bench.program, view, key); }
  void Press(std::initializer_list<int> keys) {
    for (int key : keys) Press(key);
  }
  // Meant for plain ASCII: where char is signed, a character above 127 would turn into a negative
  // int and be taken for a special key.
  void Type(const std::string& text) {
    for (char ch : text) Press(ch);
  }
  // Copies just the lines in use, so comparing the result with a list checks the line count as
  // well as the texts.
  std::vector<std::string> Text() const {
    const EditorBuffer& e = bench.program.editor;
    return {e.Lines.begin(), e.Lines.begin() + e.EditorLineCount};
  }
  EditorBuffer& editor() { return bench.program.editor; }

  test::TestBench bench;
  EditorView view;
};

TEST_F(EditorKeys, TypingInsertsOverwritesAndScrollsPastColumn74) {
  Type("abc");
  EXPECT_EQ(Text(), std::vector<std::string>{"abc"});
  EXPECT_EQ(view.CursorColumn, 4);
  EXPECT_TRUE(editor().EditorModified);

  At(0, 2);
  Press(-scan::Ins);
  EXPECT_FALSE(view.InsertMode);
  Type("XYZW");  // replaces b and c, then appends at the end
  EXPECT_EQ(Text(), std::vector<std::string>{"aXYZW"});

  // The 73 characters put the cursor at column 74. Typing y moves it to 75 and the view stays, so
  // one line is redrawn; the next key finds the cursor at 1 + 74 and first moves the view to 50,
  // which calls for a full redraw.
  SetLines({std::string(73, 'x')});
  At(0, 74);
  view.InsertMode = true;
  EXPECT_EQ(Press('y'), Redraw::Line);
  EXPECT_EQ(view.CursorColumn, 75);
  EXPECT_EQ(view.FirstShownColumn, 1);
  EXPECT_EQ(Press('z'), Redraw::Full);  // scrolled first, then typed
  EXPECT_EQ(view.FirstShownColumn, 50);
  EXPECT_EQ(view.CursorColumn, 76);
  EXPECT_EQ(Text()[0], std::string(73, 'x') + "yz");
}

TEST_F(EditorKeys, EnterSplitsInInsertModeAndOnlyMovesInOverwriteMode) {
  SetLines({"abcdef", "next"});
  // Column 3 stands before the c, so the split leaves "ab" and carries "cdef" to the new line.
  At(0, 3);
  EXPECT_EQ(Press(13), Redraw::Full);
  EXPECT_EQ(Text(), (std::vector<std::string>{"ab", "cdef", "next"}));
  EXPECT_EQ(view.CursorLine, 1);
  EXPECT_EQ(view.CursorColumn, 1);

  view.InsertMode = false;
  At(1, 3);
  Press(13);
  EXPECT_EQ(Text(), (std::vector<std::string>{"ab", "cdef", "next"}));
  EXPECT_EQ(view.CursorLine, 2);
  Press(13);  // the last line: an empty line is appended
  EXPECT_EQ(Text(), (std::vector<std::string>{"ab", "cdef", "next", ""}));
  EXPECT_EQ(view.CursorLine, 3);
}

TEST_F(EditorKeys, EnterOnAScrolledLineBringsTheViewBackToColumnOne) {
  // The 119 characters before column 120 stay, and the other 200 - 119 = 81 move down. The cursor
  // lands in column 1, which a view starting at 100 could not show.
  SetLines({std::string(200, 'a')});
  At(0, 120);
  view.FirstShownColumn = 100;
  Press(13);
  EXPECT_EQ(Text()[1].size(), 81u);
  EXPECT_EQ(view.CursorColumn, 1);
  EXPECT_EQ(view.FirstShownColumn, 1);
}

TEST_F(EditorKeys, BackspaceAndDelJoinLinesWhereTheTextsMeet) {
  SetLines({"first", "second"});
  At(1, 1);
  EXPECT_EQ(Press(8), Redraw::Full);
  EXPECT_EQ(Text(), std::vector<std::string>{"firstsecond"});
  EXPECT_EQ(view.CursorLine, 0);
  EXPECT_EQ(view.CursorColumn, 6);

  // After the join the cursor is at the seam, column 5 + 1 = 6, so this Backspace takes the t of
  // "first".
  Press(8);
  EXPECT_EQ(Text(), std::vector<std::string>{"firssecond"});
  EXPECT_EQ(view.CursorColumn, 5);

  SetLines({"ab", "cd"});
  // Column 3 is just past "ab". Del joins the lines without moving the cursor, which then stands
  // on the c that the next key deletes.
  At(0, 3);
  EXPECT_EQ(Press(-scan::Del), Redraw::Full);
  EXPECT_EQ(Text(), std::vector<std::string>{"abcd"});
  EXPECT_EQ(Press(Ctrl('G')), Redraw::Line);  // deletes the c under the cursor
  EXPECT_EQ(Text(), std::vector<std::string>{"abd"});
  At(0, 4);
  EXPECT_EQ(Press(-scan::Del), Redraw::None);  // end of the last line
  EXPECT_EQ(Text(), std::vector<std::string>{"abd"});
}

TEST_F(EditorKeys, BackspaceAtTheStartChangesNothingButMarksTheTextModified) {
  SetLines({"abc"});
  Press(8);
  EXPECT_EQ(Text(), std::vector<std::string>{"abc"});
  // The flag follows from the key having been pressed, not from a comparison of the texts.
  EXPECT_TRUE(editor().EditorModified);
}

TEST_F(EditorKeys, BackspaceLeftOfTheViewScrollsBack) {
  SetLines({std::string(120, 'a')});
  At(0, 50);
  view.FirstShownColumn = 50;
  EXPECT_EQ(Press(8), Redraw::Full);
  EXPECT_EQ(view.FirstShownColumn, 1);
  EXPECT_EQ(view.CursorColumn, 49);
}

// Left or Backspace past the view's first column scrolls the view back by
// its step (to column 1 from the first step).
TEST_F(EditorKeys, LeftOfTheViewScrollsItBackAStep) {
  // The view's starting columns run 1, 50, 100, 150. Going left from column 100 with the view at
  // 100 gives cursor 99 and view 50, whereas going from 51 to 50 with the view at 50 still fits
  // and leaves the view in place.
  struct Case {
    int key;
    int firstShown, column;
    int firstAfter, columnAfter;
  } cases[] = {
      {-scan::Left, 50, 50, 1, 49},  {-scan::Left, 100, 100, 50, 99}, {8, 100, 100, 50, 99},
      {-scan::Left, 50, 51, 50, 50}, {Ctrl('S'), 150, 150, 100, 149},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.key) + " at " + std::to_string(c.column));
    SetLines({std::string(200, 'a')});
    At(0, c.column);
    view.FirstShownColumn = c.firstShown;
    // A full redraw is expected exactly when the view's first column changes.
    EXPECT_EQ(Press(c.key), c.firstAfter == c.firstShown ? Redraw::Line : Redraw::Full);
    EXPECT_EQ(view.FirstShownColumn, c.firstAfter);
    EXPECT_EQ(view.CursorColumn, c.columnAfter);
  }
}

// The stops are columns 1, 5, 9 and so on. From column 3 the next is 5, so insert mode puts in two
// blanks; from 5 it is 9, so four go in.
TEST_F(EditorKeys, TabGoesToStopsEveryFourColumns) {
  struct Case {
    const char* line;
    int column;
    bool insert;
    const char* after;
    int columnAfter;
  };
  const Case cases[] = {
      {"abcdefgh", 3, true, "ab  cdefgh", 5},
      {"abcdefgh", 1, true, "    abcdefgh", 5},
      {"abcdefgh", 5, true, "abcd    efgh", 9},
      {"abcdefgh", 3, false, "abcdefgh", 5},  // overwrite: moves only
      {"abcdefgh", 8, false, "abcdefgh", 9},  // not past the end
      {"ab", 3, false, "ab  ", 5},            // at the end blanks go in
  };
  for (const Case& c : cases) {
    SetLines({c.line});
    At(0, c.column);
    // Set anew for each case because the view is shared by the whole loop.
    view.InsertMode = c.insert;
    Press(9);
    EXPECT_EQ(Text()[0], c.after) << c.line << " at " << c.column;
    EXPECT_EQ(view.CursorColumn, c.columnAfter) << c.line << " at " << c.column;
  }
}

TEST_F(EditorKeys, RightAndLeftCrossLineEnds) {
  SetLines({"ab", std::string(100, 'c')});
  At(0, 3);
  Press(-scan::Right);
  EXPECT_EQ(view.CursorLine, 1);
  EXPECT_EQ(view.CursorColumn, 1);
  EXPECT_EQ(view.FirstShownColumn, 1);

  At(1, 101);
  EXPECT_EQ(Press(Ctrl('D')), Redraw::None);  // end of the last line
  EXPECT_EQ(view.CursorColumn, 101);

  At(1, 1);
  Press(Ctrl('S'));
  EXPECT_EQ(view.CursorLine, 0);
  EXPECT_EQ(view.CursorColumn, 3);
  At(0, 1);
  EXPECT_EQ(Press(-scan::Left), Redraw::None);

  // Moving right scrolls as soon as the cursor reaches column 75, unlike typing, which leaves the
  // view until the following key.
  At(1, 74);
  EXPECT_EQ(Press(-scan::Right), Redraw::Full);  // reaches column h + 74
  EXPECT_EQ(view.FirstShownColumn, 50);
  EXPECT_EQ(view.CursorColumn, 75);
}

TEST_F(EditorKeys, EndAndHomeSetTheViewForTheLineLength) {
  SetLines({std::string(73, 'a'), std::string(130, 'b')});
  EXPECT_EQ(Press(-scan::End), Redraw::Line);
  EXPECT_EQ(view.CursorColumn, 74);
  EXPECT_EQ(view.FirstShownColumn, 1);
  Press(-scan::Down);
  // The cursor goes to 130 + 1 = 131. A view starting at 50 would reach its limit at 50 + 74 =
  // 124, so the next step, 100, is needed.
  EXPECT_EQ(Press(-scan::End), Redraw::Full);
  EXPECT_EQ(view.CursorColumn, 131);
  EXPECT_EQ(view.FirstShownColumn, 100);
  Press(-scan::Up);  // the shorter line pulls the view back
  EXPECT_EQ(view.FirstShownColumn, 1);
  EXPECT_EQ(view.CursorColumn, 74);
  Press(-scan::Down);
  Press(-scan::End);
  EXPECT_EQ(Press(-scan::Home), Redraw::Full);
  EXPECT_EQ(view.CursorColumn, 1);
  EXPECT_EQ(view.FirstShownColumn, 1);
}

TEST_F(EditorKeys, DownOnTheLastLineAppendsAnEmptyLineExceptEmptyInOverwrite) {
  SetLines({"a", ""});
  At(1, 1);
  Press(-scan::Down);
  EXPECT_EQ(Text(), (std::vector<std::string>{"a", "", ""}));
  EXPECT_EQ(view.CursorLine, 2);
  // The line appended by moving down does not count as a change to the text.
  EXPECT_FALSE(editor().EditorModified);

  view.InsertMode = false;
  Press(Ctrl('X'));
  EXPECT_EQ(Text().size(), 3u);
  EXPECT_EQ(view.CursorLine, 2);
}

TEST_F(EditorKeys, PagesTopAndEnd) {
  FillLines(12);
  At(4, 1);
  Press(-scan::PgDn);
  EXPECT_EQ(view.CursorLine, 11);
  At(4, 1);
  Press(-scan::PgUp);
  EXPECT_EQ(view.CursorLine, 0);

  FillLines(40);
  At(5, 1);
  Press(Ctrl('C'));
  EXPECT_EQ(view.CursorLine, 14);
  Press(Ctrl('R'));
  EXPECT_EQ(view.CursorLine, 5);
  Press(-scan::CtrlPgDn);
  EXPECT_EQ(view.CursorLine, 39);
  Press(-scan::CtrlPgUp);
  EXPECT_EQ(view.CursorLine, 0);
}

TEST_F(EditorKeys, WordRightAndLeft) {
  SetLines({"ab  cd", "", "  xy"});
  Press(Ctrl('F'));
  EXPECT_EQ(view.CursorColumn, 5);
  Press(Ctrl('A'));
  EXPECT_EQ(view.CursorColumn, 1);

  At(0, 5);
  Press(-scan::CtrlRight);  // the line's end is not a blank: on to the next line
  EXPECT_EQ(view.CursorLine, 1);
  EXPECT_EQ(view.CursorColumn, 1);

  At(2, 1);
  Press(-scan::CtrlLeft);  // stops on the empty line before
  EXPECT_EQ(view.CursorLine, 1);
  // From the empty line the move goes to the line above and on to the start of its last word, the
  // c in column 5.
  Press(-scan::CtrlLeft);
  EXPECT_EQ(view.CursorLine, 0);
  EXPECT_EQ(view.CursorColumn, 5);

  At(2, 5);
  Press(Ctrl('F'));  // end of the last line: stays
  EXPECT_EQ(view.CursorLine, 2);
  EXPECT_EQ(view.CursorColumn, 5);
}

TEST_F(EditorKeys, DeleteWordTakesTheWordAndTheBlanksAfterIt) {
  SetLines({"ab  cd", "ef"});
  Press(Ctrl('T'));
  EXPECT_EQ(Text()[0], "cd");
  // Column 3 is the end of "cd". No blank is put between the joined texts.
  At(0, 3);
  Press(Ctrl('T'));  // at the end: joins the next line
  EXPECT_EQ(Text(), std::vector<std::string>{"cdef"});
}

TEST_F(EditorKeys, DeletedLineComesBackWithUndeleteAsOftenAsWanted) {
  SetLines({"one", "two", "three"});
  At(1, 2);
  Press(Ctrl('Y'));
  EXPECT_EQ(Text(), (std::vector<std::string>{"one", "three"}));
  EXPECT_EQ(editor().Session.UndeleteLine, "two");
  Press(Ctrl('U'));
  Press(Ctrl('U'));
  EXPECT_EQ(Text(), (std::vector<std::string>{"one", "two", "two", "three"}));
  EXPECT_EQ(view.CursorLine, 1);
  EXPECT_EQ(view.CursorColumn, 1);

  At(3, 1);
  Press(Ctrl('Y'));  // the last line: the cursor stays on the new last line
  EXPECT_EQ(view.CursorLine, 2);

  SetLines({""});
  Press(Ctrl('Y'));  // an empty line does not replace the undelete line
  EXPECT_EQ(editor().Session.UndeleteLine, "three");
  SetLines({"only"});
  Press(Ctrl('Y'));
  EXPECT_EQ(Text(), std::vector<std::string>{""});
}

TEST_F(EditorKeys, InsertLineOpensAnEmptyLineAtTheCursor) {
  SetLines({"a", "b"});
  // The new line takes the cursor line's place and pushes "b" down whole; unlike Enter, the column
  // does not split the text.
  At(1, 2);
  view.FirstShownColumn = 1;
  Press(Ctrl('N'));
  EXPECT_EQ(Text(), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(view.CursorLine, 1);
  EXPECT_EQ(view.CursorColumn, 1);
}

TEST_F(EditorKeys, AtTwoThousandLinesNothingAddsALine) {
  FillLines(2000);
  editor().Session.UndeleteLine = "back";
  // FillLines numbers from 1, so index 500 holds "L501". Neither Insert Line nor Enter may change
  // it once the buffer is full, because a shift down would push out the last line.
  At(500, 2);
  Press(Ctrl('N'));
  Press(13);
  EXPECT_EQ(editor().EditorLineCount, 2000);
  EXPECT_EQ(view.CursorLine, 500);
  EXPECT_EQ(Text()[500], "L501");

  Press(Ctrl('U'));  // replaces the cursor line's text instead
  EXPECT_EQ(editor().EditorLineCount, 2000);
  EXPECT_EQ(Text()[500], "back");
  EXPECT_EQ(Text()[501], "L502");

  view.InsertMode = false;
  Press(13);  // overwrite mode still moves down
  EXPECT_EQ(view.CursorLine, 501);
  // On the last line of a full buffer there is nowhere to go: Enter in overwrite mode and Down in
  // insert mode both leave cursor and count as they are.
  At(1999, 1);
  Press(13);
  EXPECT_EQ(view.CursorLine, 1999);
  view.InsertMode = true;
  Press(-scan::Down);
  EXPECT_EQ(editor().EditorLineCount, 2000);
  EXPECT_EQ(view.CursorLine, 1999);
}

TEST_F(EditorKeys, TheFitRuleOnLineChanges) {
  SetLines({std::string(300, 'a'), std::string(90, 'b'), std::string(130, 'c'),
            std::string(40, 'd'), ""});
  // The cursor is held to the new line's length + 1 and its old column is forgotten: 260 becomes
  // 91 on the 90-character line and stays 91 on the 130-character one, although there is more
  // room.
  At(0, 260);
  view.FirstShownColumn = 250;
  Press(-scan::Down);  // 90 is shorter than 250 and above 74: view at 50
  EXPECT_EQ(view.FirstShownColumn, 50);
  EXPECT_EQ(view.CursorColumn, 91);
  Press(-scan::Down);  // 130 is not shorter than 50: view stays
  EXPECT_EQ(view.FirstShownColumn, 50);
  EXPECT_EQ(view.CursorColumn, 91);
  Press(-scan::Down);  // 40 is shorter than 50 and at most 74
  EXPECT_EQ(view.FirstShownColumn, 1);
  EXPECT_EQ(view.CursorColumn, 41);
  Press(-scan::Down);
  EXPECT_EQ(view.FirstShownColumn, 1);
  EXPECT_EQ(view.CursorColumn, 1);
}

TEST_F(EditorKeys, MenusLeftWithEscChangeNothing) {
  SetLines({"abc"});
  for (int key : {Ctrl('K'), -scan::F9, -scan::F10}) {
    // The Esc must be waiting before the menu key is pressed, because Press returns only when the
    // menu has closed.
    bench.Key(27);
    Press(key);
  }
  EXPECT_EQ(Text(), std::vector<std::string>{"abc"});
  EXPECT_FALSE(editor().EditorModified);
  // An empty key buffer shows that the menus used up the Esc keys meant for them.
  EXPECT_TRUE(bench.program.keyBuffer.keys.empty());
}

}  // namespace
}  // namespace klvd
