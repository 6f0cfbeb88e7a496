// --transcript FILE: what the terminal window shows, appended to a file as
// plain text lines, each written out as soon as it is complete.
//
// A line is what the window's line shows when the drive or the program goes
// on to the next one: a carriage return goes back to the line's start and
// what follows overwrites, backspace steps back, ack and nak are spelled out
// as the window shows them; no control character reaches the file. The
// screen's CP437 characters (the drive's bytes 128-255, line characters) are
// written as UTF-8, each line ends in LF. With --timestamps a line starts
// with the local time its first character was shown, to the millisecond,
// and a blank: "2027-01-04 12:34:56.789 -->READY" (an empty line is the
// time alone). The unfinished last line (the drive's prompt) is written
// when the transcript is closed, also on a terminate signal.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/append_file.h"
#include "platform/termination.h"
#include "shell/terminal_lines.h"

namespace klvd {

struct Ui;

// One line of the window (CP437 codes) as UTF-8.
std::string TranscriptText(std::string_view windowLine);

// The local time as a transcript line starts with it, without the blank:
// "2027-01-04 12:34:56.789".
std::string TranscriptTimestamp(std::chrono::system_clock::time_point when);

class Transcript {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;

  // Opens `path` for appending (AppendFile's rules). Null, with `error` set,
  // when it cannot be opened. `now` stands in for the system clock in tests.
  static std::unique_ptr<Transcript> Open(const std::string& path, bool timestamps,
                                          std::string* error, Clock now = {});

  // Takes text as TerminalWrite shows it; complete lines are written.
  void Feed(std::string_view windowText);

  // Writes the unfinished line, if any. Returns 0, or the errno of the first
  // failed write (the lines after it are lost). Nothing is written after it.
  int Close();

  const std::string& Path() const { return file_->Path(); }

  // Every TerminalWrite to `ui` from now on is fed to this transcript too,
  // after whatever watched it before. The transcript must outlive `ui`'s
  // use.
  void Attach(Ui& ui);

 private:
  Transcript(std::unique_ptr<AppendFile> file, bool timestamps, Clock now);
  void WriteLine(std::chrono::system_clock::time_point when, const std::string& line);

  std::unique_ptr<AppendFile> file_;
  bool timestamps_;
  Clock now_;
  TerminalLinePrinter printer_;
  bool lineStarted_ = false;
  std::chrono::system_clock::time_point lineStart_{};
  bool closed_ = false;
  ExitStep closeOnTerminate_{[this] { Close(); }};
};

// The transcript --transcript asks for, into `transcript` (left empty
// without it); false, with the reason on standard error, when the file
// cannot be opened.
bool OpenTranscriptOption(const std::string& path, bool timestamps,
                          std::unique_ptr<Transcript>& transcript);

// Closes that transcript, if there is one. One that could not be written in
// full is said on standard error and turns `status` kExitOk into
// kExitFileProblem; returns the status.
int CloseTranscriptOption(Transcript* transcript, int status);

}  // namespace klvd
