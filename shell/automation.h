// The command-line automation modes (--dump, --dump-tl, --diff,
// --send-changed): each works on the drive without the start-up screen and
// ends the program with its exit status.
#pragma once

#include "shell/options.h"

namespace klvd {

bool WantsAutomation(const ModernOptions& options);

int RunAutomation(const ModernOptions& options);

}  // namespace klvd
