/*
 * Loads one variables file, sends it to the drive and turns the outcome into an exit status.
 * RunBatchMode takes the result from LoadAndTransmit and announces it. RunHeadlessBatch calls it
 * inside a headless session, with the serial log and the transcript opened before that session and
 * closed after it, and the status is handed through both closers. TerminalLinePrinter stands apart
 * from this path: it turns terminal text into plain lines and keeps the unfinished line and its
 * column between calls.
 */
#include "shell/batch.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>

#include "base/text.h"
#include "drivelink/serial.h"
#include "drivelink/transmit.h"
#include "editor/editor_buffer.h"
#include "editor/editor_files.h"
#include "platform/files.h"
#include "platform/logging_serial.h"
#include "screen/runtime_error.h"
#include "screen/terminal_window.h"
#include "shell/app.h"
#include "shell/automation.h"
#include "shell/drive_connection.h"
#include "shell/program.h"
#include "shell/startup.h"
#include "shell/transcript.h"

namespace klvd {

namespace {

const std::string kQuote = "\"";

// The file, its checks, the load and the transfer; the result message and
// status, not yet announced.
BatchResult LoadAndTransmit(Program& program, bool unattended, bool disableOk) {
  // A port that could not be opened gets no autobaud, so the flag stays
  // clear; every exchange would only time out.
  const bool noPort = !program.comm.Offline && program.drive.Port == nullptr;
  // Working offline, a null port alone does not end the run: the file is still checked and loaded,
  // and the status becomes kExitNoDrive further down.
  if (program.drive.BatchCommFailed || noPort)
    return {kExitNoDrive, {"SORRY - THE BATCH LOAD COULD NOT ESTABLISH COMMUNICATIONS."}};

  EditorBuffer& editor = program.editor;
  const std::string name = program.batchFileName;
  editor.CurrentFileName = name;
  const std::string onDisk = name.empty() ? std::string() : FindIgnoringCase(name);
  if (onDisk.empty())
    return {kExitFileProblem, {"SORRY - THE FILE " + kQuote + name + kQuote + " WAS NOT FOUND"}};

  DocumentKind type = DocumentKind::Unknown;
  // The match is case-sensitive, so it relies on the command line having been put in capitals. It
  // looks anywhere in the name and tries .DVA first, so a name holding both counts as
  // AllVariables.
  if (name.find(".DVA") != std::string::npos) {
    type = DocumentKind::AllVariables;
  } else if (name.find(".DTL") != std::string::npos) {
    type = DocumentKind::TlVariables;
  } else {
    return {kExitFileProblem,
            {"SORRY - THE FILE " + kQuote + name + kQuote + " IS NOT VALID.",
             "VALID FILENAMES HAVE THE EXTENSIONS OF .VAR AND .TL"}};
  }
  // A file the editor cannot hold whole is not sent at all: the editor would
  // keep its first lines and the drive get part of a set of variables.
  const long long lines = CountEditorFileLines(onDisk);
  // A file of exactly kEditorHoldsLines lines passes. The count comes before SetDocumentType, so a
  // refused file leaves the document type as it was.
  if (lines > kEditorHoldsLines)
    return {
        kExitStoppedEarly,
        {"SORRY - THE FILE " + kQuote + name + kQuote + " HAS " + std::to_string(lines) + " LINES;",
         "ONLY " + std::to_string(kEditorHoldsLines) +
             " FIT IN THE EDITOR - NOTHING WAS TRANSMITTED."}};

  SetDocumentType(program, type);
  editor.CurrentFileName = name;

  // A file that exists but cannot be read in full is not sent: half a set
  // of variables in the drive is worse than none.
  bool loaded = false;
  try {
    loaded = LoadEditorFile(program, onDisk);
  } catch (const CommandAbandoned&) {
    loaded = false;
  }
  if (!loaded)
    return {kExitFileProblem,
            {"SORRY - THE FILE " + kQuote + name + kQuote + " COULD NOT BE LOADED"}};

  // The branches below may change only the status: offline, or after a transfer that failed, the
  // message still says finished and the exit status alone tells the difference.
  BatchResult result{kExitOk, {"THE BATCH MODE IS FINSHED - EXITING TO DOS."}};
  if (program.comm.Offline) {
    // Nothing reached a drive, so the run did not do its job.
    result.exitStatus = kExitNoDrive;
  } else if (!program.AxisOverride.empty() && !AddressAxis(program, program.AxisOverride)) {
    result = {kExitNoDrive,
              {"SORRY - THE BATCH LOAD COULD NOT ESTABLISH COMMUNICATIONS.",
               "AXIS " + program.AxisOverride + " DID NOT ANSWER."}};
  } else {
    TransmitOptions options;
    options.unattended = unattended;
    // With somebody at the keyboard disableOk has no effect; both flags are needed.
    options.disableAllowed = unattended && disableOk;
    result.exitStatus = ExitStatusOf(TransmitEditor(program, options));
  }
  return result;
}

}  // namespace

// Every path of LoadAndTransmit returns one or two message lines, which front() relies on; a
// missing second line is announced as an empty string.
BatchResult RunBatchMode(Program& program, bool unattended, bool disableOk) {
  BatchResult result = LoadAndTransmit(program, unattended, disableOk);
  std::string second = result.message.size() > 1 ? result.message[1] : std::string();
  TerminalAnnounce(program, result.message.front(), second);
  program.screen.FillRect(25, 1, 25, kScreenCols, program.colors.NormalAttr, ' ');
  return result;
}

// Redirecting either standard input or standard output is enough to make this false.
bool HaveTerminal() { return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1; }

// Replays the text on a single line with a cursor and returns only the lines ended by a line feed;
// the rest waits for the next call. A carriage return moves the cursor without erasing, so
// "abcdef\rxy\n" gives "xycdef".
std::vector<std::string> TerminalLinePrinter::Feed(std::string_view text) {
  std::vector<std::string> lines;
  auto put = [&](std::string_view piece) {
    for (char c : piece) {
      // column_ is never past the end of line_, so a character either overwrites one or extends
      // the line by one.
      if (column_ < line_.size()) {
        line_[column_] = c;
      } else {
        line_ += c;
      }
      ++column_;
    }
  };
  for (char c : text) {
    switch (c) {
      case '\n':
        lines.push_back(line_);
        line_.clear();
        column_ = 0;
        break;
      case '\r':
        column_ = 0;
        break;
      case '\b':
        if (column_ > 0) --column_;
        // The character stepped over is blanked, not removed: "ab\b\n" gives "a" and a blank,
        // while "ab\bc\n" gives "ac". The size test covers a backspace on an empty line.
        if (column_ < line_.size()) line_[column_] = ' ';
        break;
      case 6:
        put("<ack>");
        break;
      case 21:
        put("<nak>");
        break;
      default:
        // Without the cast, bytes from 128 up would be negative where char is signed and would be
        // dropped with the control characters.
        if (static_cast<unsigned char>(c) >= 32) put(std::string_view(&c, 1));
        break;
    }
  }
  return lines;
}

// Both members are reset together, so the next Feed starts on a fresh line. Empty when the last
// text ended in a line feed.
std::string TerminalLinePrinter::TakePartial() {
  std::string partial;
  partial.swap(line_);
  column_ = 0;
  return partial;
}

// True with `log` left as it was means no log was asked for, so callers must allow for a null log.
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
    // An earlier failure keeps its own status; only a success is turned into a file problem.
    if (status == kExitOk) status = kExitFileProblem;
  }
  return status;
}

