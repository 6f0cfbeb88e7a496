// The rescue of a modified editor buffer when the program is ended by a
// terminate signal (SIGHUP, SIGTERM, SIGINT, SIGQUIT), and the drive's port
// given back then (see platform/termination.h for the order of it all).
//
// The text goes to the current file's name with ".RESCUE" appended (a name
// without a folder is taken in HomeDir; with no current name at all,
// HomeDir + "KLVD.RESCUE"), one line per CR LF like an editor save. It is
// written beside the name first and renamed over it once synced, so an
// earlier rescue file is replaced only by a complete one. The next start
// announces every rescue file of the start-up directory in the terminal
// window.
#pragma once

#include <string>
#include <vector>

#include "platform/termination.h"

namespace klvd {

struct Program;

inline constexpr const char* kRescueSuffix = ".RESCUE";

// While it exists, a terminate signal writes the rescue file of `program`
// (when its editor is modified), then abandons a line the drive may hold
// half received and closes the port (GivePortBack). Declared right after
// the Program, it goes first. One at a time.
class RescueOnTerminate {
 public:
  explicit RescueOnTerminate(Program& program);
  ~RescueOnTerminate();
  RescueOnTerminate(const RescueOnTerminate&) = delete;
  RescueOnTerminate& operator=(const RescueOnTerminate&) = delete;

 private:
  ExitStep givePortBack_;
};

// Sends the drive an escape, which abandons whatever command line it holds
// (a transfer stopped between two characters would otherwise be carried out
// by the next start's autobaud return), then closes the port. Nothing when
// no port is open.
void GivePortBack(Program& program);

// The rescue file's name for the program's current file.
std::string RescueFileName(const Program& program);

// What the rescue does, callable from a signal handler: no allocation, only
// open, write, fsync, rename and close. Writes nothing and returns false
// when the editor is not modified; false too when the file could not be
// written completely (an earlier rescue file then stays as it was).
bool WriteRescueFile(const Program& program);

// The names (without folder, sorted) of the rescue files in `directory`.
std::vector<std::string> FindRescueFiles(const std::string& directory);

// One terminal window notice for each rescue file in HomeDir.
void AnnounceRescueFiles(Program& program);

}  // namespace klvd
