#include "shell/editor_commands.h"

#include <string>

#include "drivelink/save_to_disk.h"
#include "editor/editor_buffer.h"
#include "editor/editor_files.h"
#include "editor/editor_view.h"
#include "editor/file_dialog.h"
#include "platform/files.h"
#include "screen/dialogs.h"
#include "shell/program.h"
#include "shell/utility_screens.h"

namespace klvd {

namespace {

// The dialog in load mode with the screen and cursor saved around it;
// returns the chosen file name, or "" when cancelled.
std::string ChooseFileToLoad(Program& program, const std::string& mask, bool anyFile) {
  TextScreen& screen = program.screen;
  screen.SetTextColors(program.colors.NormalFg, program.colors.NormalBg);
  SaveBuffer saved = screen.SaveAll();
  CursorState cursor = screen.Cursor();

  std::string name = program.editor.CurrentFileName;
  std::string fileMask = mask;
  std::string drive, directory, chosenName, chosenExtension;
  int result = file_dialog::Cancelled;
  FileDialog(program, name, fileMask, "*.*", drive, directory, chosenName, chosenExtension, result,
             file_dialog::Load, anyFile ? 1 : 0, program.colors.NormalAttr,
             program.colors.ReverseAttr, 2);

  screen.RestoreAll(saved);
  screen.Cursor() = cursor;
  if (result != file_dialog::Accepted) return "";
  return chosenName + "." + chosenExtension;
}

void ShowMessage(Program& program, const std::string& text, int width) {
  std::string key;
  MessageBox(program, text, key, width, program.colors.NormalAttr, program.colors.ReverseAttr, 2);
}

}  // namespace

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

bool OpenFromDisk(Program& program) {
  EditorBuffer& editor = program.editor;
  std::string file = ChooseFileToLoad(program, "*." + editor.FileExtension, editor.FileExtension == "*");
  if (file.empty()) return false;
  editor.CurrentFileName = file;
  if (std::string onDisk = FindIgnoringCase(file); !onDisk.empty()) file = onDisk;
  // A file that vanished or could not be read is not "loaded": the command
  // must not go on with the old text as if it were the file's.
  return LoadEditorFile(program, file);
}

void TlEditorStep(Program& program) {
  const Branding& branding = program.branding;
  if (branding.ServiceWord.empty() ||
      program.commandLine.find(branding.ServiceWord) == std::string::npos)
    return;
  RunEditor(program, branding.CompanyName, branding.ProductTitle);
  if (program.editor.Lines[0].find(branding.DriveName) != std::string::npos) CheckEditorModified(program);
}

void ViewTlFile(Program& program) {
  std::string file = ChooseFileToLoad(program, "*.DTL", false);
  if (file.empty()) return;
  program.editor.CurrentFileName = file;
  ViewHelpFile(program, file, 1);
}

}  // namespace klvd
