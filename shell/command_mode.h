// --command from the command line: lines typed at the drive as the transfer
// types them (in one piece, the echo compared, then the carriage return and
// the answer up to the prompt), the answers on standard output. The commands
// are the user's own: nothing is disabled first, and EN or J moves the motor.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "platform/settings.h"
#include "shell/options.h"

namespace klvd {

struct Program;

bool WantsCommands(const ModernOptions& options);

// The drive's answer after a command's carriage return (CR LF, the lines, the
// prompt) as lines: the carriage return's echo and the prompt's line left
// out, CR dropped, each line through OutsideText.
std::vector<std::string> CommandAnswerLines(const std::string& answer);

// The commands of --command in order, "-" standing for the lines of `in`
// (read one at a time as the run comes to them, blank lines passed over, a
// CR before the line end dropped).
class CommandSource {
 public:
  CommandSource(const std::vector<std::string>& commands, std::istream& in);
  // The next command; false when there is none left.
  bool Next(std::string& command);

 private:
  const std::vector<std::string>& commands_;
  std::istream& in_;
  std::size_t next_ = 0;
  bool reading_ = false;
};

// The run on a program whose start-up defaults are set: the configuration,
// the port, each command until one fails, the port closed. Plain: each
// answer line on `out` as it comes; --json: one document on `out` at the
// end. An ERR (or bell) answer ends the run with kExitDriveErrors, the
// answer on `err`; later commands are not sent.
int RunCommandsOn(Program& program, const ModernOptions& options, std::istream& in,
                  std::ostream& out, std::ostream& err);

// The whole run from the options, without a terminal.
int RunCommandMode(const ModernOptions& options, const Settings& settings);

}  // namespace klvd
