/*
 * Drives the editor's find, goto and delete-to-end commands with scripted keys and checks the
 * cursor, the lines and the session afterwards. Keys are queued on the bench before a command runs
 * and are taken as it asks its questions, so a script must also hold the key that closes a
 * message. CursorLine counts from 0 and CursorColumn from 1, while typed line numbers count from
 * 1. Session values such as the last search text carry over between commands within a test.
 */
#include "editor/find_goto.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/test_platform.h"
#include "screen/keys.h"

namespace klvd {
namespace {

// Maps a capital letter to its control code: 'L' is 76, so Ctrl('L') is 12, the "\x0c" of the menu
// table. A small letter would give a printable character instead.
constexpr int Ctrl(char letter) { return letter - 64; }

TEST(QuickMenuKeys, LettersEitherCaseAndControlCodes) {
  struct Case {
    const char* key;
    QuickCommand command;
  };
  const Case cases[] = {
      {"F", QuickCommand::Find},
      {"f", QuickCommand::Find},
      {"\x06", QuickCommand::Find},
      {"I", QuickCommand::Goto},
      {"i", QuickCommand::Goto},
      {"\t", QuickCommand::Goto},
      {"L", QuickCommand::RepeatFind},
      {"l", QuickCommand::RepeatFind},
      {"\x0c", QuickCommand::RepeatFind},
      {"Y", QuickCommand::DeleteToEnd},
      {"y", QuickCommand::DeleteToEnd},
      {"\x19", QuickCommand::DeleteToEnd},
      {"\x0f", QuickCommand::MemoryUsage},
      {"O", QuickCommand::None},
      {"\x1b", QuickCommand::None},
      {"\r", QuickCommand::None},
      {"", QuickCommand::None},
      {"\0F", QuickCommand::None},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QuickMenuCommand(c.key), c.command) << "key " << c.key;
  }
  // The length is given because the text starts with a zero byte, which would end a plain C
  // string.
  EXPECT_EQ(QuickMenuCommand(std::string("\0\x21", 2)), QuickCommand::None);  // Alt-F
}

TEST(ProgramLines, CommentOnlyLinesDoNotCount) {
  struct Case {
    const char* line;
    bool counts;
  };
  const Case cases[] = {
      {"", true},   {"X=1", true}, {"X=1 ;set", true}, {";comment", false}, {"   ;indented", false},
      {"  ", true}, {"a;", true},
  };
  for (const Case& c : cases) EXPECT_EQ(IsProgramLine(c.line), c.counts) << '"' << c.line << '"';
}

class FindGoto : public ::testing::Test {
 protected:
  void SetLines(const std::vector<std::string>& lines) {
    EditorBuffer& e = bench.program.editor;
    ClearEditor(e);
    for (std::size_t i = 0; i < lines.size(); ++i) e.Lines[i] = lines[i];
    e.EditorLineCount = static_cast<int>(lines.size());
  }
  EditorSession& session() { return bench.program.editor.Session; }
  // The comment example: program lines X=1 (1), the empty line (2), Y=2 (3).
  void CommentExample() { SetLines({"; header", "X=1", "", "  ; note", "Y=2"}); }

