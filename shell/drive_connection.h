// Reaching the drive from the command line, as the modes without the
// start-up screen do it: the line the options choose, the configuration
// of the current directory, the port opened, the drive autobauded and the
// axis addressed.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>

#include "shell/options.h"

namespace klvd {

struct Program;

// Reads the configuration file of the current directory (its problems to
// `err`) and sets up the terminal window and the colours it gives.
void TakeConfiguration(Program& program, std::ostream& err);

// Sends the addressing of `axis` ("\\" and the axis) and waits for the
// prompt of the drive at it; false when none answers.
bool AddressAxis(Program& program, const std::string& axis);

// Opens the port (the line's port and rate in place of the configured
// ones), wakes the drive and addresses the line's axis. kExitOk, or the
// status with the reason written.
// The autobaud there waits for a clean prompt (Autobaud in
// drivelink/comm_setup.h).
int ConnectToDrive(Program& program, const LineOptions& line, std::ostream& err);

// Closes the port when it goes out of scope, however the mode ends.
struct PortClosedAtEnd {
  Program& program;
  ~PortClosedAtEnd();
};

// The open port's notices (a stale lock taken over, a lock folder that took
// no lock file, ...) as "kelvadrome: TEXT" lines, for the runs without a
// terminal window on the screen.
void WriteLinkNotices(Program& program, std::ostream& err);

}  // namespace klvd
