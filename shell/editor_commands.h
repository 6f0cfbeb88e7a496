// The steps the menu commands share around the editor: opening a file into
// the editor, the TL editor step and the TL file viewer (the save-changes
// question is save_to_disk's).
#pragma once

#include "editor/open_file.h"
#include "scope/save_to_disk.h"

namespace klvd {

struct Program;

// After TL variables were loaded or received: only when the command line
// holds the service word, the editor shows them, and a save-changes
// question follows when line 1 names the drive.
void TlEditorStep(Program& program);

// SETUP > VIEW TL: a chosen .DTL file in the text viewer; nothing is loaded
// into the editor.
void ViewTlFile(Program& program);

}  // namespace klvd
