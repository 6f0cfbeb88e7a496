/*
 * Lets the user pick a file in the file dialog and loads it into the editor. OpenFromDisk passes
 * the document type's mask to ChooseFileToLoad, which builds its request with EditorFileRequest,
 * runs the dialog and puts the screen back. An empty name means nothing was chosen and stops the
 * command before the editor is changed.
 */
#include "editor/open_file.h"

#include "editor/editing.h"
#include "editor/editor_buffer.h"
#include "editor/editor_files.h"
#include "platform/files.h"
#include "screen/file_dialog.h"

namespace klvd {

FileDialogRequest EditorFileRequest(const Editing& ed, FileDialogMode mode,
                                    const std::string& offered) {
  const EditorBuffer& editor = ed.editor;
  FileDialogRequest request;
  request.mode = mode;
  request.name = offered;
  request.mask = "*." + editor.FileExtension;
  request.maskMayChange = editor.FileExtension == "*";
  request.normalAttr = ed.colors.NormalAttr;
  request.reverseAttr = ed.colors.ReverseAttr;
  request.exitMode = FileDialogExitMode::PointerHiddenCursorOn;
  return request;
}

std::string ChooseFileToLoad(Editing& ed, const std::string& mask, bool anyFile) {
  TextScreen& screen = ed.screen;
  screen.SetTextColors(ed.colors.NormalFg, ed.colors.NormalBg);
  SaveBuffer saved = screen.SaveAll();
  CursorState cursor = screen.Cursor();

  FileDialogRequest request =
      EditorFileRequest(ed, FileDialogMode::Load, ed.editor.CurrentFileName);
  // Replaces the mask and the wildcard permission derived from FileExtension with the caller's
  // own.
  request.mask = mask;
  request.maskMayChange = anyFile;
  const FileDialogResult chosen = FileDialog(ed, request);

  screen.RestoreAll(saved);
  screen.Cursor() = cursor;
  if (chosen.status != FileDialogStatus::Accepted) return "";
  return chosen.chosenName + "." + chosen.chosenExtension;
}

bool OpenFromDisk(Editing& ed) {
  EditorBuffer& editor = ed.editor;
  std::string file = ChooseFileToLoad(ed, "*." + editor.FileExtension, editor.FileExtension == "*");
  if (file.empty()) return false;
  editor.CurrentFileName = file;
  // CurrentFileName has already taken the name as chosen; the spelling found on disk, when there
  // is one, goes to the load.
  if (std::string onDisk = FindIgnoringCase(file); !onDisk.empty()) file = onDisk;
  // A file that vanished or could not be read is not "loaded": the command
  // must not go on with the old text as if it were the file's.
  return LoadEditorFile(ed, file);
}

}  // namespace klvd
