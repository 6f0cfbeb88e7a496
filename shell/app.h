// The program from the command line to its exit status.
#pragma once

#include "shell/options.h"

namespace klvd {

// Exit statuses of the program.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;  // a modern option could not be taken

int RunApplication(const ModernOptions& options);

// The full-screen program: takes the terminal, runs the start-up sequence
// and the main loop, gives the terminal back. `commandLine` is already
// normalized.
int RunInteractive(const ModernOptions& options, const std::string& commandLine);

}  // namespace klvd
