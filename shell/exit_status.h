// The program's exit statuses: one table for batch mode and the automation
// modes, so that a script reads the same number the same way whichever mode
// it ran.
#pragma once

#include "drivelink/transmit.h"

namespace klvd {

inline constexpr int kExitOk = 0;           // done; --diff: every variable the same
inline constexpr int kExitFailure = 1;      // the program could not start (no terminal to take)
inline constexpr int kExitSomeDiffer = 1;   // --diff: some differ or are unknown to the drive
inline constexpr int kExitUsage = 2;        // a modern option could not be taken
inline constexpr int kExitNoDrive = 3;      // no port, no answer, a time-out, or offline
inline constexpr int kExitFileProblem = 4;  // FILE or the log file: missing, unsuitable, unreadable
inline constexpr int kExitStoppedEarly = 5;  // too long for the editor, Esc, not confirmed, stuck
inline constexpr int kExitDriveErrors = 6;   // the drive answered ERR or garbled an echo
inline constexpr int kExitDriveEnabled = 7;  // drive enabled and not to be disabled: nothing sent
inline constexpr int kExitNoRecording = 8;   // --scope: the drive holds no recording (ERR 65)

// The status a transfer's result ends a run with. A transfer that lost the
// drive on the way is "no drive", as a drive that never answered is.
int ExitStatusOf(TransmitResult result);

}  // namespace klvd
