#include "shell/watch.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>

#include "base/text.h"
#include "drivelink/serial.h"
#include "platform/real_clock.h"
#include "platform/terminal.h"
#include "platform/termination.h"
#include "scope/watch_chart.h"
#include "scope/watch_log.h"
#include "shell/drive_connection.h"
#include "shell/exit_status.h"
#include "shell/program.h"
#include "shell/rescue.h"
#include "shell/session.h"

namespace klvd {

namespace {

// Accepts 1 to 16 characters. A leading digit passes too, since the first character gets no test
// of its own.
bool IsVariableName(const std::string& name) {
  if (name.empty() || name.size() > 16) return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  return true;
}

// The names of --watch, upper-cased; false unless one to five names.
bool ReadNames(const std::string& text, std::vector<std::string>& names) {
  // On failure the names read so far stay in the vector, so it is meaningful only after true.
  // Duplicates are kept and count towards the limit.
  names.clear();
  std::size_t at = 0;
  for (;;) {
    const std::size_t comma = text.find(',', at);
    const std::string name =
        UpperCase(text.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
    // An empty piece fails here, so "PFB,,VFB" and a trailing comma as in "PFB," are refused.
    if (!IsVariableName(name)) return false;
    names.push_back(name);
    // Must leave before the step below: npos + 1 wraps to 0 and would start the text over.
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return names.size() <= kMostWatched;
}

// An empty text means the option was not given and leaves the caller's default in place.
bool ReadSeconds(const std::string& text, double& seconds) {
  if (text.empty()) return true;
  char* end = nullptr;
  // strtod sets errno on overflow but does not clear it on success, so an older error would
  // otherwise be taken for this one.
  errno = 0;
  seconds = std::strtod(text.c_str(), &end);
  // The end pointer refuses "abc" (nothing read) and "10s" (text left over); isfinite refuses
  // "inf" and "nan", which strtod accepts.
  return errno == 0 && end != text.c_str() && *end == '\0' && std::isfinite(seconds) && seconds > 0;
}

int StatusOf(const WatchResult& result, const WatchLog* log, std::ostream& err) {
  switch (result.end) {
    case WatchEnd::DriveError:
      err << "kelvadrome: the drive answered: " << OutsideText(result.driveText) << '\n';
      return kExitDriveErrors;
    case WatchEnd::LogFailed:
      // A log whose reader has gone: the run ends as the closed pipe's
      // signal says, with nothing more to say.
      if (log->Error() == EPIPE) return kExitStoppedEarly;
      err << "kelvadrome: cannot write " << OutsideText(log->Path()) << ": "
          << std::strerror(log->Error()) << " (the samples before are in it)\n";
      return kExitFileProblem;
    case WatchEnd::Keys:
    case WatchEnd::Time:
      break;
  }
  err << "kelvadrome: " << result.answered << " sample(s), " << result.unanswered
      << " poll(s) without an answer\n";
  if (result.answered == 0) {
    err << "kelvadrome: the drive answered no poll\n";
    return kExitNoDrive;
  }
  return kExitOk;
}

}  // namespace

bool WantsWatch(const ModernOptions& options) { return !options.watch.empty(); }

int ReadWatchPlan(const ModernOptions& options, bool haveTerminal, WatchPlan& plan,
                  std::ostream& err) {
  bool ok = OptionsTaken(options, err);
  if (!ReadNames(options.watch, plan.request.names)) {
    err << "kelvadrome: --watch takes one to five variable names separated by commas "
           "(letters, digits and _)\n";
    ok = false;
  }
  if (!ReadSeconds(options.seconds, plan.request.seconds)) {
    err << "kelvadrome: --seconds takes a number of seconds above 0\n";
    ok = false;
  }
  const bool automation = !options.dumpFile.empty() || !options.dumpTlFile.empty() ||
                          !options.diffFile.empty() || !options.sendChangedFile.empty();
  if (automation || !options.plotFile.empty()) {
    err << "kelvadrome: --watch runs on its own, without --dump, --dump-tl, --diff, "
           "--send-changed or --plot\n";
    ok = false;
  }
  plan.line = options.line;
  plan.request.sameScale = options.sameScale;
  plan.request.draw = haveTerminal;
  plan.csvFile = options.csvFile;
  if (!haveTerminal && plan.csvFile.empty()) {
    err << "kelvadrome: --watch draws its chart on a terminal; without one give --csv FILE "
           "to log the samples\n";
    ok = false;
  }
  return ok ? kExitOk : kExitUsage;
}

int WatchDriveOn(Program& program, const WatchPlan& plan, std::ostream& err) {
  TakeConfiguration(program, err);
  PortClosedAtEnd closePort{program};
  if (const int status = ConnectToDrive(program, plan.line, err); status != kExitOk) return status;

  // Made only once the drive has answered, so a run that never reached it
  // leaves an earlier log of that name alone.
  WatchLog csv;
  WatchLog* log = nullptr;
  if (!plan.csvFile.empty()) {
    std::string error;
    if (!csv.Open(plan.csvFile, plan.request.names, error)) {
      err << "kelvadrome: cannot write " << plan.csvFile << ": " << error << '\n';
      return kExitFileProblem;
    }
    log = &csv;
  }
  WatchRequest request = plan.request;
  request.line = program.comm.ComPortName + " AT " + program.comm.BaudText + " BAUD";
  request.baud = std::atoi(program.comm.BaudText.c_str());
  const bool draw = request.draw;
  const WatchNotices notices = [&err, draw](const std::string& text) {
    if (!draw) err << "kelvadrome: " << text << '\n';
  };
  const WatchResult result = RunWatch(program, program.scope.plotFont, request, log, notices);
  int status = StatusOf(result, log, err);
  if (log != nullptr && csv.Close() != 0 && status == kExitOk) {
    err << "kelvadrome: cannot write " << csv.Path() << ": " << std::strerror(csv.Error()) << '\n';
    status = kExitFileProblem;
  }
  return status;
}

namespace {

// The watch with its chart: the terminal taken, given back on every way
// out. Problems are written once the terminal is back.
int WatchDriveOnTerminal(const ModernOptions& options, const Settings& settings, SerialLog* log,
                         const WatchPlan& plan) {
  TakenTerminal taken(settings);
  if (!taken.Taken()) return kExitFailure;
  Terminal& terminal = taken.terminal();
  // Messages are held back here, since writing them at once would land in the drawn chart.
  std::ostringstream problems;
  int status = kExitStoppedEarly;
  {
    MadeProgram made(terminal, terminal, terminal, taken.clock(), settings, log);
    Program& program = made.program();
    // Declared after the program and so destroyed before it: the step still has a live program to
    // work on. Both are gone before the terminal is given back.
    const ExitStep givePortBack([&program] { GivePortBack(program); });
    PrepareProgram(program, settings, options.sim, "");
    status = WatchDriveOn(program, plan, problems);
  }
  taken.GiveBack();
  std::cerr << problems.str();
  return status;
}

}  // namespace

int RunWatchMode(const ModernOptions& options, const Settings& settings) {
  WatchPlan plan;
  if (ReadWatchPlan(options, HaveTerminal(), plan, std::cerr) != kExitOk) {
    std::cerr << "Try 'kelvadrome --help'.\n";
    return kExitUsage;
  }
  // Owned here and lent as a plain pointer to either run. Both runs end inside the branches below,
  // before the log is closed.
  std::unique_ptr<SerialLog> serialLog;
  if (!OpenSerialLogOption(options, serialLog)) return kExitFileProblem;

  int status = kExitStoppedEarly;
  if (plan.request.draw) {
    status = WatchDriveOnTerminal(options, settings, serialLog.get(), plan);
  } else {
    HeadlessSession session(options, settings, "", serialLog.get(), [](const std::string& line) {
      // Drops lines made only of dots and blanks, and empty ones: "..." is not shown, "ERR 10" is.
      if (line.find_first_not_of(". ") != std::string::npos) std::cerr << line << '\n';
    });
    // The window's last, unfinished line is the drive's prompt: not shown.
    status = WatchDriveOn(session.program(), plan, std::cerr);
  }
  return CloseSerialLogOption(options, serialLog.get(), status);
}

}  // namespace klvd
