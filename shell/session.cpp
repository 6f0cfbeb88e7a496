/*
 * Builds a Program on real ports and runs it, for modes with a terminal and modes without one. A
 * headless run opens its records, makes a HeadlessSession, passes the session's Program to the
 * mode's work, ends the session and only then closes the records it was using. The exit status is
 * passed through each closing step, which may turn a success into a failure. The headless clock
 * and keyboard work as a pair: a wait without a deadline presses Enter, and too many such waits
 * raise NoPersonPresent, which RunHeadlessMode catches.
 */
#include "shell/session.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <utility>

#include "base/text.h"
#include "drivelink/serial.h"
#include "platform/logging_serial.h"
#include "platform/null_devices.h"
#include "platform/serial_ports.h"
#include "screen/colors.h"
#include "screen/video.h"
#include "shell/command_line.h"
#include "shell/exit_status.h"
#include "shell/rescue.h"
#include "shell/startup.h"
#include "shell/terminal_lines.h"
#include "shell/transcript.h"
#include "sim/sim_ports.h"

namespace klvd {

namespace {

// An empty line counts as well, since the search then finds nothing; RunHeadlessMode therefore
// drops blank lines along with the progress dots.
bool DotsOrBlank(const std::string& line) {
  return line.find_first_not_of(". ") == std::string::npos;
}

// The keyboard of a run with nobody there: no keys, but a wait that only a
// key can end gets one Enter; a run that keeps waiting is stopped.
class HeadlessKeyboard : public Keyboard {
 public:
  // Hands out a pending Enter once: the flag is cleared first, so later calls return 0 until
  // GiveEnter sets it again.
  int Poll() override {
    if (!pending_) return 0;
    pending_ = false;
    return '\r';
  }
  bool KeyWaiting() override { return pending_; }

  void GiveEnter() {
    // The count goes up before the comparison: calls 1 to 10 leave an Enter pending, call 11
    // throws, and Given() then says 11.
    if (++given_ > kMostKeys) throw NoPersonPresent{};
    pending_ = true;
  }
  int Given() const { return given_; }

 private:
  static constexpr int kMostKeys = 10;
  bool pending_ = false;
  int given_ = 0;
};

class HeadlessClock : public RealClock {
 public:
  explicit HeadlessClock(HeadlessKeyboard& keyboard) : keyboard_(keyboard) {}
  void WaitUntil(double deadline) override {
    // No key will come, so a wait for kForever would not end. It returns at once with an Enter
    // pending for the caller's next Poll; waits with a real deadline press nothing and do not
    // count toward the limit.
    if (deadline == kForever) {
      keyboard_.GiveEnter();
      return;
    }
    RealClock::WaitUntil(deadline);
  }

 private:
  HeadlessKeyboard& keyboard_;
};

}  // namespace

ComPortMap MapComPorts(const Settings& settings, bool simulateAll, const DeviceRoots& roots) {
  // Index 0 answers to KLVD_COM1, index 1 to KLVD_COM2 and so on; other names give null. The right
  // side of the comparison is a std::string, so characters are compared, not pointers.
  auto lookup = [&settings](const char* name) -> const char* {
    for (std::size_t i = 0; i < settings.comDevices.size(); ++i)
      if (name == "KLVD_COM" + std::to_string(i + 1)) return CString(settings.comDevices[i]);
    return nullptr;
  };
  return BuildComPortMap(simulateAll, lookup, ListSerialDevices(roots));
}

// The order of the members matters: each layer is built on the one before it, so machine comes
// first and logged last, and they are destroyed the other way round.
struct MadeProgram::Ports {
  Ports(RealClock& clock, const Settings& settings, SerialLog* log)
      : machine(clock, settings),
        simulated(clock, machine, SimulatedDriveConfig(settings.serviceWord)),
        logged(simulated, log) {}

