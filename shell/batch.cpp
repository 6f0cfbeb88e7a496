#include "shell/batch.h"

#include <iostream>
#include <memory>

#include "drivelink/serial.h"
#include "platform/logging_serial.h"
#include "shell/batch_load.h"
#include "shell/command_line.h"
#include "shell/drive_connection.h"
#include "shell/exit_status.h"
#include "shell/program.h"
#include "shell/session.h"
#include "shell/startup.h"
#include "shell/transcript.h"

namespace klvd {

bool WantsHeadlessBatch(const ModernOptions& options) {
  return NormalizeCommandLine(options.dosCommandLine).find("/L") != std::string::npos &&
         !HaveTerminal();
}

int RunHeadlessBatch(const ModernOptions& options, const Settings& settings) {
  const std::string commandLine = NormalizeCommandLine(options.dosCommandLine);
  RunRecords records;
  if (!OpenRunRecords(options, records)) return kExitFileProblem;

  int status = kExitStoppedEarly;
  bool stuck = false;
  int boxesClosed = 0;
  {
    HeadlessSession session(options, settings, commandLine, records.log.get(),
                            [](const std::string& line) {
                              std::cout << line << '\n';
                              std::cout.flush();
                            });
    Program& program = session.program();
    if (records.transcript != nullptr) records.transcript->Attach(program);
    program.drive.CheckPromptAfterAutobaud = true;
    try {
      RunStartupSequence(program, options.line);
      WriteLinkNotices(program, std::cerr);
      status = RunBatchMode(program, true, options.disableOk, options.line.axis).exitStatus;
    } catch (const NoPersonPresent&) {
      stuck = true;
      std::cerr << "kelvadrome: batch mode stopped: it kept waiting for keys and there is no "
                   "terminal\n";
    }
    ComClose(program);
    session.FinishLines();
    std::cout << '\n';
    std::cout.flush();
    boxesClosed = session.BoxesClosed();
  }

  if (boxesClosed > 0 && !stuck)
    std::cerr << "kelvadrome: " << boxesClosed
              << " message box(es) were closed unattended with Enter\n";
  if (status == kExitDriveEnabled)
    std::cerr << "kelvadrome: the drive is enabled and was left enabled; nothing was sent "
                 "(--disable-ok lets batch mode disable it)\n";
  return CloseRunRecords(options, records, status);
}

}  // namespace klvd
