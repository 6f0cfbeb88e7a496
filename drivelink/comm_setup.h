// Port set-up: opening the configured port, autobauding the drive, and the
// Options-COMMUNICATIONS dialog that changes rate and port while running.
#pragma once

#include <string>

namespace klvd {

struct Program;

// The open text for the current settings: ComPortName ":" BaudText
// ",N,8,1,RB16384,NON".
std::string PortOpenText(const Program& program);

// Opens the port from the settings; on failure shows the error number box.
// Returns 0 or the error number.
int OpenDrivePort(Program& program);

// Closes the port first when `reopen` is set, then shows the offline prompt
// (offline) or opens the port and autobauds. A failed open leaves Offline as
// it was: later exchanges fail by time-out.
void StartCommunications(Program& program, bool reopen);

// Sends carriage returns until the drive answers (it measures the rate from
// them), then lets the answer finish arriving, without reading it, so the
// next command's answer is not taken from it. Returns true when the drive
// answered (or the autobaud was skipped once). On failure the port stays
// open; the user sees the help window, the 300-baud box, or in batch mode
// BatchCommFailed is set.
bool Autobaud(Program& program);

// The help window shown when autobauding fails; the key that closes it is
// put back so that the main loop receives it too.
void ShowCommunicationsHelp(Program& program);

// Options-COMMUNICATIONS: the rate list, then the port list, then a reopen.
void SelectCommunications(Program& program);

}  // namespace klvd