  RealSerialPorts machine;
  SimSerialPorts simulated;
  LoggingSerialPorts logged;
};

// ports_ is declared before platform_, and platform_ before program_, so the logged ports exist
// when platform_ is filled in and the Program is built last.
MadeProgram::MadeProgram(Display& display, Keyboard& keyboard, MouseDevice& mouse, RealClock& clock,
                         const Settings& settings, SerialLog* log)
    : ports_(std::make_unique<Ports>(clock, settings, log)),
      platform_{display, keyboard, mouse, clock, ports_->logged, settings},
      program_(platform_) {}

// Defined here because the unique_ptr needs the complete Ports to delete it, and the header only
// declares that type.
MadeProgram::~MadeProgram() = default;

// Each step uses what an earlier one set: DetectVideo needs the command line, the default colours
// need the adapter, ComputeAttributes needs the colours, and the port map needs config.Devices.
void PrepareProgram(Program& program, const Settings& settings, bool simulateAll,
                    const std::string& commandLine) {
  program.branding.ServiceWord = LoadServiceWord(CString(settings.serviceWord));
  ApplyCommandLine(program, commandLine);
  SetStartupDefaults(program, CurrentHomeDir());
  DetectVideo(program, settings.noColor);
  SetVideoDefaultColors(program);
  ComputeAttributes(program.colors, program.screen);
  program.config.Devices = SystemDeviceRoots(settings.sysfs);
  program.config.ComPorts = MapComPorts(settings, simulateAll, program.config.Devices);
}

void UseDeviceAsCom1(const LineOptions& line, Settings& settings) {
  if (!line.device.empty()) settings.comDevices[0] = line.device;
}

bool HaveTerminal() { return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1; }

bool OpenSerialLogOption(const ModernOptions& options, std::unique_ptr<SerialLog>& log) {
  if (options.logFile.empty()) return true;
  std::string error;
  log = SerialLog::Open(options.logFile, &error);
  if (log != nullptr) return true;
  std::cerr << "kelvadrome: " << OutsideText(error) << '\n';
  return false;
}

int CloseSerialLogOption(const ModernOptions& options, SerialLog* log, int status) {
  if (log == nullptr) return status;
  if (const int error = log->Close(); error != 0) {
    std::cerr << "kelvadrome: the log file " << OutsideText(options.logFile)
              << " could not be written in full: " << std::strerror(error) << '\n';
    if (status == kExitOk) status = kExitFileProblem;
  }
  return status;
}

bool OpenRunRecords(const ModernOptions& options, RunRecords& records) {
  // When the log cannot be opened the transcript is not tried.
  return OpenSerialLogOption(options, records.log) &&
         OpenTranscriptOption(options.transcriptFile, options.timestamps, records.transcript);
}

int CloseRunRecords(const ModernOptions& options, RunRecords& records, int status) {
  // The status left by the transcript goes on to the log's closing, so a failure found first is
  // not lost when the log closes well.
  status = CloseTranscriptOption(records.transcript.get(), status);
  return CloseSerialLogOption(options, records.log.get(), status);
}

bool OptionsTaken(const ModernOptions& options, std::ostream& err) {
  for (const std::string& error : options.errors) err << "kelvadrome: " << error << '\n';
  return options.errors.empty();
}

TakenTerminal::TakenTerminal(const Settings& settings) {
  std::string error;
  terminal_ = Terminal::Open(TerminalSettingsOf(settings), &error);
  // Without a terminal the clock gets no wake sources, and GiveBack leaves early on the same null
  // pointer.
  if (terminal_ == nullptr) {
    std::cerr << "kelvadrome: " << error << '\n';
    return;
  }
  clock_.AddWakeSource(terminal_.get());
  clock_.AddWakeSource(&terminal_->ResizeSource());
}

TakenTerminal::~TakenTerminal() { GiveBack(); }

void TakenTerminal::GiveBack() {
  // Makes a second call harmless, as when the destructor follows an explicit GiveBack. The wake
  // sources must leave the clock before reset(), since it was given pointers to the terminal and
  // its resize source.
  if (terminal_ == nullptr) return;
  clock_.RemoveWakeSource(&terminal_->ResizeSource());
  clock_.RemoveWakeSource(terminal_.get());
  terminal_.reset();
}

int StandardOutputFailed(std::ostream& err) {
  // Relies on errno from the failed write, so call this straight after the flush.
  if (errno != EPIPE) err << "kelvadrome: cannot write to standard output\n";
  return kExitFileProblem;
}

// Keyboard, clock, display and mouse stand before made because its Program works on them: they are
// built earlier and destroyed later. givePortBack stands after program, which its action uses.
struct HeadlessSession::Parts {
  Parts(const Settings& settings, SerialLog* log, std::function<void(const std::string&)> sink)
      : made(display, keyboard, mouse, clock, settings, log),
        program(made.program()),
        lines(std::move(sink)) {}

