/*
 * Reduces the result of a transfer to the exit status a script sees.
 */
#include "shell/exit_status.h"

namespace klvd {

int ExitStatusOf(TransmitResult result) {
  switch (result) {
    case TransmitResult::Completed:
    case TransmitResult::NothingToSend:
      return kExitOk;
    case TransmitResult::CompletedWithErrors:
    case TransmitResult::DriveError:
      return kExitDriveErrors;
    case TransmitResult::DriveEnabled:
      return kExitDriveEnabled;
    case TransmitResult::CommFailure:
      return kExitNoDrive;
    // Both leave the switch for the final return, which also catches any value without a case.
    case TransmitResult::NotConfirmed:
    case TransmitResult::Cancelled:
      break;
  }
  return kExitStoppedEarly;
}

}  // namespace klvd
