// The command-line automation modes (--dump, --dump-tl, --diff,
// --send-changed): each works on the drive without the start-up screen and
// ends the program with its exit status.
#pragma once

#include <iosfwd>

#include "platform/settings.h"
#include "shell/exit_status.h"
#include "shell/options.h"

namespace klvd {

struct Program;

bool WantsAutomation(const ModernOptions& options);

// The whole run: the headless program on the real clock and serial ports
// (logged with --log), the configuration, the port, the mode. Results go to
// standard output, the terminal window's lines and problems to standard
// error.
int RunAutomation(const ModernOptions& options, const Settings& settings);

// The run on a program whose start-up defaults are set and whose COM ports
// are mapped: reads the configuration file of the current directory, applies
// the line's port and rate, opens the port, autobauds, selects its axis,
// does the mode and closes the port. Options that could not be taken are
// refused (kExitUsage). Results go to `out` (one line per variable for
// --diff and --send-changed), problems to `err`.
int RunAutomationOn(Program& program, const ModernOptions& options, std::ostream& out,
                    std::ostream& err);

}  // namespace klvd
