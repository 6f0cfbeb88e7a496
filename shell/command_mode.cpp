#include "shell/command_mode.h"

#include <iostream>
#include <istream>
#include <ostream>

#include "base/text.h"
#include "drivelink/exchange.h"
#include "drivelink/serial.h"
#include "drivelink/transmit.h"
#include "shell/drive_connection.h"
#include "shell/exit_status.h"
#include "shell/json_report.h"
#include "shell/program.h"
#include "shell/session.h"

namespace klvd {

namespace {

// Far longer than any drive takes (80 characters), but a bound on what is
// read and sent.
constexpr std::size_t kLongestCommand = 1024;

// One line of `in` without its LF; a line longer than kLongestCommand keeps
// only one character more than that (enough to refuse it), so standard input
// without line ends cannot fill the memory. False at the end of the input.
bool ReadBoundedLine(std::istream& in, std::string& line) {
  line.clear();
  bool any = false;
  for (int c = in.get(); c != std::char_traits<char>::eof(); c = in.get()) {
    any = true;
    if (c == '\n') return true;
    if (line.size() <= kLongestCommand) line += static_cast<char>(c);
  }
  return any;
}

bool HasControlCharacter(const std::string& text) {
  for (char c : text) {
    const auto code = static_cast<unsigned char>(c);
    if (code < 32 || code == 127) return true;
  }
  return false;
}

// kExitOk when the options make a command run, else kExitUsage with the
// reasons written.
int ReadCommandPlan(const ModernOptions& options, std::ostream& err) {
  bool ok = OptionsTaken(options, err);
  for (const std::string& command : options.commands) {
    if (command.empty() || command.size() > kLongestCommand || HasControlCharacter(command)) {
      err << "kelvadrome: --command takes a text of 1 to " << kLongestCommand
          << " printable characters (or -), not \"" << OutsideText(command.substr(0, 60)) << "\"\n";
      ok = false;
    }
  }
  return ok ? kExitOk : kExitUsage;
}

// Sends one command and reads its answer into `outcome`. kExitOk, or the
// status that ends the run with `outcome.error` set.
int SendCommand(Program& program, CommandOutcome& outcome) {
  std::string echo;
  switch (TypeCheckedLine(program, outcome.text, echo)) {
    case EchoCheck::Matched:
      break;
    case EchoCheck::Short:
      outcome.error = "no echo within the time-out (the line was not executed)";
      return kExitNoDrive;
    case EchoCheck::Wrong:
      outcome.error =
          "the echo came back as \"" + OutsideText(echo) + "\" (the line was not executed)";
      return kExitDriveErrors;
  }
  SendToDrive(program, "\r");
  std::string answer;
  const int answered = ReadUntilPrompt(program, false, answer);
  outcome.answer = CommandAnswerLines(answer);
  if (answered == 0) {
    outcome.error = "no prompt after the answer";
    return kExitNoDrive;
  }
  if (answer.find("ERR") != std::string::npos || answer.find('\a') != std::string::npos) {
    for (const std::string& line : outcome.answer) {
      if (!outcome.error.empty()) outcome.error += ' ';
      outcome.error += line;
    }
    if (outcome.error.empty()) outcome.error = "ERR";  // a lone bell
    return kExitDriveErrors;
  }
  return kExitOk;
}

// Each command in turn until one fails; the answers to `out` as they come
// unless they are gathered for the JSON document.
int SendCommands(Program& program, CommandSource& source, bool json,
                 std::vector<CommandOutcome>& outcomes, std::ostream& out, std::ostream& err) {
  std::string text;
  while (source.Next(text)) {
    if (HasControlCharacter(text) || text.size() > kLongestCommand) {
      err << "kelvadrome: a command from standard input holds a control character or is longer "
             "than "
          << kLongestCommand << " characters and was not sent: \""
          << OutsideText(text.substr(0, 60)) << "\"\n";
      return kExitUsage;
    }
    CommandOutcome& outcome = outcomes.emplace_back();
    outcome.text = text;
    const int status = SendCommand(program, outcome);
    if (status == kExitOk && !json) {
      for (const std::string& line : outcome.answer) out << line << '\n';
      if (!out.flush()) return StandardOutputFailed(err);
    }
    if (status != kExitOk) {
      err << "kelvadrome: " << OutsideText(text) << ": " << outcome.error << '\n';
      if (status == kExitDriveErrors) err << "kelvadrome: the commands after it were not sent\n";
      return status;
    }
  }
  return kExitOk;
}

}  // namespace

bool WantsCommands(const ModernOptions& options) { return !options.commands.empty(); }

std::vector<std::string> CommandAnswerLines(const std::string& answer) {
  std::string text = answer;
  if (text.rfind("\r\n", 0) == 0) text.erase(0, 2);
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      lines.push_back(OutsideText(line));
      line.clear();
    } else if (c != '\r') {
      line += c;
    }
  }
  // What is left holds the prompt (or, after a time-out, a part line).
  if (!HasPrompt(line) && !line.empty()) lines.push_back(OutsideText(line));
  return lines;
}

CommandSource::CommandSource(const std::vector<std::string>& commands, std::istream& in)
    : commands_(commands), in_(in) {}

bool CommandSource::Next(std::string& command) {
  for (;;) {
    if (reading_) {
      std::string line;
      if (ReadBoundedLine(in_, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find_first_not_of(' ') == std::string::npos) continue;
        command = line;
        return true;
      }
      reading_ = false;
    }
    if (next_ >= commands_.size()) return false;
    const std::string& given = commands_[next_++];
    if (given == "-") {
      reading_ = true;
      continue;
    }
    command = given;
    return true;
  }
}

int RunCommandsOn(Program& program, const ModernOptions& options, std::istream& in,
                  std::ostream& out, std::ostream& err) {
  if (const int status = ReadCommandPlan(options, err); status != kExitOk) return status;
  TakeConfiguration(program, err);

  std::vector<CommandOutcome> outcomes;
  int status = kExitOk;
  {
    PortClosedAtEnd closePort{program};
    status = ConnectToDrive(program, options.line, err);
    WriteLinkNotices(program, err);
    if (status == kExitOk) {
      CommandSource source(options.commands, in);
      status = SendCommands(program, source, options.json, outcomes, out, err);
    }
  }
  if (options.json && !(out << CommandsJson(outcomes) << '\n').flush() &&
      status != kExitFileProblem)
    status = StandardOutputFailed(err);
  return status;
}

int RunCommandMode(const ModernOptions& options, const Settings& settings) {
  if (ReadCommandPlan(options, std::cerr) != kExitOk) {
    std::cerr << "Try 'kelvadrome --help'.\n";
    return kExitUsage;
  }
  return RunHeadlessMode(options, settings, [&options](Program& program) {
    return RunCommandsOn(program, options, std::cin, std::cout, std::cerr);
  });
}

}  // namespace klvd
