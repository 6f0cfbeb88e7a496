// The serial layer the drive link talks through: one port at a time, opened
// from an open text ("COM1:9600,N,8,1,RB16384,NON") onto the device the COM
// name stands for (program.config.ComPorts), and the link's state.
//
// Every operation is harmless while no port is open: nothing is sent,
// nothing is waiting, reads come back empty. Waits block on the clock (which
// wakes on serial data and keys) and never spin.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "platform/serial_port.h"

namespace klvd {

struct Comms;

// The drive link's own state beside CommSettings.
struct DriveLink {
  // The open port; null while closed.
  std::unique_ptr<SerialLink> Port;
  // Characters already taken from the port but not yet read by anyone: they
  // count as waiting and are read first (the autobaud looks at the drive's
  // answer without consuming it).
  std::string Held;
  // Set when autobauding fails in batch mode; batch mode then ends with its
  // failure message.
  bool BatchCommFailed = false;
  // Set by the runs that carry out a script, where no one types again after
  // a line noise: the autobaud then also needs a carriage return answered
  // by the prompt and nothing else (Autobaud in drivelink/comm_setup.h).
  bool CheckPromptAfterAutobaud = false;
  // What was typed online since the last Enter, Esc or erase, as sent.
  std::string TypedLine;
  // Set by the first printable character typed online.
  bool LineTyped = false;
};

// ComOpen's error numbers, shown to the user as they are.
inline constexpr int kComInUse = 52;
inline constexpr int kComNoDevice = 54;
inline constexpr int kComInvalid = 5;

// ComUartType's value for a chip with a working 16-byte FIFO.
inline constexpr int kUartWithFifo = 3;

// Opens the port an open text describes: "COMn:" rate ",N,8,1,RB" bytes
// ",NON". Returns 0, 5 for a text or rate this layer cannot take, 52 when a
// port is already open, 54 when the COM name has no device, or what the
// platform gives. A failure the platform explains puts its explanation into
// the terminal window as a notice. Nothing is left open on failure.
int ComOpen(Comms& comms, const std::string& openText);

// Releases the port and drops whatever was waiting.
void ComClose(Comms& comms);

// Characters waiting to be read.
int ComWaiting(Comms& comms);

// Removes and returns up to n waiting characters, oldest first. Never waits.
std::string ComRead(Comms& comms, int n);

// The characters up to the next carriage return (the CR and one line feed
// right behind it are consumed, not returned), at most 256. Gives up after
// units x 16 PC ticks (0.88 s a unit) and returns what it has.
std::string ComReadLine(Comms& comms, int units);

// Every character waiting, left waiting: a look at the drive's answer that
// consumes nothing.
std::string_view ComPeek(Comms& comms);

// Transmits every character, in order, before returning.
void ComWrite(Comms& comms, std::string_view text);

// Discards everything waiting and clears the overrun indication.
void ComFlush(Comms& comms);

// True when a character was lost to a full receive buffer since the last
// ComFlush.
bool ComOverrun(Comms& comms);

// Base addresses of COM1..COM4: the PC's standard address for a port that has
// a device, 0 for one that has none.
std::array<int, 4> ComAddresses(const Comms& comms);

// The chip at a port address. Devices here have no FIFO the program sets.
int ComUartType(const Comms& comms, int address);

// Receive FIFO trigger level: the platform's driver buffers on its own, so
// there is nothing to set.
void ComSetFifo(Comms& comms, int level);

// The one wait of the drive link: shows the screen, then blocks until the
// deadline or until serial data or a key may have arrived. Keys put back
// into the program's key buffer do not end it, so a wait for the drive never
// spins on them.
void ComWaitUntil(Comms& comms, double deadline);

// Waits until the clock has gone past `deadline` (not merely reached it),
// or until data or a key may have arrived. For time-outs of the form
// "clock > start + t".
void ComWaitPast(Comms& comms, double deadline);

}  // namespace klvd
