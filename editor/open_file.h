// Opening a file into the editor through the file dialog.
#pragma once

#include <string>

namespace klvd {

struct Editing;

// The dialog in load mode with the screen and cursor saved around it;
// returns the chosen file name, or "" when cancelled.
std::string ChooseFileToLoad(Editing& ed, const std::string& mask, bool anyFile);

// The file dialog on the document type's mask with CurrentFileName
// proposed; a chosen file is loaded into the editor. Returns true when a
// file was loaded.
bool OpenFromDisk(Editing& ed);

}  // namespace klvd
