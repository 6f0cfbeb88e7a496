// The full-screen program: takes the terminal, runs the start-up and the
// main loop, and gives everything back on the way out.
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

#include "drivelink/port_map.h"
#include "drivelink/serial.h"
#include "platform/logging_serial.h"
#include "platform/real_clock.h"
#include "platform/serial_ports.h"
#include "platform/terminal.h"
#include "screen/colors.h"
#include "screen/video.h"
#include "shell/app.h"
#include "shell/batch.h"
#include "shell/key_screen.h"
#include "shell/main_loop.h"
#include "shell/program.h"
#include "shell/rescue.h"
#include "shell/startup.h"

namespace klvd {

namespace {

bool NoColorSet() {
  const char* value = std::getenv("NO_COLOR");
  return value != nullptr && *value != '\0';
}

}  // namespace

int RunInteractive(const ModernOptions& options, const std::string& commandLine) {
  std::string error;
  // Opened before the terminal is taken, so that a log that cannot be
  // written is reported on the normal screen.
  std::unique_ptr<SerialLog> log;
  if (!options.logFile.empty()) {
    log = SerialLog::Open(options.logFile, &error);
    if (log == nullptr) {
      std::cerr << "kelvadrome: " << error << '\n';
      return kExitFileProblem;
    }
  }
  // Gone after the terminal, so the complaint lands on the normal screen.
  struct ReportLogFailure {
    SerialLog* log;
    ~ReportLogFailure() {
      if (log == nullptr) return;
      if (const int failure = log->Close(); failure != 0)
        std::cerr << "kelvadrome: the log file " << log->Path()
                  << " could not be written in full: " << std::strerror(failure) << '\n';
    }
  } reportLogFailure{log.get()};
  std::unique_ptr<Terminal> terminal = Terminal::Open(&error);
  if (terminal == nullptr) {
    std::cerr << "kelvadrome: " << error << '\n';
    return kExitFailure;
  }
  RealClock clock;
  clock.AddWakeSource(terminal.get());
  clock.AddWakeSource(&terminal->ResizeSource());
  RealSerialPorts realSerial{clock};
  LoggingSerialPorts serial{realSerial, log.get()};
  Platform platform{*terminal, *terminal, *terminal, clock, serial};
  Program program(platform);
  TakePortOptions(program, options);
  RescueOnTerminate rescue(program);

  program.branding.ServiceWord = LoadServiceWord(std::getenv("KLVD_SERVICE_WORD"));
  ApplyCommandLine(program, commandLine);
  SetStartupDefaults(program, CurrentHomeDir());
  DetectVideo(program, NoColorSet());
  SetVideoDefaultColors(program);
  ComputeAttributes(program.colors, program.screen);
  program.config.Devices = SystemDeviceRoots();
  program.config.ComPorts =
      BuildComPortMap(options.sim, std::getenv, ListSerialDevices(program.config.Devices));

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
  clock.RemoveWakeSource(&terminal->ResizeSource());
  clock.RemoveWakeSource(terminal.get());
  terminal.reset();
  for (const std::string& line : batch.message) std::cout << "** " << line << " **\n";
  std::cout << '\n';
  return batch.exitStatus;
}

}  // namespace klvd
