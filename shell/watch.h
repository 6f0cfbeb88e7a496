// --watch from the command line: the live chart of drive variables on the
// terminal, and the data log of --csv, with or without a terminal.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "platform/settings.h"
#include "scope/watch_run.h"
#include "shell/options.h"

namespace klvd {

struct Program;

bool WantsWatch(const ModernOptions& options);

// What the watch options ask for.
struct WatchPlan {
  WatchRequest request;
  LineOptions line;
  std::string csvFile;
};

// Takes --watch, --csv, --seconds, --same-scale and the line into `plan`;
// kExitOk, or kExitUsage with the reasons written (options that could not
// be taken among them).
// `haveTerminal` decides whether the chart is drawn: without one there
// must be a log.
int ReadWatchPlan(const ModernOptions& options, bool haveTerminal, WatchPlan& plan,
                  std::ostream& err);

// The watch on a program whose start-up defaults are set: the
// configuration, the port, the log (emptied once the drive has answered),
// the watch, the port closed. Problems and, when nothing is drawn, device
// notices go to `err`. Returns the exit status.
int WatchDriveOn(Program& program, const WatchPlan& plan, std::ostream& err);

// The whole run from the options, on the terminal when there is one.
int RunWatchMode(const ModernOptions& options, const Settings& settings);

}  // namespace klvd
