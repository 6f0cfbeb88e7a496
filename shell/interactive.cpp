#include "shell/interactive.h"

#include <cstring>
#include <iostream>
#include <memory>
#include <string>

#include "base/text.h"
#include "drivelink/serial.h"
#include "platform/logging_serial.h"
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
#include "shell/transcript.h"

namespace klvd {

int RunInteractive(const ModernOptions& options, const Settings& settings) {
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
  // The transcript, also opened and reported on the normal screen.
  std::unique_ptr<Transcript> transcript;
  if (!OpenTranscriptOption(options.transcriptFile, options.timestamps, transcript))
    return kExitFileProblem;
  struct ReportTranscriptFailure {
    Transcript* transcript;
    ~ReportTranscriptFailure() { CloseTranscriptOption(transcript, kExitOk); }
  } reportTranscriptFailure{transcript.get()};
  // The terminal, given back on every way out.
  TakenTerminal taken(settings);
  if (!taken.Taken()) return kExitFailure;
  // The program on it, the transcript watching its terminal window.
  Terminal& terminal = taken.terminal();
  MadeProgram made(terminal, terminal, terminal, taken.clock(), settings, log.get());
  Program& program = made.program();
  if (transcript != nullptr) transcript->Attach(program);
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
