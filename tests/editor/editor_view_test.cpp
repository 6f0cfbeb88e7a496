/*
 * Checks what the editor puts on the screen: frame, header numbers, text rows, colours and cursor.
 * Some tests script keys and run the whole editor, then read the last displayed screen through
 * Shown and ShownAttr. Others set up a view by hand, call the redraw functions and read the
 * program's own screen through Row and Attr. The cursor line stays on row 13 and the other lines
 * are placed around it, with text starting at screen column 3.
 */
#include "editor/editor_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/editor_keys.h"
#include "kit/test_platform.h"
#include "screen/keys.h"
#include "screen/text_screen.h"

namespace klvd {
namespace {

// Takes numbers because the frame characters have codes above 127; the cast gives the single byte
// that the screen text is compared with.
std::string Chars(std::initializer_list<int> codes) {
  std::string text;
  for (int code : codes) text += static_cast<char>(code);
  return text;
}

class EditorScreen : public ::testing::Test {
 protected:
  // The separate colours and the combined attributes are both set and have to agree, so that
  // Normal() and Reverse() match whichever of them a drawing routine uses.
  EditorScreen() {
    ColorSet& colors = bench.program.colors;
    colors.NormalFg = 7;
    colors.NormalBg = 1;
    colors.ReverseFg = 1;
    colors.ReverseBg = 7;
    colors.NormalAttr = MakeAttr(7, 1);
    colors.ReverseAttr = MakeAttr(1, 7);
  }
  void SetLines(const std::vector<std::string>& lines) {
    EditorBuffer& e = bench.program.editor;
    ClearEditor(e);
    for (std::size_t i = 0; i < lines.size(); ++i) e.Lines[i] = lines[i];
    e.EditorLineCount = static_cast<int>(lines.size());
  }
  // Runs the editor on the scripted keys and a final Esc; the screen the
  // terminal last showed is the editor's just before Esc was read.
  void Run() {
    // The editor runs until it reads Esc, so the key is added behind those the test has scripted,
    // before the call that consumes them.
    bench.Key(27);
    RunEditor(bench.program, "ACME", "HX SUITE");
  }
  // This is the cursor as last displayed inside the editor. The program's own cursor is the
  // caller's again once RunEditor has returned.
  const CursorState& ShownCursor() const { return bench.display.shownCursor; }
  int Normal() const { return MakeAttr(7, 1); }
  int Reverse() const { return MakeAttr(1, 7); }

