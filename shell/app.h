// The program from the command line to its exit status.
#pragma once

#include "platform/settings.h"
#include "shell/options.h"

namespace klvd {

// `settings` are the environment's, read once as the program starts.
int RunApplication(const ModernOptions& options, const Settings& settings);

}  // namespace klvd
