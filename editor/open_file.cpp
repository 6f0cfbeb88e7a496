#include "editor/open_file.h"

#include "editor/editor_buffer.h"
#include "editor/editor_files.h"
#include "editor/file_dialog.h"
#include "platform/files.h"
#include "shell/program.h"

namespace klvd {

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

}  // namespace klvd
