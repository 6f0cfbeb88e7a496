#include "editor/find_goto.h"

#include <algorithm>
#include <array>

#include "editor/memory_usage.h"
#include "screen/dialogs.h"
#include "screen/edit_field.h"
#include "screen/keys.h"
#include "shell/numbers.h"
#include "shell/program.h"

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

bool AskAgain(int exitCode) { return exitCode == field_exit::Tab || exitCode == field_exit::Down; }

char Upper(char ch) { return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch; }

bool ContainsUpper(const std::string& line, const std::string& upperText) {
  return std::search(line.begin(), line.end(), upperText.begin(), upperText.end(),
                     [](char a, char b) { return Upper(a) == b; }) != line.end();
}

void ShowMessage(Program& program, const std::string& text) {
  std::string key;
  MessageBox(program, text, key, 35, program.colors.NormalAttr, program.colors.ReverseAttr,
             kDialogExitMode);
}

}  // namespace

QuickCommand QuickMenuCommand(const std::string& key) {
  const QuickCommand command = ChosenByLetter(key, kQuickKeys, QuickCommand::None);
  if (command == QuickCommand::None && key == std::string(1, kMemoryUsageKey))
    return QuickCommand::MemoryUsage;
  return command;
}

Redraw QuickMenu(Program& program, EditorView& view) {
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
  TextBox(program, lines, key, 6, width, program.colors.NormalAttr, program.colors.ReverseAttr,
          kDialogExitMode);
  switch (QuickMenuCommand(key)) {
    case QuickCommand::Find:
      return FindString(program, view);
    case QuickCommand::Goto:
      return GotoLineNumber(program, view);
    case QuickCommand::RepeatFind:
      return RepeatLastFind(program, view);
    case QuickCommand::DeleteToEnd:
      return DeleteToEndOfLine(program, view);
    case QuickCommand::MemoryUsage:
      ShowProgramMemoryUsage(program);
      return Redraw::Full;
    case QuickCommand::None:
      break;
  }
  return Redraw::Full;
}

Redraw FindString(Program& program, EditorView& view) {
  std::string text = program.editor.Session.LastSearchText;
  const std::string prompt = "ENTER THE " + program.branding.DriveShort + " STRING TO FIND:";
  for (;;) {
    int exitCode = 0;
    InputBox(program, prompt, text, exitCode, 20, program.colors.NormalAttr,
             program.colors.ReverseAttr);
    if (Accepted(exitCode)) break;
    if (!AskAgain(exitCode)) return Redraw::Full;
  }
  return SearchForward(program, view, UpperCaseText(text));
}

Redraw RepeatLastFind(Program& program, EditorView& view) {
  return SearchForward(program, view, program.editor.Session.LastSearchText);
}

Redraw SearchForward(Program& program, EditorView& view, const std::string& text) {
  EditorBuffer& editor = program.editor;
  for (int i = view.CursorLine + 1; i < editor.EditorLineCount; ++i) {
    if (!ContainsUpper(editor.Lines[static_cast<std::size_t>(i)], text)) continue;
    view.CursorLine = i;
    view.CursorColumn = 1;
    FitToLine(editor, view);
    editor.Session.LastSearchText = text;
    return Redraw::Full;
  }
  ErrorTone(program);
  ShowMessage(program, program.branding.DriveShort + " STRING \"" + text + "\" NOT FOUND");
  return Redraw::Full;
}

Redraw GotoLineNumber(Program& program, EditorView& view) {
  EditorBuffer& editor = program.editor;
  EditorSession& session = editor.Session;
  std::string text = std::to_string(session.LastGotoLine == 0 ? 1 : session.LastGotoLine);
  double value = 0;
  for (;;) {
    int exitCode = 0;
    InputBox(program, "ENTER THE LINE NUMBER TO MOVE TO:", text, exitCode, 5,
             program.colors.NormalAttr, program.colors.ReverseAttr);
    value = ReadNumber(text);
    if (value > kMaxGotoLine) continue;
    if (Accepted(exitCode)) break;
    if (!AskAgain(exitCode)) return Redraw::Full;
  }
  const int n = static_cast<int>(std::max<long long>(RoundHalfEven(value), 1));

  std::string answer = "Y";
  AskYesNo(program, "IGNORE COMMENTS ?", answer, program.colors.NormalAttr,
           program.colors.ReverseAttr, kDialogExitMode);
  if (answer == "Y" || answer == "N") {
    const int target =
        answer == "Y" ? ProgramLineIndex(editor, n) : (n > editor.EditorLineCount ? -1 : n - 1);
    if (target < 0) {
      ShowMessage(program, "SORRY - THAT LINE DOES NOT EXIST !");
      return Redraw::Full;
    }
    view.CursorLine = target;
  }
  FitToLine(editor, view);
  session.LastGotoLine = n;
  return Redraw::Full;
}

Redraw DeleteToEndOfLine(Program& program, EditorView& view) {
  EditorBuffer& editor = program.editor;
  editor.EditorModified = true;
  std::string& line = editor.Lines[static_cast<std::size_t>(view.CursorLine)];
  if (line.empty()) {
    DeleteCursorLine(editor, view);
    return Redraw::Full;
  }
  const auto at = static_cast<std::size_t>(view.CursorColumn - 1);
  if (at >= line.size()) return Redraw::None;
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
  return firstText < comment;
}

int ProgramLineIndex(const EditorBuffer& editor, int n) {
  int count = 0;
  for (int i = 0; i < editor.EditorLineCount; ++i) {
    if (IsProgramLine(editor.Lines[static_cast<std::size_t>(i)]) && ++count == n) return i;
  }
  return -1;
}

}  // namespace klvd
