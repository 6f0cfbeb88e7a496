// Batch mode without a terminal ("/L" + file name): the batch load run
// headless, the terminal window's output printed as plain lines.
#pragma once

#include "platform/settings.h"
#include "shell/options.h"

namespace klvd {

// True when the DOS-style line asks for batch mode ("/L") and there is no
// terminal to show it on.
bool WantsHeadlessBatch(const ModernOptions& options);

// Batch mode with no terminal: a Program on a display that shows nothing, a
// keyboard with no keys, the real clock and the real serial ports; the
// terminal window's output goes to standard output as lines. Returns the exit
// status.
int RunHeadlessBatch(const ModernOptions& options, const Settings& settings);

}  // namespace klvd
