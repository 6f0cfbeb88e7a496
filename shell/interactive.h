// The full-screen program: the terminal taken, the start-up sequence, the
// main loop (or batch mode on the main screen), everything given back on
// the way out.
#pragma once

#include "platform/settings.h"
#include "shell/options.h"

namespace klvd {

// The whole run from the options on the terminal; returns the exit status.
int RunInteractive(const ModernOptions& options, const Settings& settings);

}  // namespace klvd
