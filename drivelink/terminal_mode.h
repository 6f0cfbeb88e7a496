// Terminal mode on the main screen: typed keys go to the drive (or are
// echoed locally offline), the last ten command lines can be recalled with
// F3, and whatever the drive sends is shown in the terminal window.
//
// Online the screen shows typed characters only through the drive's echo;
// the program keeps its own copy of the line (DriveLink::TypedLine) so that
// a recall can erase it at the drive first.
#pragma once

#include <string>

namespace klvd {

struct Comms;

// One key code 1..255 from the main loop.
void HandleTerminalKey(Comms& comms, int key);

// Adds a line to the command history unless it equals the newest entry.
void AddToHistory(Comms& comms, const std::string& line);

// F3: puts the next older history entry on the drive's command line; after
// the oldest, one more press leaves an empty line. Presses less than 0.1 s
// after the last recall are ignored.
void RecallCommand(Comms& comms);

// Removes the typed line at the drive (backspaces and a carriage return,
// whose echo and fresh prompt are read and dropped) and blanks it on the
// screen.
void EraseTypedLine(Comms& comms);

// One pass of the incoming display: everything waiting goes into the
// terminal window in one write (and to the capture while it is on), then an
// overrun notice, then the port's device notices.
void ShowIncoming(Comms& comms);

// A device notice as the terminal window shows it: one that the port came
// back under another name is told by the COM port's name, since the path it
// was opened by no longer says which device it is. The paths in it pass
// OutsideText.
std::string DeviceNoticeText(const std::string& comPortName, const std::string& notice);

// Help > ERROR HISTORY: the drive's error list in a scrolling window.
void ShowErrorHistory(Comms& comms);

// Where received text goes while communications capture is on: into the
// editor (CaptureText).
void CaptureIncoming(Comms& comms, const std::string& text);

}  // namespace klvd
