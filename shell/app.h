// The program from the command line to its exit status.
#pragma once

#include "shell/options.h"

namespace klvd {

// Exit statuses of the program.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;  // a modern option could not be taken
// Batch mode ("/L"): 0 only when the whole file went to the drive with no
// error answer.
inline constexpr int kExitBatchNoComms = 3;       // no drive answered, the port did not open, or offline
inline constexpr int kExitBatchBadFile = 4;       // file missing, not .DVA/.DTL, or unreadable
inline constexpr int kExitBatchAborted = 5;       // transfer stopped early: time-out, Esc, not confirmed
inline constexpr int kExitBatchDriveErrors = 6;   // the drive answered ERR or garbled an echo
inline constexpr int kExitBatchDriveEnabled = 7;  // drive enabled and not to be disabled: nothing sent

int RunApplication(const ModernOptions& options);

// The full-screen program: takes the terminal, runs the start-up sequence
// and the main loop (or batch mode), gives the terminal back. `commandLine` is already
// normalized.
int RunInteractive(const ModernOptions& options, const std::string& commandLine);

}  // namespace klvd
