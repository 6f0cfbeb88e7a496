// The plot of a scope file written as a PNG picture, without a terminal.
#pragma once

#include <string>

#include "platform/settings.h"

namespace klvd {

// Loads the scope file `csvPath` as the Scope menu's OPEN does, draws the
// plot as it first appears, and writes it to `pngPath`. Returns the exit
// status (0 done; otherwise a message on standard error). The plot's font
// is the one of `settings`.
int RenderScopeFileToPng(const std::string& csvPath, const std::string& pngPath,
                         const Settings& settings);

}  // namespace klvd
