/*
 * Runs the editor on TL variables when the command line carries the service word, and lets a
 * chosen TL file be viewed.
 */
#include "shell/editor_commands.h"

#include <string>

#include "editor/editor_buffer.h"
#include "editor/editor_files.h"
#include "editor/editor_view.h"
#include "platform/files.h"
#include "scope/save_to_disk.h"
#include "screen/dialogs.h"
#include "shell/program.h"
#include "shell/utility_screens.h"

namespace klvd {

void TlEditorStep(Program& program) {
  const Branding& branding = program.branding;
  // The empty word is refused first, because a search for empty text succeeds in every command
  // line.
  if (branding.ServiceWord.empty() ||
      program.commandLine.find(branding.ServiceWord) == std::string::npos)
    return;
  RunEditor(program, branding.CompanyName, branding.ProductTitle);
  if (program.editor.Lines[0].find(branding.DriveName) != std::string::npos) CheckEditorModified(program);
}

void ViewTlFile(Program& program) {
  std::string file = ChooseFileToLoad(program, "*.DTL", false);
  // No file was chosen, so the current file name stays.
  if (file.empty()) return;
  program.editor.CurrentFileName = file;
  ViewHelpFile(program, file, 1);
}

}  // namespace klvd
