// Start-up: the defaults every other part reads and the start-up sequence
// of the full screen and of batch mode.
#pragma once

#include <string>

#include "shell/options.h"
#include "shell/program.h"

namespace klvd {

// The service word from KLVD_SERVICE_WORD (null: not set), else its default.
std::string LoadServiceWord(const char* setting);

// Start-up steps 2 to 4: command history, colours (then a cleared screen),
// text cursor, HomeDir, mouse reset, editor store, file/type/baud/port and
// prompt defaults; then, once the adapter is known, the video-dependent
// default colours.
void SetStartupDefaults(Program& program, const std::string& currentDir);
void SetVideoDefaultColors(Program& program);

// The current directory with a trailing "/".
std::string CurrentHomeDir();

// The notice line with the keys that leave the program and open its menu,
// shown with the opening notices of the full screen.
inline constexpr const char* kWayOutNotice = "** ALT-X EXITS - F10 OPENS THE MENU **";

// Start-up steps 5 to 11, after the defaults and the adapter: the
// configuration file, `line`'s port and rate in place of the configured
// ones, the terminal window, the start-up screen (not in batch mode) and its
// choice, the serial settings, the main screen and the start of
// communications. Returns false when the user chose to quit.
bool RunStartupSequence(Program& program, const LineOptions& line = {});

}  // namespace klvd
