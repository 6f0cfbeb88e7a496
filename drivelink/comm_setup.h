// Port set-up: opening the configured port, autobauding the drive, and the
// Options-COMMUNICATIONS dialog that changes rate and port while running.
#pragma once

#include <cstddef>
#include <string>

#include "drivelink/comm_settings.h"

namespace klvd {

struct Comms;

// The open text for the current settings: ComPortName ":" BaudText
// ",N,8,1,RB16384,NON".
std::string PortOpenText(const Comms& comms);

// What the COM port `index` (0 is COM1) stands for, as the user is told it:
// "THE SIMULATED DRIVE", a network port as it was given ("tcp:lab-pc:3333"),
// or the device path followed by " - " and the USB adapter's maker, product
// and serial number where the system knows them, each through OutsideText.
// "" for a port without one.
std::string ComDeviceText(const Comms& comms, std::size_t index);

// The notice that names the current port's device, without the "** " and
// " **" around it: "COM1 IS /dev/ttyUSB0 - FTDI FT232R USB UART A6008isP".
// "" when ComPortName is no COM port with a device.
std::string ComDeviceNotice(const Comms& comms);

// Opens the port from the settings; on failure shows the error number box.
// Returns 0 or the error number.
int OpenDrivePort(Comms& comms);

// Closes the port first when `reopen` is set, then shows the offline prompt
// (offline) or opens the port and autobauds. A failed open leaves Offline as
// it was: later exchanges fail by time-out.
void StartCommunications(Comms& comms, bool reopen);

// Sends carriage returns until the drive answers (it measures the rate from
// them), then lets the answer finish arriving, without reading it, so the
// next command's answer is not taken from it. Returns true when the drive
// answered (or the autobaud was skipped once). On failure the port stays
// open; the user sees the help window, the 300-baud box, or in batch mode
// BatchCommFailed is set.
//
// With DriveLink::CheckPromptAfterAutobaud set, an answer only counts once a
// carriage return of its own is answered by a line end and the prompt and
// nothing else: a drive that was at another rate may answer the first
// carriage returns at its old one, garbage that a script's first command
// would otherwise be lost behind. What was waiting is dropped before each
// of a few tries; the clean answer is left waiting.
bool Autobaud(Comms& comms);

// The help window shown when autobauding fails; the key that closes it is
// put back so that the main loop receives it too.
void ShowCommunicationsHelp(Comms& comms);

// Options-COMMUNICATIONS: the rate list, then the port list, then a reopen.
void SelectCommunications(Comms& comms);

// The COM port check. For COM1..COM4: when the port has a device,
// ComPortName becomes "COM1".."COM4"; when not, the port becomes None, and
// the error tone and a message follow. Either way the result is copied to
// ComPortCode and returned. None stays None and changes nothing.
ComPort MapPortCode(Comms& comms, ComPort port);

}  // namespace klvd
