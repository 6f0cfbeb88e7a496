// What the program's modes share: the COM port map, the Program as every
// mode makes it, the terminal of a full-screen mode, the headless session
// of the modes without one, the --log and --transcript files, and the
// checks every mode makes of its options and of standard output.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

#include "drivelink/port_map.h"
#include "editor/editor_buffer.h"
#include "platform/logging_serial.h"
#include "platform/platform.h"
#include "platform/real_clock.h"
#include "platform/settings.h"
#include "platform/terminal.h"
#include "shell/options.h"
#include "shell/program.h"
#include "shell/transcript.h"

namespace klvd {

// The COM port map of the settings (KLVD_COM1..KLVD_COM4, else the serial
// devices below `roots` in order; every port "sim" with `simulateAll`).
ComPortMap MapComPorts(const Settings& settings, bool simulateAll, const DeviceRoots& roots);

// The device of the command line (DEVICE, --port DEVICE) becomes COM1 of
// this run: it stands in `settings` as KLVD_COM1 would, so that the
// machine's numbering skips it (the line's port code is already "1").
// Nothing is kept for later runs. Without a device nothing changes.
void UseDeviceAsCom1(const LineOptions& line, Settings& settings);

// A Program as every mode makes it: on the given terminal side and clock,
// with the serial ports of the settings (the simulated drive behind "sim",
// the machine's ports for the rest) and the serial log (null: none) over
// them. The clock, the terminal side and `settings` must outlive this.
class MadeProgram {
 public:
  MadeProgram(Display& display, Keyboard& keyboard, MouseDevice& mouse, RealClock& clock,
              const Settings& settings, SerialLog* log);
  ~MadeProgram();
  MadeProgram(const MadeProgram&) = delete;
  MadeProgram& operator=(const MadeProgram&) = delete;

  Program& program() { return program_; }

 private:
  struct Ports;  // the machine's, the simulated drive's over them, the log's over both
  std::unique_ptr<Ports> ports_;
  Platform platform_;
  Program program_;
};

// Every mode's preparation of a made Program before its configuration is
// read: the service word, the command line, the start-up defaults, the
// adapter (monochrome with NO_COLOR) and its colours, and the machine's
// device roots and COM port map.
void PrepareProgram(Program& program, const Settings& settings, bool simulateAll,
                    const std::string& commandLine);

// True when standard input and output are both terminals.
bool HaveTerminal();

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

// False, with each reason on `err` as "kelvadrome: REASON", when some of
// the options could not be taken: no mode runs on them.
bool OptionsTaken(const ModernOptions& options, std::ostream& err);

// The serial log that --log asks for, into `log` (left empty without
// --log); false, with the reason on standard error, when the file cannot be
// opened.
bool OpenSerialLogOption(const ModernOptions& options, std::unique_ptr<SerialLog>& log);

// Closes that log, if there is one. A log that could not be written in full
// is said on standard error and turns `status` kExitOk into
// kExitFileProblem; returns the status.
int CloseSerialLogOption(const ModernOptions& options, SerialLog* log, int status);

// The files a run keeps beside its work: the serial log of --log and the
// transcript of --transcript (each null when not asked for).
struct RunRecords {
  std::unique_ptr<SerialLog> log;
  std::unique_ptr<Transcript> transcript;
};

// Opens what the options ask for, the log first; false, with the reason on
// standard error, when one cannot be opened.
bool OpenRunRecords(const ModernOptions& options, RunRecords& records);

// Closes the transcript, then the log; returns `status` as
// CloseTranscriptOption and CloseSerialLogOption leave it.
int CloseRunRecords(const ModernOptions& options, RunRecords& records, int status);

// The most lines the editor holds (lines 0 to EditorMaxLines): a file with
// more is not transmitted by batch mode or --send-changed.
inline constexpr long long kEditorHoldsLines = EditorBuffer::EditorMaxLines + 1;

// Standard output could not take a mode's results: kExitFileProblem, said
// on `err` unless the reader has gone (EPIPE: the closed pipe's signal ends
// the run, with nothing said).
int StandardOutputFailed(std::ostream& err);

// Thrown when a headless run keeps waiting for keys: no one will press them.
struct NoPersonPresent {};

// A Program with no terminal and nobody at it: a display that shows nothing,
// no mouse, the real clock and serial ports. A wait that only a key could end
// (a message box) gets one Enter, the key that closes a box and goes on;
// after ten of them NoPersonPresent is thrown. The terminal window's output
// goes to `lines` as plain lines. Start-up defaults, the adapter, the colours
// and the COM port map are set as the program's start does, from
// `commandLine` (normalized), the options and the settings, which must
// outlive the session.
class HeadlessSession {
 public:
  HeadlessSession(const ModernOptions& options, const Settings& settings,
                  const std::string& commandLine, SerialLog* log,
                  std::function<void(const std::string&)> lines);
  ~HeadlessSession();
  HeadlessSession(const HeadlessSession&) = delete;
  HeadlessSession& operator=(const HeadlessSession&) = delete;

  Program& program();
  // Message boxes closed with Enter so far.
  int BoxesClosed() const;
  // Hands on the unfinished last line of the terminal window, if any.
  void FinishLines();

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

// A mode's work on the headless program of a run: returns the exit status.
using HeadlessWork = std::function<int(Program& program)>;

// A run of one headless mode: --log opened, the headless program on the
// real clock and serial ports, the terminal window's lines (without the
// progress dots) on standard error, `work`, standard output flushed, the
// log closed. A run that keeps waiting for keys is stopped (kExitStoppedEarly).
int RunHeadlessMode(const ModernOptions& options, const Settings& settings,
                    const HeadlessWork& work);

}  // namespace klvd
