// Batch mode ("/L" + file name): load one file of variables or TL variables,
// transmit it to the drive and end, with no start-up screen, main loop or
// menu. It runs on the main screen when there is a terminal, and headless
// (the terminal window's output printed as plain lines) when there is not.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "editor/editor_buffer.h"
#include "platform/settings.h"
#include "shell/options.h"

namespace klvd {

struct Program;
class SerialLog;

struct BatchResult {
  // One of the kExit... statuses of shell/exit_status.h.
  int exitStatus = 0;
  // The result message (one or two lines) as announced in the terminal
  // window, without the "** " and " **" around each line.
  std::vector<std::string> message;
};

// The batch run after the port set-up: the file checks, the load and the
// transfer, then the result message in the terminal window and row 25
// cleared. `unattended` runs the transfer with nobody at the keyboard
// (the start question taken as "Y"); `disableOk` then lets it disable an
// enabled drive. Never asks anything itself.
BatchResult RunBatchMode(Program& program, bool unattended = false, bool disableOk = false);

// The most lines the editor holds (lines 0 to EditorMaxLines): a file with
// more is not transmitted by batch mode or --send-changed.
inline constexpr long long kEditorHoldsLines = EditorBuffer::EditorMaxLines + 1;

// True when standard input and output are both terminals.
bool HaveTerminal();

// The serial log that --log asks for, into `log` (left empty without
// --log); false, with the reason on standard error, when the file cannot be
// opened.
bool OpenSerialLogOption(const ModernOptions& options, std::unique_ptr<SerialLog>& log);

// Closes that log, if there is one. A log that could not be written in full
// is said on standard error and turns `status` kExitOk into
// kExitFileProblem; returns the status.
int CloseSerialLogOption(const ModernOptions& options, SerialLog* log, int status);

// Batch mode with no terminal: a Program on a display that shows nothing, a
// keyboard with no keys, the real clock and the real serial ports; the
// terminal window's output goes to standard output as lines. Returns the exit
// status. `commandLine` is already normalized.
int RunHeadlessBatch(const ModernOptions& options, const Settings& settings,
                     const std::string& commandLine);

// Turns the terminal window's output into plain lines: a carriage return
// goes back to the line's start (later characters overwrite), a line feed
// ends the line, backspace steps back; ack and nak are spelled out as the
// window shows them, other control characters (C0, DEL and the C1 bytes
// 0x80-0x9F) are dropped. Bytes 0xA0-0xFF are kept as the drive sent them.
class TerminalLinePrinter {
 public:
  // Every completed line, without its line end.
  std::vector<std::string> Feed(std::string_view text);
  // The unfinished line, if any ("" when none).
  std::string TakePartial();

 private:
  std::string line_;
  std::size_t column_ = 0;
};

}  // namespace klvd
