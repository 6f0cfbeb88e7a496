// The program from the command line to its exit status.
#pragma once

#include "platform/settings.h"
#include "shell/exit_status.h"
#include "shell/options.h"

namespace klvd {

// `settings` are the environment's, read once as the program starts.
int RunApplication(const ModernOptions& options, const Settings& settings);

// The full-screen program: takes the terminal, runs the start-up sequence
// and the main loop (or batch mode), gives the terminal back. `commandLine` is already
// normalized.
int RunInteractive(const ModernOptions& options, const Settings& settings,
                   const std::string& commandLine);

}  // namespace klvd
