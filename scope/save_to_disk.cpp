/*
 * Carries the editor buffer from memory to a named file and guards it against loss. SaveToDisk
 * settles the name in a dialog, turns the lines into their file form, writes them through one
 * FileSave and clears the modified flag once Commit reports 0. CheckEditorModified asks first and
 * hands a Y to SaveToDisk, so a save that is cancelled or fails leaves the flag set for the next
 * question.
 */
#include "scope/save_to_disk.h"

#include <string>
#include <vector>

#include "drivelink/comms.h"
#include "editor/open_file.h"
#include "platform/files.h"
#include "scope/scope_file.h"
#include "screen/dialogs.h"
#include "screen/file_dialog.h"
#include "screen/runtime_error.h"
#include "screen/terminal_window.h"

namespace klvd {

namespace {

bool StripsExtension(DocumentKind type) {
  return type != DocumentKind::General && type != DocumentKind::Unknown;
}

// The dialog in save mode; false when it was not accepted.
bool ChooseSaveName(Comms& tools, std::string& fileName) {
  EditorBuffer& editor = tools.editor;
  TextScreen& screen = tools.screen;
  // The screen and the cursor place are taken before the dialog draws and put back whether or not
  // a name was accepted.
  SaveBuffer saved = screen.SaveAll();
  int row = screen.CursorRow();
  int col = screen.CursorCol();

  const FileDialogResult chosen =
      FileDialog(tools, EditorFileRequest(tools, FileDialogMode::Save, editor.CurrentFileName));

  screen.RestoreAll(saved);
  screen.Locate(row, col, true);
  if (chosen.status != FileDialogStatus::Accepted) return false;
  fileName = chosen.chosenName + "." + chosen.chosenExtension;
  return true;
}

}  // namespace

bool SaveToDisk(Comms& tools) {
  EditorBuffer& editor = tools.editor;
  std::string& current = editor.CurrentFileName;
  // For these types the old extension is cut before the dialog, whose result brings its own:
  // RUN1.OLD is offered as RUN1.
  if (StripsExtension(editor.DocumentType) && !current.empty()) {
    if (auto dot = current.find('.'); dot != std::string::npos) current.erase(dot);
  }
  if (editor.DocumentType == DocumentKind::TlVariables &&
      editor.Lines[0].find(tools.branding.DriveName) == std::string::npos) {
    std::string key;
    MessageBox(tools, "ERROR - INVALID START OF TL VARIABLE DATA", key, 42,
               tools.colors.NormalAttr, tools.colors.ReverseAttr, 2);
    return false;
  }
  std::string fileName;
  if (!ChooseSaveName(tools, fileName)) return false;
  current = fileName;
  TerminalAnnounce(tools, "SAVING " + editor.TypeDescription + " TO DISK");

  std::vector<std::string> scopeLines;
  // ScopeFileLines gives one line for each editor line, so the index i fits both lists in the loop
  // below.
  if (editor.DocumentType == DocumentKind::ScopeData) scopeLines = ScopeFileLines(editor);
  FileSave file(current);
  // Writing stops at the first error; the result of Commit then decides whether the save counts.
  for (int i = 0; i < editor.EditorLineCount && file.Error() == 0; ++i) {
    const std::string& line =
        editor.DocumentType == DocumentKind::ScopeData ? scopeLines[i] : editor.Lines[i];
    if (file.Write(line + "\r\n")) TerminalWrite(tools, ".");
  }
  if (int systemError = file.Commit(); systemError != 0) {
    RaiseRuntimeError(tools, RuntimeErrorFromErrno(systemError));
    return false;
  }
  editor.EditorModified = false;
  TerminalAnnounce(tools, editor.TypeDescription + " SAVED TO DISK FILENAME -> " + current);
  editor.DisplayName = current;
  return true;
}

void CheckEditorModified(Comms& tools) {
  EditorBuffer& editor = tools.editor;
  if (!editor.EditorModified) return;
  if (IsEditorEmpty(editor)) {
    ShowMessage(tools, "SORRY - THE BUFFER IS EMPTY !", 35);
    return;
  }
  std::string answer = "Y";
  AskYesNo(tools, "THE EDITOR HAS BEEN MODIFIED - DO YOU WANT TO SAVE IT TO DISK ?", answer,
           tools.colors.NormalAttr, tools.colors.ReverseAttr, 2);
  if (answer == "Y") {
    SaveToDisk(tools);
  } else if (answer == "N") {
    editor.EditorModified = false;
  }
}

}  // namespace klvd