int RunHeadlessBatch(const ModernOptions& options, const Settings& settings,
                     const std::string& commandLine) {
  std::unique_ptr<SerialLog> log;
  if (!OpenSerialLogOption(options, log)) return kExitFileProblem;
  std::unique_ptr<Transcript> transcript;
  if (!OpenTranscriptOption(options.transcriptFile, options.timestamps, transcript))
    return kExitFileProblem;

  // This value stands if NoPersonPresent is thrown before RunBatchMode returns.
  int status = kExitStoppedEarly;
  bool stuck = false;
  int boxesClosed = 0;
  {
    HeadlessSession session(options, settings, commandLine, log.get(), [](const std::string& line) {
      // Flushed line by line, so a program reading a pipe can follow the transfer as it runs.
      std::cout << line << '\n';
      std::cout.flush();
    });
    Program& program = session.program();
    if (transcript != nullptr) transcript->Attach(program);
    TakePortOptions(program, options);
    program.drive.CheckPromptAfterAutobaud = true;
    try {
      RunStartupSequence(program);
      WriteLinkNotices(program, std::cerr);
      status = RunBatchMode(program, true, options.disableOk).exitStatus;
    } catch (const NoPersonPresent&) {
      stuck = true;
      std::cerr << "kelvadrome: batch mode stopped: it kept waiting for keys and there is no "
                   "terminal\n";
    }
    // Placed after the catch, so the port is also closed when the run was stopped for want of
    // keys.
    ComClose(program);
    session.FinishLines();
    std::cout << '\n';
    std::cout.flush();
    // Read here because the session ends with this block, which also ends its use of the log
    // before the log is closed.
    boxesClosed = session.BoxesClosed();
  }

  if (boxesClosed > 0 && !stuck)
    std::cerr << "kelvadrome: " << boxesClosed
              << " message box(es) were closed unattended with Enter\n";
  if (status == kExitDriveEnabled)
    std::cerr << "kelvadrome: the drive is enabled and was left enabled; nothing was sent "
                 "(--disable-ok lets batch mode disable it)\n";
  status = CloseTranscriptOption(transcript.get(), status);
  return CloseSerialLogOption(options, log.get(), status);
}

}  // namespace klvd