  test::TestBench bench;
  EditorView view;
};

TEST_F(FindGoto, FindMatchesAnyCaseFromTheNextLineAndRemembersTheText) {
  SetLines({"abc here", "nothing", "xABCx", "abc again"});
  bench.display.Watch("ENTER THE HX STRING TO FIND:");
  bench.Type("abc\r");
  FindString(bench.program, view);
  EXPECT_EQ(view.CursorLine, 2);  // the cursor line itself is not searched
  EXPECT_EQ(view.CursorColumn, 1);
  EXPECT_EQ(session().LastSearchText, "ABC");
  EXPECT_GT(bench.display.TimesShown("ENTER THE HX STRING TO FIND:"), 0);

  bench.display.Watch("ABC ");
  bench.Key('\r');  // the prompt offers ABC; Enter takes it
  FindString(bench.program, view);
  EXPECT_GT(bench.display.TimesShown("ABC "), 0);
  EXPECT_EQ(view.CursorLine, 3);
}

TEST_F(FindGoto, NotFoundSoundsTheToneAndKeepsCursorAndLastText) {
  SetLines({"target", "other", "more"});
  session().LastSearchText = "MORE";
  view.CursorLine = 1;
  const std::string message = "HX STRING \"TARGET\" NOT FOUND";
  bench.display.Watch(message);
  bench.Type("target\r");
  bench.Key(' ');  // closes the message
  FindString(bench.program, view);
  EXPECT_GT(bench.display.TimesShown(message), 0);
  EXPECT_EQ(bench.display.tones, 1);
  EXPECT_EQ(view.CursorLine, 1);
  EXPECT_EQ(session().LastSearchText, "MORE");

  // ^L looks for the last text found, not the one that failed.
  ApplyEditorKey(bench.program, view, Ctrl('L'));
  // "MORE" matches the line at index 2, just below the cursor; the failed "TARGET" stands only
  // above it.
  EXPECT_EQ(view.CursorLine, 2);
  EXPECT_EQ(bench.display.tones, 1);
}

TEST_F(FindGoto, SearchDoesNotWrapOrLookAtTheCursorLine) {
  SetLines({"match", "match"});
  view.CursorLine = 1;
  bench.Key(' ');
  SearchForward(bench.program, view, "MATCH");
  EXPECT_EQ(view.CursorLine, 1);
  EXPECT_EQ(bench.display.tones, 1);
}

TEST_F(FindGoto, EscapeEndsFindAndTabAsksAgain) {
  SetLines({"a", "b"});
  bench.Keys({'b', 27});
  FindString(bench.program, view);
  EXPECT_EQ(view.CursorLine, 0);

  bench.Keys({9, 'b', 13});
  FindString(bench.program, view);
  EXPECT_EQ(view.CursorLine, 1);
}

TEST_F(FindGoto, GotoCountsProgramLinesWhenCommentsAreIgnored) {
  CommentExample();
  // X=1 counts as 1, the empty line as 2 and Y=2 as 3, so the cursor goes to index 4; the comment
  // lines at 0 and 3 are passed over.
  bench.Type("3\rY");
  GotoLineNumber(bench.program, view);
  EXPECT_EQ(view.CursorLine, 4);
  EXPECT_EQ(session().LastGotoLine, 3);

  const std::string message = "SORRY - THAT LINE DOES NOT EXIST !";
  bench.display.Watch(message);
  // 4 is one past the three program lines. The final space closes the message, and neither the
  // cursor nor LastGotoLine changes.
  bench.Type("4\r\r ");  // Enter takes the default Y
  GotoLineNumber(bench.program, view);
  EXPECT_GT(bench.display.TimesShown(message), 0);
  EXPECT_EQ(view.CursorLine, 4);
  EXPECT_EQ(session().LastGotoLine, 3);
}

TEST_F(FindGoto, GotoCountsEveryLineWhenCommentsAreKept) {
  CommentExample();
  // With N each line counts, so 4 is the comment at index 3, and 6 below is one more than the five
  // lines.
  bench.Type("4\rN");
  GotoLineNumber(bench.program, view);
  EXPECT_EQ(view.CursorLine, 3);

  bench.display.Watch("SORRY - THAT LINE DOES NOT EXIST !");
  bench.Type("6\rN ");
  GotoLineNumber(bench.program, view);
  EXPECT_EQ(bench.display.TimesShown("SORRY - THAT LINE DOES NOT EXIST !"), 1);
  EXPECT_EQ(view.CursorLine, 3);

  bench.Keys({'1', 13, 27});  // Esc at the question: the cursor stays
  GotoLineNumber(bench.program, view);
  EXPECT_EQ(view.CursorLine, 3);
}

TEST_F(FindGoto, GotoBelowOneGoesToLineOneAndAbove32000AsksAgain) {
  SetLines({"a", "b", "c"});
  view.CursorLine = 2;
  bench.Type("0\rN");
  GotoLineNumber(bench.program, view);
  EXPECT_EQ(view.CursorLine, 0);
  EXPECT_EQ(session().LastGotoLine, 1);

  view.CursorLine = 2;
  bench.display.Watch("ENTER THE LINE NUMBER TO MOVE TO:");
  bench.Type("32001\r");
  bench.Keys({27});  // even Esc shows the prompt again after 32001
  bench.Type("-5\rN");
  GotoLineNumber(bench.program, view);
  EXPECT_EQ(view.CursorLine, 0);
  EXPECT_GE(bench.display.TimesShown("ENTER THE LINE NUMBER TO MOVE TO:"), 3);

  bench.Type("2.5\rN");  // halves go to the even neighbour
  GotoLineNumber(bench.program, view);
  // 2.5 becomes 2, which is index 1; rounding up would have given index 2.
  EXPECT_EQ(view.CursorLine, 1);
}

TEST_F(FindGoto, GotoKeepsTheColumnClampedToTheNewLine) {
  SetLines({"a long first line", "ab"});
  view.CursorColumn = 10;
  bench.Type("2\rN");
  GotoLineNumber(bench.program, view);
  EXPECT_EQ(view.CursorLine, 1);
  // "ab" has two characters, and the column may stand one past the last, so 10 becomes 3.
  EXPECT_EQ(view.CursorColumn, 3);
}

TEST_F(FindGoto, DeleteToEndOfLineFeedsTheUndeleteLine) {
  SetLines({"keep this", "x"});
  // Column 5 is the space after "keep", so the space goes too and opens the undelete text.
  view.CursorColumn = 5;
  EXPECT_EQ(DeleteToEndOfLine(bench.program, view), Redraw::Line);
  EXPECT_EQ(bench.program.editor.Lines[0], "keep");
  EXPECT_EQ(session().UndeleteLine, " this");

  // Deleting from column 1 empties the line but keeps it; ^U then puts "keep" in as a new line
  // above the empty one.
  view.CursorColumn = 1;
  DeleteToEndOfLine(bench.program, view);
  EXPECT_EQ(bench.program.editor.Lines[0], "");
  EXPECT_EQ(session().UndeleteLine, "keep");
  ApplyEditorKey(bench.program, view, Ctrl('U'));
  EXPECT_EQ(bench.program.editor.EditorLineCount, 3);
  EXPECT_EQ(bench.program.editor.Lines[0], "keep");
  EXPECT_EQ(bench.program.editor.Lines[1], "");

  view.CursorLine = 1;  // an empty line goes as ^Y
  DeleteToEndOfLine(bench.program, view);
  EXPECT_EQ(bench.program.editor.EditorLineCount, 2);
  EXPECT_EQ(bench.program.editor.Lines[1], "x");
  // Deleting an empty line leaves the saved text alone, so "keep" can still be brought back.
  EXPECT_EQ(session().UndeleteLine, "keep");

  view.CursorColumn = 2;  // at the end of "x": nothing
  EXPECT_EQ(DeleteToEndOfLine(bench.program, view), Redraw::None);
  EXPECT_EQ(bench.program.editor.Lines[1], "x");
  EXPECT_TRUE(bench.program.editor.EditorModified);
}

TEST_F(FindGoto, QuickMenuRunsTheChosenCommand) {
  CommentExample();
  const std::string title = "** QUICK MENU **";
  bench.display.Watch(title);
  // The first poll takes ^Q, and the menu reads the rest: 'i' for goto, then 2 and Y, which lead
  // to the empty line at index 2.
  bench.Keys({Ctrl('Q'), 'i', '2', 13, 'Y'});
  ApplyEditorKey(bench.program, view, bench.keyboard.Poll());
  EXPECT_GT(bench.display.TimesShown(title), 0);
  EXPECT_EQ(view.CursorLine, 2);

  bench.Keys({'y'});
  view.CursorColumn = 1;
  QuickMenu(bench.program, view);  // empty line: deleted
  EXPECT_EQ(bench.program.editor.EditorLineCount, 4);

  bench.Keys({'Z'});  // any other key closes the box
  QuickMenu(bench.program, view);
  EXPECT_EQ(bench.program.editor.EditorLineCount, 4);
  // No key is left, so the box consumed 'Z' as it closed.
  EXPECT_EQ(bench.keyboard.Remaining(), 0u);
}

}  // namespace
}  // namespace klvd
