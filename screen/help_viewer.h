// The text file viewer and the help files it shows.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace klvd {

struct Ui;

// The lines of a text file's bytes: each ends at LF, a CR before the LF
// dropped; a last line without LF counts, an LF at the very end adds no
// empty line. Tabs expand to stops of 8.
std::vector<std::string> SplitTextLines(std::string_view bytes);

// The text file viewer: `name` (with the path the caller gives it) in a
// window over rows 3-22, scrolled with Up, Down, Left, Right, PgUp, PgDn,
// Home and End until Esc. A missing file shows "ERROR - COULD NOT FIND THE "
// + name + " HELP FILE" instead. Afterwards the screen and the cursor's
// place are restored, the cursor shown when `cursorOn` is 1 and hidden
// otherwise. The name matches an existing file whose name differs only in
// case.
void ViewHelpFile(Ui& ui, const std::string& name, int cursorOn);

// The help file `fileName` (DriveShort + "-HELP.TXT" or "-INTRO.TXT"):
// HomeDir + fileName when it is there, else the same name next to the
// program's executable, else in <executable's folder>/../share/kelvadrome/;
// when none has it, HomeDir + fileName, which the viewer reports as missing.
// `executable` is the program's own path ("" for /proc/self/exe).
std::string HelpFilePath(const Ui& ui, const std::string& fileName,
                         const std::string& executable = "");

// F1 and HELP > drive help, HELP > INTRO HELP: the viewer on the help file
// found by HelpFilePath.
void ViewDriveHelp(Ui& ui, int cursorOn);
void ViewIntroHelp(Ui& ui, int cursorOn);

}  // namespace klvd
