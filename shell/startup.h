// Start-up: the defaults every other part reads, the DOS-style command line
// and the usage screen.
#pragma once

#include <string>
#include <vector>

#include "base/branding.h"
#include "drivelink/port_map.h"
#include "platform/logging_serial.h"
#include "platform/real_clock.h"
#include "platform/platform.h"
#include "platform/serial_ports.h"
#include "platform/settings.h"
#include "platform/terminal.h"
#include "screen/video.h"
#include "shell/options.h"
#include "shell/program.h"
#include "sim/sim_ports.h"

namespace klvd {

// The command line as the program reads it: leading blanks removed, a-z in
// capitals, trailing blanks kept.
std::string NormalizeCommandLine(const std::string& raw);

// True when the command line asks for the usage screen ("?" or "/?").
bool WantsUsage(const std::string& commandLine);

// Takes the command line: the video switch is applied later by
// DetectVideo; "/L" anywhere starts batch mode with the rest of the line,
// unchanged, as the file name.
void ApplyCommandLine(Program& program, const std::string& commandLine);

// The 15 lines of the usage screen for the detected adapter.
std::vector<std::string> UsageLines(const Branding& branding, const VideoState& video);

// The service word from KLVD_SERVICE_WORD (null: not set), else its default.
std::string LoadServiceWord(const char* setting);

// Start-up steps 2 to 4: command history, colours (then a cleared screen),
// text cursor, HomeDir, mouse reset, editor store, file/type/baud/port and
// prompt defaults; then, once the adapter is known, the video-dependent
// default colours.
void SetStartupDefaults(Program& program, const std::string& currentDir);
void SetVideoDefaultColors(Program& program);

// The device of the command line (DEVICE, --port DEVICE) becomes COM1 of
// this run: it stands in `settings` as KLVD_COM1 would, so that the
// machine's numbering skips it, and `options` ask for COM1. Nothing is
// kept for later runs. Without a device nothing changes.
void TakeDeviceOption(ModernOptions& options, Settings& settings);

// --port and --baud (already checked) as the port and rate that replace
// the configured ones when the configuration has been read.
void TakePortOptions(Program& program, const ModernOptions& options);

// The current directory with a trailing "/".
std::string CurrentHomeDir();

// The COM port map of the settings (KLVD_COM1..KLVD_COM4, else the serial
// devices below `roots` in order; every port "sim" with `simulateAll`).
ComPortMap MapComPorts(const Settings& settings, bool simulateAll, const DeviceRoots& roots);

// A Program as every mode makes it: on the given terminal side and clock,
// with the serial ports of the settings (the simulated drive behind "sim",
// the machine's ports for the rest) and the serial log (null: none) over
// them. The clock, the terminal side and `settings` must outlive this.
class MadeProgram {
 public:
  MadeProgram(Display& display, Keyboard& keyboard, MouseDevice& mouse, RealClock& clock,
              const Settings& settings, SerialLog* log);
  MadeProgram(const MadeProgram&) = delete;
  MadeProgram& operator=(const MadeProgram&) = delete;

  Program& program() { return program_; }

 private:
  RealSerialPorts machinePorts_;
  SimSerialPorts ports_;
  LoggingSerialPorts loggedPorts_;
  Platform platform_;
  Program program_;
};

// The terminal of a full-screen mode and the real clock that wakes for its
// keys and its size changes, both given back on every way out.
class TakenTerminal {
 public:
  // Takes the terminal; Taken() is false, with the reason on standard
  // error, when it cannot be.
  explicit TakenTerminal(const Settings& settings);
  ~TakenTerminal();
  TakenTerminal(const TakenTerminal&) = delete;
  TakenTerminal& operator=(const TakenTerminal&) = delete;

  bool Taken() const { return terminal_ != nullptr; }
  Terminal& terminal() { return *terminal_; }
  RealClock& clock() { return clock_; }
  // Gives the terminal back now, so that what follows is written below the
  // shell's prompt.
  void GiveBack();

 private:
  std::unique_ptr<Terminal> terminal_;
  RealClock clock_;
};

// Every mode's preparation of a made Program before its configuration is
// read: the service word, the command line, the start-up defaults, the
// adapter (monochrome with NO_COLOR) and its colours, and the machine's
// device roots and COM port map.
void PrepareProgram(Program& program, const Settings& settings, bool simulateAll,
                    const std::string& commandLine);

// The notice line with the keys that leave the program and open its menu,
// shown with the opening notices of the full screen.
inline constexpr const char* kWayOutNotice = "** ALT-X EXITS - F10 OPENS THE MENU **";

// Start-up steps 5 to 11, after the defaults and the adapter: the
// configuration file, the terminal window, the start-up screen (not in batch
// mode) and its choice, the serial settings, the main screen and the start
// of communications. Returns false when the user chose to quit.
bool RunStartupSequence(Program& program);

}  // namespace klvd
