// The rescue of a modified editor buffer when the program is ended by a
// signal (SIGHUP, SIGTERM, SIGINT).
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

namespace klvd {

struct Program;

inline constexpr const char* kRescueSuffix = ".RESCUE";

// Makes the terminate hook write the rescue file of `program` while its
// editor is modified.
void InstallRescueOnTerminate(Program& program);

// Takes the hook away again; before the program it points at is gone.
void RemoveRescueOnTerminate();

// Installs on construction, removes on destruction: declared right after
// the Program, it goes first.
class RescueOnTerminate {
 public:
  explicit RescueOnTerminate(Program& program) { InstallRescueOnTerminate(program); }
  ~RescueOnTerminate() { RemoveRescueOnTerminate(); }
  RescueOnTerminate(const RescueOnTerminate&) = delete;
  RescueOnTerminate& operator=(const RescueOnTerminate&) = delete;
};

// The rescue file's name for the program's current file.
std::string RescueFileName(const Program& program);

// What the hook does, callable from a signal handler: no allocation, only
// open, write, fsync, rename and close. Writes nothing and returns false
// when the editor is not modified; false too when the file could not be
// written completely (an earlier rescue file then stays as it was).
bool WriteRescueFile(const Program& program);

// The names (without folder, sorted) of the rescue files in `directory`.
std::vector<std::string> FindRescueFiles(const std::string& directory);

// One terminal window notice for each rescue file in HomeDir.
void AnnounceRescueFiles(Program& program);

}  // namespace klvd
