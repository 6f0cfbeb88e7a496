// Opening a file into the editor through the file dialog.
#pragma once

#include <string>

#include "screen/file_dialog.h"

namespace klvd {

struct Editing;

// The file dialog's request for the editor's text: the name offered and the
// document type's mask ("*." + FileExtension, which a typed wildcard may
// change when the type takes any file), in the program's colours, leaving
// the pointer hidden and the cursor on.
FileDialogRequest EditorFileRequest(const Editing& ed, FileDialogMode mode,
                                    const std::string& offered);

// The dialog in load mode with the screen and cursor saved around it;
// returns the chosen file name, or "" when cancelled.
std::string ChooseFileToLoad(Editing& ed, const std::string& mask, bool anyFile);

// The file dialog on the document type's mask with CurrentFileName
// proposed; a chosen file is loaded into the editor. Returns true when a
// file was loaded.
bool OpenFromDisk(Editing& ed);

}  // namespace klvd
