// The configuration file KLVD.CNF: the serial settings and the screen
// colours, read once at start-up and written on request, and the two checks
// that turn its codes into usable settings (baud code, COM port).
#pragma once

#include <string>

#include "drivelink/comm_settings.h"
#include "drivelink/comm_setup.h"
#include "drivelink/config_state.h"

namespace klvd {

struct Program;
struct CommSettings;

inline constexpr const char* kConfigFileName = "KLVD.CNF";


// Bounds of what ReadConfiguration reads, whatever the file holds: the
// characters kept of one line (the rest of a longer line is skipped) and the
// bytes read in all.
inline constexpr std::size_t kConfigLineLimit = 1024;
inline constexpr std::size_t kConfigReadLimit = 64 * 1024;

// Reads the first six lines of the file at `path` (a missing file: Missing,
// nothing changes) into program.comm and, on a colour adapter, the four
// colours of program.colors. Sets and returns program.config.ConfigStatus.
// The caller computes the attributes afterwards. Lines end at CR LF, LF or
// CR. An existing file whose name differs only in case is read when `path`
// itself does not exist. A file that exists but cannot be read (not a
// regular file, no permission, an I/O error) changes no setting: its name
// and the reason go to UnreadableFile and UnreadableReason for the caller
// to report, and the status is Faulty. Asks nothing and shows nothing.
ConfigFileStatus ReadConfiguration(Program& program, const std::string& path = kConfigFileName);

// The report of an unreadable configuration file for standard error ("" when
// there is none): its name, the reason, and that the defaults are used.
std::string ConfigurationProblemText(const ConfigState& config);

// The same report as a notice in the terminal window; nothing when there is
// none.
void AnnounceConfigurationProblem(Program& program);

// The exact bytes SaveConfiguration writes: six data lines and the
// explanation, each line ended by CR LF.
std::string ConfigurationFileText(const Program& program);

struct ConfigSaveResult {
  bool saved = false;
  // The run-time error number of a failed save, 0 otherwise.
  int errorNumber = 0;
};

// OPTIONS > SAVE CONFIGURATION: shows the settings and, when the user
// confirms with Enter, replaces the file at `path` (the existing file whose
// name differs only in case, if there is one). The file is written beside
// the target and renamed over it when complete, so a failed save leaves the
// old file as it was; the failure goes to the run-time error handler and,
// when the user continues, is returned (Esc there abandons the command).
ConfigSaveResult SaveConfiguration(Program& program, const std::string& path = kConfigFileName);

}  // namespace klvd
