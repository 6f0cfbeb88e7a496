// The full-screen program: takes the terminal, runs the start-up and the
// main loop, and gives everything back on the way out.
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

#include "base/text.h"
#include "drivelink/serial.h"
#include "platform/logging_serial.h"
#include "platform/real_clock.h"
#include "platform/terminal.h"
#include "shell/app.h"
#include "shell/batch.h"
#include "shell/key_screen.h"
#include "shell/main_loop.h"
#include "shell/program.h"
#include "shell/rescue.h"
#include "shell/startup.h"

namespace klvd {

int RunInteractive(const ModernOptions& options, const Settings& settings,
                   const std::string& commandLine) {
  // Opened before the terminal is taken, so that a log that cannot be
  // written is reported on the normal screen.
  std::unique_ptr<SerialLog> log;
  if (!OpenSerialLogOption(options, log)) return kExitFileProblem;
  // Gone after the terminal, so the complaint lands on the normal screen.
  struct ReportLogFailure {
    SerialLog* log;
    ~ReportLogFailure() {
      if (log == nullptr) return;
      if (const int failure = log->Close(); failure != 0)
        std::cerr << "kelvadrome: the log file " << OutsideText(log->Path())
                  << " could not be written in full: " << std::strerror(failure) << '\n';
    }
  } reportLogFailure{log.get()};
  TakenTerminal taken(settings);
  if (!taken.Taken()) return kExitFailure;
  Terminal& terminal = taken.terminal();
  MadeProgram made(terminal, terminal, terminal, taken.clock(), settings, log.get());
  Program& program = made.program();
  TakePortOptions(program, options);
  RescueOnTerminate rescue(program);
  PrepareProgram(program, settings, options.sim, commandLine);

  if (options.keys) {
    RunKeyScreen(program);
    return kExitOk;
  }
  if (!RunStartupSequence(program)) {
    ComClose(program);
    return kExitOk;
  }
  if (!program.batchMode) {
    RunMainLoop(program);
    ComClose(program);
    return kExitOk;
  }
  BatchResult batch = RunBatchMode(program);
  ComClose(program);
  // The screen goes with the terminal, so the result is repeated below the
  // shell's prompt.
  taken.GiveBack();
  for (const std::string& line : batch.message) std::cout << "** " << line << " **\n";
  std::cout << '\n';
  return batch.exitStatus;
}

}  // namespace klvd