  test::TestBench bench;
};

TEST_F(EditorScreen, EmptyEditorShowsTopCursorLineAndEnd) {
  Run();
  const std::string help =
      " <F1>-HX COMMAND HELP" + std::string(41, ' ') + " <F10>-MENU-" + Chars({27, 18, 26}) + " ";
  std::string row1 = help + "  ";
  // String offsets count from 0 and screen columns from 1, so offset 31 is column 32. The same
  // shift applies to the other replaced pieces.
  row1.replace(31, 15, "<ALL VARIABLES>");  // 15 characters centred on 40: from column 32
  EXPECT_EQ(bench.Shown(1), row1);
  EXPECT_EQ(bench.ShownAttr(1, 1), Reverse());
  EXPECT_EQ(bench.ShownAttr(1, 78), Reverse());

  std::string row2 = Chars({201}) + std::string(77, static_cast<char>(205)) + Chars({187}) + " ";
  // The frame is 79 columns wide and column 80 stays blank. Each number has a leading blank, which
  // puts the line number in columns 33 and 34 and the column number in 52 and 53.
  row2.replace(27, 5, "LINE=");
  row2.replace(32, 2, " 1");
  row2.replace(44, 7, "COLUMN=");
  row2.replace(51, 2, " 1");
  EXPECT_EQ(bench.Shown(2), row2);

  const std::string side = Chars({186});
  EXPECT_EQ(bench.Shown(3), side + std::string(77, ' ') + side + " ");
  // The only line is on row 13, so the two markers sit directly above and below it.
  EXPECT_EQ(bench.Shown(12), side + " ** TOP OF EDITOR **" + std::string(57, ' ') + side + " ");
  EXPECT_EQ(bench.Shown(13), side + std::string(77, ' ') + side + " ");
  EXPECT_EQ(bench.Shown(14), side + " ** END OF EDITOR **" + std::string(57, ' ') + side + " ");
  EXPECT_EQ(bench.Shown(23), side + std::string(77, ' ') + side + " ");
  EXPECT_EQ(bench.Shown(24),
            Chars({200}) + std::string(77, static_cast<char>(205)) + Chars({188}) + " ");
  std::string row25(80, ' ');
  row25.replace(1, 22, "ACME - HX SUITE EDITOR");
  row25.replace(60, 19, "Press <Esc> to EXIT");
  EXPECT_EQ(bench.Shown(25), row25);
  EXPECT_EQ(bench.ShownAttr(25, 80), Reverse());

  // The empty cursor line: its blank and the blank after the text reversed.
  EXPECT_EQ(bench.ShownAttr(13, 2), Reverse());
  EXPECT_EQ(bench.ShownAttr(13, 3), Reverse());
  EXPECT_EQ(bench.ShownAttr(13, 4), Normal());
  EXPECT_EQ(bench.ShownAttr(12, 5), Normal());
  EXPECT_EQ(ShownCursor().row, 13);
  EXPECT_EQ(ShownCursor().col, 3);
  EXPECT_TRUE(ShownCursor().visible);
  EXPECT_EQ(ShownCursor().startLine, 6);
  EXPECT_EQ(ShownCursor().endLine, 7);
}

TEST_F(EditorScreen, FileNameIsCentredWhenThereIsOne) {
  bench.program.editor.DisplayName = "MOTOR1";  // "FILENAME=<MOTOR1>", 17 long
  Run();
  EXPECT_EQ(bench.Shown(1, 32, 48), "FILENAME=<MOTOR1>");
}

TEST_F(EditorScreen, TypingPastColumn74ScrollsTheViewTo50) {
  std::string typed;
  for (int i = 0; i < 74; ++i) typed += static_cast<char>('a' + i % 26);
  bench.Type(typed);
  Run();
  // After 74 characters the cursor is at column 75 with the view still at 1, so it appears at 75 -
  // 1 + 3 = 77.
  EXPECT_EQ(ShownCursor().col, 77);
  EXPECT_EQ(bench.Shown(13, 2, 78), " " + typed + "  ");
  EXPECT_EQ(bench.Shown(2, 52, 54), " 75");

  test::TestBench& b = bench;
  // The first run's text is still in the buffer, and the new run starts in front of it at column
  // 1. That is why the check ends at screen column 28, before the old text.
  b.Type(typed + "!");
  Run();
  // From column 50 on, 25 typed characters and the exclamation mark are left; with the blank
  // before them they fill columns 2 to 28.
  EXPECT_EQ(bench.Shown(13, 2, 28), " " + typed.substr(49) + "!");
  EXPECT_EQ(ShownCursor().col, 76 - 50 + 3);
  EXPECT_EQ(bench.Shown(2, 52, 54), " 76");
}

TEST_F(EditorScreen, ContinuationMarkFromThe75thCharacter) {
  // Text has 74 places, screen columns 3 to 76. Column 77 stays blank and 78 takes the plus sign
  // when more text follows.
  SetLines({std::string(74, 'a'), std::string(75, 'b'), std::string(75, 'c')});
  EditorView view;
  view.CursorLine = 2;
  DrawEditorFrame(bench.program, "A", "B");
  FullRedraw(bench.program, view);
  EXPECT_EQ(bench.Row(11, 2, 78), " " + std::string(74, 'a') + "  ");
  EXPECT_EQ(bench.Row(12, 2, 78), " " + std::string(74, 'b') + " +");
  EXPECT_EQ(bench.Row(13, 2, 78), " " + std::string(74, 'c') + " +");
  // On the cursor line the mark is reversed too; without a mark column 78 keeps the normal colour
  // there.
  EXPECT_EQ(bench.Attr(13, 78), Reverse());
  EXPECT_EQ(bench.Row(14, 2, 21), " ** END OF EDITOR **");

  // A view from column 50 skips 49 characters, so 26 of the 75 remain and no mark is needed.
  view.FirstShownColumn = 50;  // the rest fits
  FullRedraw(bench.program, view);
  EXPECT_EQ(bench.Row(12, 2, 78), " " + std::string(26, 'b') + std::string(50, ' '));
}

TEST_F(EditorScreen, TextRowsFollowTheCursorLine) {
  std::vector<std::string> lines;
  for (int i = 1; i <= 30; ++i) lines.push_back("line " + std::to_string(i));
  SetLines(lines);
  EditorView view;
  view.CursorLine = 15;
  FullRedraw(bench.program, view);
  EXPECT_EQ(bench.Row(3, 2, 8), " line 6");
  EXPECT_EQ(bench.Row(13, 2, 9), " line 16");
  EXPECT_EQ(bench.Row(23, 2, 9), " line 26");
  // The header counts lines from 1, and the frame goes on directly behind the number.
  EXPECT_EQ(bench.Row(2, 33, 37), " 16" + std::string(2, static_cast<char>(205)));

  view.CursorLine = 29;
  FullRedraw(bench.program, view);
  EXPECT_EQ(bench.Row(14, 2, 21), " ** END OF EDITOR **");
  EXPECT_EQ(bench.Row(15, 2, 78), std::string(77, ' '));
}

TEST_F(EditorScreen, MarkedBlockIsPaintedFromTheMarkToTheCursorLine) {
  std::vector<std::string> lines(40, "text");
  SetLines(lines);
  EditorView view;
  view.CursorLine = 20;
  view.BlockMarking = true;
  struct Case {
    int mark;
    int top;
    int bottom;
  };
  const Case cases[] = {{17, 10, 13}, {2, 3, 13}, {24, 13, 17}, {39, 13, 23}};
  for (const Case& c : cases) {
    view.BlockMarkLine = c.mark;
    FullRedraw(bench.program, view);
    for (int row = 3; row <= 23; ++row) {
      // Columns 2 and 78 are the first and last inside the frame, so testing both shows that the
      // whole width is painted.
      bool inBlock = row >= c.top && row <= c.bottom;
      EXPECT_EQ(bench.Attr(row, 2), inBlock ? Reverse() : Normal())
          << "mark " << c.mark << " row " << row;
      EXPECT_EQ(bench.Attr(row, 78), inBlock ? Reverse() : Normal())
          << "mark " << c.mark << " row " << row;
    }
  }
  view.BlockMarkLine = 20;  // the cursor line keeps its own colours
  FullRedraw(bench.program, view);
  EXPECT_EQ(bench.Attr(13, 2), Reverse());
  EXPECT_EQ(bench.Attr(13, 78), Normal());
}

TEST_F(EditorScreen, CursorShapeFollowsInsertModeAndHidesLeftOfTheView) {
  SetLines({"abc"});
  bench.Key(-scan::Ins);
  Run();
  EXPECT_EQ(ShownCursor().startLine, 0);
  EXPECT_EQ(ShownCursor().endLine, 7);

  SetLines({std::string(200, 'x')});
  EditorView view;
  // Column 60 lies left of a view from 100, so there is no screen place for the cursor and it is
  // hidden. Column 174 is the other extreme: 174 - 100 + 3 = 77.
  view.FirstShownColumn = 100;
  view.CursorColumn = 60;
  LineRedraw(bench.program, view);
  EXPECT_FALSE(bench.program.screen.Cursor().visible);
  view.CursorColumn = 174;
  LineRedraw(bench.program, view);
  EXPECT_TRUE(bench.program.screen.Cursor().visible);
  EXPECT_EQ(bench.program.screen.CursorCol(), 77);
}

TEST_F(EditorScreen, LeavingGivesTheCallersScreenAndCursorBack) {
  // Puts a known picture on the screen and the cursor at row 7, column 9, so that anything the
  // editor leaves behind shows up as a difference.
  test::FillWithPattern(bench.program, 7, 9, true);
  const SaveBuffer before = bench.program.screen.SaveAll();
  bench.Type("hello");
  Run();
  EXPECT_EQ(bench.program.screen.SaveAll(), before);
  EXPECT_EQ(bench.program.screen.CursorRow(), 7);
  EXPECT_EQ(bench.program.screen.CursorCol(), 9);
  EXPECT_EQ(bench.program.screen.Cursor().startLine, 7);
  // The saved-screen flag is cleared on leaving, while the typed text and its modified flag stay
  // in the buffer.
  EXPECT_FALSE(bench.program.editor.Session.ScreenSaved);
  EXPECT_EQ(bench.program.editor.Lines[0], "hello");
  EXPECT_TRUE(bench.program.editor.EditorModified);
}

TEST_F(EditorScreen, KeysRedrawOnlyWhatTheyChange) {
  SetLines({"first", "second"});
  bench.Keys({-scan::Down, -scan::End});
  Run();
  // Down moves the text under the fixed cursor row: "first" goes up to row 12 and "second" takes
  // row 13. End then gives column 7, shown at 7 - 1 + 3 = 9.
  EXPECT_EQ(bench.Shown(12, 2, 7), " first");
  EXPECT_EQ(bench.Shown(13, 2, 8), " second");
  EXPECT_EQ(bench.Shown(2, 33, 34), " 2");
  EXPECT_EQ(bench.Shown(2, 52, 53), " 7");
  EXPECT_EQ(ShownCursor().col, 9);
}

TEST_F(EditorScreen, LongColumnNumbersLeaveNoDigitsBehind) {
  SetLines({std::string(123456, 'q')});
  // End writes the six digits of 123457 into the header. After Home a single digit is left, and
  // frame characters must cover the other places up to column 78.
  bench.Keys({-scan::End, -scan::Home});
  Run();
  std::string frame(27, static_cast<char>(205));
  frame.replace(0, 2, " 1");
  EXPECT_EQ(bench.Shown(2, 52, 78), frame);
}

}  // namespace
}  // namespace klvd
