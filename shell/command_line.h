// The DOS-style command line (what is left after the modern options) and
// the usage screen it can ask for.
#pragma once

#include <string>
#include <vector>

#include "base/branding.h"
#include "screen/video.h"
#include "shell/program.h"

namespace klvd {

// The command line as the program reads it: leading blanks removed, a-z in
// capitals, trailing blanks kept.
std::string NormalizeCommandLine(const std::string& raw);

// True when the command line asks for the usage screen ("?" or "/?").
bool WantsUsage(const std::string& commandLine);

// Takes the command line: the video switch is applied later by
// DetectVideo; "/L" anywhere starts batch mode with the rest of the line,
// unchanged, as the file name.
void ApplyCommandLine(Program& program, const std::string& commandLine);

// The 15 lines of the usage screen for the detected adapter.
std::vector<std::string> UsageLines(const Branding& branding, const VideoState& video);

}  // namespace klvd
