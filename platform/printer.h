// The print channel: where a listing's bytes go. Either a print command
// that takes the listing on its standard input (KLVD_PRINTER, else `lp`
// when it is on the PATH), or the file KLVD.PRN in the current directory.
//
// A channel reports failures as PrintStatus values and never raises the
// program's error boxes itself; the caller maps them. Once a channel has
// failed, every later call fails the same way at once, as a printer that
// went off line does.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

namespace klvd {

enum class PrintStatus {
  Ok,
  Fault,     // the command could not be started, died, or ended non-zero
  TimedOut,  // the command took no data, or did not end, within the time-out
  NoRoom,    // the file system holding the printer file is full
};

// How long a print command may take to accept more data, and to end once
// its input is closed.
inline constexpr double kPrintTimeoutSeconds = 20.0;

class Printer {
 public:
  virtual ~Printer() = default;
  // Sends all of `bytes`; on failure the rest is dropped.
  virtual PrintStatus Write(std::string_view bytes) = 0;
  // Ends the job: the command's input is closed and its exit status
  // checked, or the file is closed. Later calls return the same result.
  virtual PrintStatus Close() = 0;
};

// A print command run without a shell: `argv[0]` looked up on the PATH,
// the listing on its standard input, its output and errors discarded (they
// would land on the program's screen). The command is started at once; a
// start that fails makes every call return Fault. A channel destroyed
// before Close (an abandoned listing) closes the input and, when the command
// does not end within the time-out, stops it.
class CommandPrinter : public Printer {
 public:
  CommandPrinter(std::vector<std::string> argv, double timeoutSeconds = kPrintTimeoutSeconds);
  ~CommandPrinter() override;
  CommandPrinter(const CommandPrinter&) = delete;
  CommandPrinter& operator=(const CommandPrinter&) = delete;

  PrintStatus Write(std::string_view bytes) override;
  PrintStatus Close() override;

  // The errno of a start that failed, else 0.
  int StartError() const { return startError_; }

 private:
  // Waits up to `seconds` for the command to end; stops it when it does
  // not. Ok only for an exit status of 0.
  PrintStatus Reap(double seconds);

  pid_t pid_ = -1;
  int input_ = -1;  // our end of the command's standard input
  int startError_ = 0;
  double timeout_;
  PrintStatus state_ = PrintStatus::Ok;
  bool closed_ = false;
};

// The printer file, appended to (created when missing): a printer's output
// piles up job after job, and a listing not yet dealt with must not be lost
// to the next one.
class FilePrinter : public Printer {
 public:
  explicit FilePrinter(const std::string& path);
  ~FilePrinter() override;
  FilePrinter(const FilePrinter&) = delete;
  FilePrinter& operator=(const FilePrinter&) = delete;

  PrintStatus Write(std::string_view bytes) override;
  PrintStatus Close() override;

 private:
  int fd_ = -1;
  PrintStatus state_ = PrintStatus::Ok;
};

// The words of KLVD_PRINTER split on blanks and tabs (no quoting); empty
// when the setting is missing or blank.
std::vector<std::string> PrinterCommandWords(const char* setting);

// The full path of an executable `name` on `path` (PATH's form), or "".
std::string FindOnPath(const std::string& name, const char* path);

// The command a listing goes to: KLVD_PRINTER's words, else {"lp"} when lp
// is on the PATH, else empty (the printer file).
std::vector<std::string> ChosenPrintCommand(const std::optional<std::string>& printerSetting,
                                            const std::optional<std::string>& pathSetting);

// The printer file's name, in the current directory.
inline constexpr const char* kPrinterFileName = "KLVD.PRN";

// Opens the channel ChosenPrintCommand names.
std::unique_ptr<Printer> OpenSystemPrinter(const std::optional<std::string>& printerSetting,
                                           const std::optional<std::string>& pathSetting);

}  // namespace klvd
