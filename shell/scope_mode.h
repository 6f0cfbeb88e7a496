// --scope from the command line: the drive's recording uploaded (PLAY),
// checked as the Scope menu's RECEIVE checks it, and saved as the scope file
// the Scope menu's SAVE writes, without a terminal.
#pragma once

#include <iosfwd>

#include "platform/settings.h"
#include "shell/options.h"

namespace klvd {

struct Program;

bool WantsScope(const ModernOptions& options);

// The run on a program whose start-up defaults are set: the configuration,
// the port, the upload, the file ("-": `out`, its lines through OutsideText,
// the notice then on `err`), the
// port closed. A drive with no recording gives kExitNoRecording, any other
// answer that is not a recording kExitDriveErrors; either way nothing is
// written and an existing file stays as it was.
int FetchScopeOn(Program& program, const ModernOptions& options, std::ostream& out,
                 std::ostream& err);

// The whole run from the options, without a terminal.
int RunScopeMode(const ModernOptions& options, const Settings& settings);

}  // namespace klvd
