#include "shell/rescue.h"

namespace klvd {

// Placeholder until the rescue is written.
void InstallRescueOnTerminate(Program&) {}

}  // namespace klvd