  HeadlessKeyboard keyboard;
  HeadlessClock clock{keyboard};
  NullDisplay display;
  NoMouse mouse;
  MadeProgram made;
  Program& program;
  // The editor here is no one's typing: a terminate signal rescues
  // nothing, it only gives the port back.
  ExitStep givePortBack{[this] { GivePortBack(program); }};
  TerminalLinePrinter printer;
  std::function<void(const std::string&)> lines;
};

HeadlessSession::HeadlessSession(const ModernOptions& options, const Settings& settings,
                                 const std::string& commandLine, SerialLog* log,
                                 std::function<void(const std::string&)> lines)
    : parts_(std::make_unique<Parts>(settings, log, std::move(lines))) {
  Parts& parts = *parts_;
  Program& program = parts.program;
  // The captured reference points to the heap object held by parts_, so it stays good for the
  // session's whole life. One piece of text may finish several lines or none.
  program.TerminalEcho = [&parts](std::string_view text) {
    // The window's codes as they were given, less what a terminal would
    // take as a control (DEL and the C1 bytes among them).
    for (const std::string& line : parts.printer.Feed(text))
      if (parts.lines) parts.lines(WithoutControlBytes(line));
  };
  PrepareProgram(program, settings, options.sim, commandLine);
  program.config.ProblemsToStandardError = true;
}

HeadlessSession::~HeadlessSession() = default;

Program& HeadlessSession::program() { return parts_->program; }

int HeadlessSession::BoxesClosed() const { return parts_->keyboard.Given(); }

void HeadlessSession::FinishLines() {
  const std::string partial = parts_->printer.TakePartial();
  if (!partial.empty() && parts_->lines) parts_->lines(WithoutControlBytes(partial));
}

int RunHeadlessMode(const ModernOptions& options, const Settings& settings,
                    const HeadlessWork& work) {
  RunRecords records;
  if (!OpenRunRecords(options, records)) return kExitFileProblem;

  int status = kExitStoppedEarly;
  {
    // The inner block destroys the session before CloseRunRecords runs, because the session holds
    // a plain pointer to the log that records owns.
    HeadlessSession session(options, settings, "", records.log.get(), [](const std::string& line) {
      if (!DotsOrBlank(line)) std::cerr << line << '\n';
    });
    if (records.transcript != nullptr) records.transcript->Attach(session.program());
    try {
      status = work(session.program());
    } catch (const NoPersonPresent&) {
      // The exception can leave the work at any wait, perhaps with the port still open, so it is
      // closed here.
      ComClose(session.program());
      status = kExitStoppedEarly;
      std::cerr << "kelvadrome: stopped: the run kept waiting for keys and there is no one "
                   "to press them\n";
    }
    session.FinishLines();
  }
  // The flush is tried whatever the status is. A status of kExitFileProblem is left alone, which
  // avoids a second message; any other becomes the output failure.
  if (!std::cout.flush() && status != kExitFileProblem) status = StandardOutputFailed(std::cerr);
  return CloseRunRecords(options, records, status);
}

}  // namespace klvd
