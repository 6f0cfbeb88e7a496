#include "scope/save_to_disk.h"

#include <string>
#include <vector>

#include "screen/terminal_window.h"
#include "editor/file_dialog.h"
#include "platform/files.h"
#include "scope/scope_file.h"
#include "screen/dialogs.h"
#include "shell/program.h"
#include "screen/runtime_error.h"

namespace klvd {

namespace {

bool StripsExtension(const std::string& type) {
  return type == "1" || type == "2" || type == "3" || type == "4" || type == "6";
}

// The dialog in save mode; false when it was not accepted.
bool ChooseSaveName(Program& program, std::string& fileName) {
  EditorBuffer& editor = program.editor;
  TextScreen& screen = program.screen;
  SaveBuffer saved = screen.SaveAll();
  int row = screen.CursorRow();
  int col = screen.CursorCol();

  std::string name = editor.CurrentFileName;
  std::string mask = "*." + editor.FileExtension;
  std::string drive, directory, chosenName, chosenExtension;
  int result = file_dialog::Cancelled;
  FileDialog(program, name, mask, "*.*", drive, directory, chosenName, chosenExtension, result,
             file_dialog::Save, editor.FileExtension == "*" ? 1 : 0, program.colors.NormalAttr,
             program.colors.ReverseAttr, 2);

  screen.RestoreAll(saved);
  screen.Locate(row, col, true);
  if (result != file_dialog::Accepted) return false;
  fileName = chosenName + "." + chosenExtension;
  return true;
}

}  // namespace

bool SaveToDisk(Program& program) {
  EditorBuffer& editor = program.editor;
  std::string& current = editor.CurrentFileName;
  if (StripsExtension(editor.DocumentType) && !current.empty()) {
    if (auto dot = current.find('.'); dot != std::string::npos) current.erase(dot);
  }
  if (editor.DocumentType == "4" &&
      editor.Lines[0].find(program.branding.DriveName) == std::string::npos) {
    std::string key;
    MessageBox(program, "ERROR - INVALID START OF TL VARIABLE DATA", key, 42,
               program.colors.NormalAttr, program.colors.ReverseAttr, 2);
    return false;
  }
  std::string fileName;
  if (!ChooseSaveName(program, fileName)) return false;
  current = fileName;
  TerminalAnnounce(program, "SAVING " + editor.TypeDescription + " TO DISK");

  std::vector<std::string> scopeLines;
  if (editor.DocumentType == "6") scopeLines = ScopeFileLines(editor);
  AtomicFile file(current);
  for (int i = 0; i < editor.EditorLineCount && file.Error() == 0; ++i) {
    const std::string& line = editor.DocumentType == "6" ? scopeLines[i] : editor.Lines[i];
    if (file.Write(line + "\r\n")) TerminalWrite(program, ".");
  }
  if (int systemError = file.Commit(); systemError != 0) {
    RaiseRuntimeError(program, RuntimeErrorFromErrno(systemError));
    return false;
  }
  editor.EditorModified = false;
  TerminalAnnounce(program, editor.TypeDescription + " SAVED TO DISK FILENAME -> " + current);
  editor.DisplayName = current;
  return true;
}

void CheckEditorModified(Program& program) {
  EditorBuffer& editor = program.editor;
  if (!editor.EditorModified) return;
  if (IsEditorEmpty(editor)) {
    ShowMessage(program, "SORRY - THE BUFFER IS EMPTY !", 35);
    return;
  }
  std::string answer = "Y";
  AskYesNo(program, "THE EDITOR HAS BEEN MODIFIED - DO YOU WANT TO SAVE IT TO DISK ?", answer,
           program.colors.NormalAttr, program.colors.ReverseAttr, 2);
  if (answer == "Y") {
    SaveToDisk(program);
  } else if (answer == "N") {
    editor.EditorModified = false;
  }
}

}  // namespace klvd
