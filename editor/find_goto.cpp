/*
 * Runs the quick menu and its commands on the editor's lines and cursor. QuickMenu shows the box,
 * turns the returned key into a command and passes on the redraw that the command asks for. Both
 * find commands end in SearchForward, which records a text as the last one searched for when it is
 * found. Line indexes count from 0, while the cursor column and the line numbers a user types
 * count from 1.
 */
#include "editor/find_goto.h"

#include <algorithm>
#include <array>

#include "base/numbers.h"
#include "editor/editing.h"
#include "editor/memory_usage.h"
#include "screen/dialogs.h"
#include "screen/edit_field.h"
#include "screen/keys.h"

namespace klvd {

namespace {

using QuickBinding = LetterBinding<QuickCommand>;

constexpr std::array kQuickKeys{
    QuickBinding{'F', QuickCommand::Find},
    QuickBinding{'I', QuickCommand::Goto},
    QuickBinding{'L', QuickCommand::RepeatFind},
    QuickBinding{'Y', QuickCommand::DeleteToEnd},
};

// ^O has no line in the box; the pull-down menu's "SHOW SIZE OF EDITOR"
// sends it.
constexpr char kMemoryUsageKey = 'O' - 64;

constexpr int kDialogExitMode = 2;
constexpr int kMaxGotoLine = 32000;

bool Accepted(int exitCode) {
  return exitCode == field_exit::Enter || exitCode == field_exit::Click;
}

// These exits neither accept nor cancel: the asking loops show the box again with the text typed
// so far.
bool AskAgain(int exitCode) { return exitCode == field_exit::Tab || exitCode == field_exit::Down; }

char Upper(char ch) { return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch; }

// `upperText` must already be in capitals, since only the characters of `line` are folded. An
// empty text is found in any line that is not empty.
bool ContainsUpper(const std::string& line, const std::string& upperText) {
  return std::search(line.begin(), line.end(), upperText.begin(), upperText.end(),
                     [](char a, char b) { return Upper(a) == b; }) != line.end();
}

void ShowMessage(Editing& ed, const std::string& text) { ShowMessage(ed, text, 35); }

}  // namespace

QuickCommand QuickMenuCommand(const std::string& key) {
  const QuickCommand command = ChosenByLetter(key, kQuickKeys, QuickCommand::None);
  // Tested only after the letter table has found nothing, so the table's keys come first.
  if (command == QuickCommand::None && key == std::string(1, kMemoryUsageKey))
    return QuickCommand::MemoryUsage;
  return command;
}

Redraw QuickMenu(Editing& ed, EditorView& view) {
  const std::vector<std::string> lines = {
      "",
      "** QUICK MENU **",
      "FIND A STRING         - ^F or F",
      "REPEAT LAST FIND      - ^L or L",
      "GOTO A LINE NUMBER    - ^I or I",
      "DELETE TO END OF LINE - ^Y or Y",
      "Please make a selection ----> ",
  };
  std::string key;
  int width = 35;
  TextBox(ed, lines, key, 6, width, ed.colors.NormalAttr, ed.colors.ReverseAttr,
          kDialogExitMode);
  switch (QuickMenuCommand(key)) {
    case QuickCommand::Find:
      return FindString(ed, view);
    case QuickCommand::Goto:
      return GotoLineNumber(ed, view);
    case QuickCommand::RepeatFind:
      return RepeatLastFind(ed, view);
    case QuickCommand::DeleteToEnd:
      return DeleteToEndOfLine(ed, view);
    case QuickCommand::MemoryUsage:
      ShowProgramMemoryUsage(ed);
      return Redraw::Full;
    case QuickCommand::None:
      break;
  }
  return Redraw::Full;
}

Redraw FindString(Editing& ed, EditorView& view) {
  std::string text = ed.editor.Session.LastSearchText;
  const std::string prompt = "ENTER THE " + ed.branding.DriveShort + " STRING TO FIND:";
  for (;;) {
    int exitCode = 0;
    InputBox(ed, prompt, text, exitCode, 20, ed.colors.NormalAttr,
             ed.colors.ReverseAttr);
    if (Accepted(exitCode)) break;
    if (!AskAgain(exitCode)) return Redraw::Full;
  }
  return SearchForward(ed, view, UpperCaseText(text));
}

Redraw RepeatLastFind(Editing& ed, EditorView& view) {
  // Passes the stored text as it is, so it has to be in capitals already, as FindString leaves it.
  return SearchForward(ed, view, ed.editor.Session.LastSearchText);
}

Redraw SearchForward(Editing& ed, EditorView& view, const std::string& text) {
  EditorBuffer& editor = ed.editor;
  // Starting below the cursor line lets a repeated find move on; several matches in one line count
  // as one stop.
  for (int i = view.CursorLine + 1; i < editor.EditorLineCount; ++i) {
    if (!ContainsUpper(editor.Lines[static_cast<std::size_t>(i)], text)) continue;
    view.CursorLine = i;
    view.CursorColumn = 1;
    FitToLine(editor, view);
    // From RepeatLastFind `text` is this very string, and assigning a string to itself leaves it
    // unchanged.
    editor.Session.LastSearchText = text;
    return Redraw::Full;
  }
  ErrorTone(ed);
  ShowMessage(ed, ed.branding.DriveShort + " STRING \"" + text + "\" NOT FOUND");
  return Redraw::Full;
}

Redraw GotoLineNumber(Editing& ed, EditorView& view) {
  EditorBuffer& editor = ed.editor;
  EditorSession& session = editor.Session;
  std::string text = std::to_string(session.LastGotoLine == 0 ? 1 : session.LastGotoLine);
  double value = 0;
  for (;;) {
    int exitCode = 0;
    InputBox(ed, "ENTER THE LINE NUMBER TO MOVE TO:", text, exitCode, 5,
             ed.colors.NormalAttr, ed.colors.ReverseAttr);
    value = ReadNumber(text);
    if (value > kMaxGotoLine) continue;
    if (Accepted(exitCode)) break;
    if (!AskAgain(exitCode)) return Redraw::Full;
  }
  // Zero and negative numbers become 1, so n - 1 below is never a negative index, and the limit
  // tested in the loop keeps the value within an int.
  const int n = static_cast<int>(std::max<long long>(RoundHalfEven(value), 1));

  std::string answer = "Y";
  AskYesNo(ed, "IGNORE COMMENTS ?", answer, ed.colors.NormalAttr,
           ed.colors.ReverseAttr, kDialogExitMode);
  if (answer == "Y" || answer == "N") {
    // With the lines ";a", "x", "" and "y", number 2 leads to index 2 when comments are ignored,
    // as the empty line counts, and to index 1 when they are not. A number past the end gives -1
    // either way, and the early return then leaves LastGotoLine as it was.
    const int target =
        answer == "Y" ? ProgramLineIndex(editor, n) : (n > editor.EditorLineCount ? -1 : n - 1);
    if (target < 0) {
      ShowMessage(ed, "SORRY - THAT LINE DOES NOT EXIST !");
      return Redraw::Full;
    }
    view.CursorLine = target;
  }
  FitToLine(editor, view);
  session.LastGotoLine = n;
  return Redraw::Full;
}

Redraw DeleteToEndOfLine(Editing& ed, EditorView& view) {
  EditorBuffer& editor = ed.editor;
  editor.EditorModified = true;
  std::string& line = editor.Lines[static_cast<std::size_t>(view.CursorLine)];
  if (line.empty()) {
    // `line` refers into the buffer and must not be used after this call.
    DeleteCursorLine(editor, view);
    return Redraw::Full;
  }
  const auto at = static_cast<std::size_t>(view.CursorColumn - 1);
  // At or past the end there is nothing to cut, and substr would throw for a start beyond the end.
  if (at >= line.size()) return Redraw::None;
  // Saved before the erase: "ABCDEF" with the cursor in column 4 keeps "ABC" and puts "DEF" in the
  // undelete line.
  editor.Session.UndeleteLine = line.substr(at);
  line.erase(at);
  return Redraw::Line;
}

std::string UpperCaseText(const std::string& text) {
  std::string upper = text;
  std::transform(upper.begin(), upper.end(), upper.begin(), Upper);
  return upper;
}

bool IsProgramLine(const std::string& line) {
  const std::size_t comment = line.find(';');
  if (comment == std::string::npos) return true;  // empty lines included
  const std::size_t firstText = line.find_first_not_of(' ');
  // The ";" is itself non-blank, so a first text always exists here: "  ;x" gives 2 < 2, a comment
  // line, and "A ;x" gives 0 < 2, a program line. Lines of blanks alone have already counted as
  // program lines.
  return firstText < comment;
}

int ProgramLineIndex(const EditorBuffer& editor, int n) {
  int count = 0;
  for (int i = 0; i < editor.EditorLineCount; ++i) {
    // The && keeps comment lines from advancing the count.
    if (IsProgramLine(editor.Lines[static_cast<std::size_t>(i)]) && ++count == n) return i;
  }
  return -1;
}

}  // namespace klvd
