// The full-screen program for now: a plain terminal to the drive until the
// main loop exists. F3 recalls, Alt-C changes the port, Alt-X ends.
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "drivelink/comm_setup.h"
#include "drivelink/port_map.h"
#include "drivelink/serial.h"
#include "drivelink/terminal_mode.h"
#include "drivelink/terminal_window.h"
#include "platform/real_clock.h"
#include "platform/serial_ports.h"
#include "platform/terminal.h"
#include "screen/colors.h"
#include "screen/keys.h"
#include "screen/video.h"
#include "shell/app.h"
#include "shell/configuration.h"
#include "shell/program.h"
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
  std::unique_ptr<Terminal> terminal = Terminal::Open(&error);
  if (terminal == nullptr) {
    std::cerr << "kelvadrome: " << error << '\n';
    return kExitFailure;
  }
  RealClock clock;
  clock.AddWakeSource(terminal.get());
  clock.AddWakeSource(&terminal->ResizeSource());
  RealSerialPorts serial{clock};
  Platform platform{*terminal, *terminal, *terminal, clock, serial};
  Program program(platform);

  program.branding.ServiceWord = LoadServiceWord(std::getenv("KLVD_SERVICE_WORD"));
  ApplyCommandLine(program, commandLine);
  SetStartupDefaults(program, CurrentHomeDir());
  DetectVideo(program, NoColorSet());
  SetVideoDefaultColors(program);
  ComputeAttributes(program.colors, program.screen);
  program.config.ComPorts = BuildComPortMap(options.sim, std::getenv, ListSerialDevices());
  ReadConfiguration(program);
  ComputeAttributes(program.colors, program.screen);
  program.screen.Clear();
  TerminalReset(program);
  MapBaudCode(program.comm.BaudCode, program.comm);
  std::string portCode = program.comm.ComPortCode;
  MapPortCode(program, portCode);
  StartCommunications(program, false);

  for (;;) {
    int key = ReadKey(program);
    if (key == -scan::AltX) break;
    if (key == -scan::F3) {
      RecallCommand(program);
    } else if (key == -scan::AltC) {
      SelectCommunications(program);
    } else if (key >= 1 && key <= 255) {
      HandleTerminalKey(program, key);
    }
    ShowIncoming(program);
    if (key == 0 && ComWaiting(program) == 0) WaitForInput(program, kForever);
  }
  ComClose(program);
  return kExitOk;
}

}  // namespace klvd
