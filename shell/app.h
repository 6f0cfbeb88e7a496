// The program from the command line to its exit status.
#pragma once

#include "shell/exit_status.h"
#include "shell/options.h"

namespace klvd {

int RunApplication(const ModernOptions& options);

// The full-screen program: takes the terminal, runs the start-up sequence
// and the main loop (or batch mode), gives the terminal back. `commandLine` is already
// normalized.
int RunInteractive(const ModernOptions& options, const std::string& commandLine);

}  // namespace klvd
