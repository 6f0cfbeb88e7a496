// The command-line automation modes (--dump, --dump-tl, --diff,
// --send-changed): each works on the drive without the start-up screen and
// ends the program with its exit status. Also the headless set-up they share
// with batch mode run without a terminal.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

#include "platform/settings.h"
#include "shell/exit_status.h"
#include "shell/options.h"

namespace klvd {

struct Program;
class SerialLog;

bool WantsAutomation(const ModernOptions& options);

// The whole run: the headless program on the real clock and serial ports
// (logged with --log), the configuration, the port, the mode. Results go to
// standard output, the terminal window's lines and problems to standard
// error.
int RunAutomation(const ModernOptions& options, const Settings& settings);

// The run on a program whose start-up defaults are set and whose COM ports
// are mapped: reads the configuration file of the current directory, applies
// --port and --baud, opens the port, autobauds, selects --axis, does the
// mode and closes the port. Results go to `out` (one line per variable for
// --diff and --send-changed), problems to `err`.
int RunAutomationOn(Program& program, const ModernOptions& options, std::ostream& out,
                    std::ostream& err);

// A mode's work on the headless program of a run: returns the exit status.
using HeadlessWork = std::function<int(Program& program)>;

// A run of one headless mode: --log opened, the headless program on the
// real clock and serial ports, the terminal window's lines (without the
// progress dots) on standard error, `work`, standard output flushed, the
// log closed. A run that keeps waiting for keys is stopped (kExitStoppedEarly).
int RunHeadlessMode(const ModernOptions& options, const Settings& settings,
                    const HeadlessWork& work);

// Receives the listing the editor's DocumentType names (DUMP, DUMP TL or
// PLAY) into the editor. kExitOk, or the status with the reason written.
int ReceiveListing(Program& program, std::ostream& err);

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

}  // namespace klvd
