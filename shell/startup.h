// Start-up: the defaults every other part reads, the DOS-style command line
// and the usage screen.
#pragma once

#include <string>
#include <vector>

#include "screen/video.h"
#include "base/branding.h"
#include "shell/options.h"

namespace klvd {

struct Program;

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

// The service word from KLVD_SERVICE_WORD (null: not set), else its default.
std::string LoadServiceWord(const char* setting);

// Start-up steps 2 to 4: command history, colours (then a cleared screen),
// text cursor, HomeDir, mouse reset, editor store, file/type/baud/port and
// prompt defaults; then, once the adapter is known, the video-dependent
// default colours.
void SetStartupDefaults(Program& program, const std::string& currentDir);
void SetVideoDefaultColors(Program& program);

// --port and --baud (already checked) as the port and rate that replace
// the configured ones when the configuration has been read.
void TakePortOptions(Program& program, const ModernOptions& options);

// The current directory with a trailing "/".
std::string CurrentHomeDir();

// Start-up steps 5 to 11, after the defaults and the adapter: the
// configuration file, the terminal window, the start-up screen (not in batch
// mode) and its choice, the serial settings, the main screen and the start
// of communications. Returns false when the user chose to quit.
bool RunStartupSequence(Program& program);

}  // namespace klvd
