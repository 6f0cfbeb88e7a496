#include "shell/interactive.h"

#include <iostream>
#include <memory>
#include <string>

#include "drivelink/serial.h"
#include "platform/real_clock.h"
#include "platform/terminal.h"
#include "shell/batch_load.h"
#include "shell/command_line.h"
#include "shell/exit_status.h"
#include "shell/key_screen.h"
#include "shell/main_loop.h"
#include "shell/program.h"
#include "shell/rescue.h"
#include "shell/session.h"
#include "shell/startup.h"

namespace klvd {

int RunInteractive(const ModernOptions& options, const Settings& settings) {
  // The log and the transcript: opened before the terminal is taken and
  // closed after it is given back, so that their problems are said on the
  // normal screen. A record that could not be written in full is said and
  // leaves the status as it is.
  RunRecords records;
  if (!OpenRunRecords(options, records)) return kExitFileProblem;
  struct CloseRecordsAtEnd {
    const ModernOptions& options;
    RunRecords& records;
    ~CloseRecordsAtEnd() { CloseRunRecords(options, records, kExitOk); }
  } closeRecords{options, records};
  // The terminal, given back on every way out.
  TakenTerminal taken(settings);
  if (!taken.Taken()) return kExitFailure;
  // The program on it, the transcript watching its terminal window.
  Terminal& terminal = taken.terminal();
  MadeProgram made(terminal, terminal, terminal, taken.clock(), settings, records.log.get());
  Program& program = made.program();
  if (records.transcript != nullptr) records.transcript->Attach(program);
  // A terminate signal from here on saves the editor's work first.
  RescueOnTerminate rescue(program);
  // The defaults, the DOS-style line, the adapter and the COM port map.
  PrepareProgram(program, settings, options.sim, NormalizeCommandLine(options.dosCommandLine));

  // --keys: the key check screen instead of the program.
  if (options.keys) {
    RunKeyScreen(program);
    return kExitOk;
  }
  // The configuration, the start-up screen and the port; the user may quit there.
  if (!RunStartupSequence(program, options.line)) {
    ComClose(program);
    return kExitOk;
  }
  // The main loop, until the user leaves.
  if (!program.batchMode) {
    RunMainLoop(program);
    ComClose(program);
    return kExitOk;
  }
  // Batch mode on the main screen, with the user there to answer its questions.
  BatchResult batch =
      RunBatchMode(program, /*unattended=*/false, /*disableOk=*/false, options.line.axis);
  ComClose(program);
  // The screen goes with the terminal, so the result is repeated below the
  // shell's prompt.
  taken.GiveBack();
  for (const std::string& line : batch.message) std::cout << "** " << line << " **\n";
  std::cout << '\n';
  return batch.exitStatus;
}

}  // namespace klvd
