// A log of everything that crosses the serial line (--log FILE), and the
// SerialPorts decorator that feeds it.
//
// Line format:
//   2026-12-23T15:41:05.123Z -> DUMP\r
//   2026-12-23T15:41:05.140Z <- DUMP\r\n
//   2026-12-23T15:41:05.142Z <- KP=20\r\n
//   2026-12-23T15:41:05.010Z -- opened /dev/ttyUSB0 at 9600 baud
// A line holds what the program wrote or read in one direction: chunks that
// follow each other within 100 ms join the line until it ends (CR sent, LF
// received) or reaches 256 bytes, so a listing read a character at a time
// reads one line per drive line. A line waits at most that long to be
// written; Close writes the rest.
// The time is UTC with milliseconds, taken when the line's first bytes were
// written or taken from the receive buffer. "->" is sent to the drive, "<-"
// received from it, "--" an event of the port. Bytes are escaped so that a
// line stays one text line: CR \r, LF \n, tab \t, backslash \\, every
// other byte outside 32-126 as \xNN (two lower-case hex digits).
//
// Threads: Sent, Received and Note only queue the line's bytes and time
// under a mutex; one background thread formats and writes them, so the link
// never waits for the disk. Close (or the destructor, or a terminate signal)
// writes what is queued and ends the thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/serial_port.h"
#include "platform/termination.h"

namespace klvd {

// The escaped form of a chunk of bytes.
std::string EscapeLogBytes(std::string_view bytes);

// One log line without its line feed: time, blank, direction, blank, text.
// `direction` is "->", "<-" or "--"; `text` is written as given.
std::string FormatLogLine(std::chrono::system_clock::time_point when, std::string_view direction,
                          std::string_view text);

class SerialLog {
 public:
  // Opens `path` for appending (created when missing). Null, with `error`
  // set to a one-line reason, when it cannot be opened.
  static std::unique_ptr<SerialLog> Open(const std::string& path, std::string* error);
  ~SerialLog();
  SerialLog(const SerialLog&) = delete;
  SerialLog& operator=(const SerialLog&) = delete;

  // Bytes sent to the drive / received from it; empty chunks are not logged.
  void Sent(std::string_view bytes);
  void Received(std::string_view bytes);
  // An event of the port, as plain text.
  void Note(std::string_view text);

  // Writes everything queued, ends the thread and closes the file. Returns
  // 0, or the errno of the first failed write (the lines after it are lost).
  // Later calls return the same; nothing is logged after it.
  int Close();

  const std::string& Path() const { return path_; }

 private:
  SerialLog(int fd, std::string path);

  struct Entry {
    std::chrono::system_clock::time_point when;
    char kind;  // '>' sent, '<' received, '-' note
    std::string bytes;
  };

  void Queue(char kind, std::string_view bytes);
  void WriterLoop();

  int fd_;
  std::string path_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<Entry> queue_;
  bool closing_ = false;
  bool closed_ = false;
  int error_ = 0;  // written by the writer thread, read after it ended
  std::thread writer_;
  // A terminate signal still writes out every line queued.
  ExitStep closeOnTerminate_{[this] { Close(); }};
};

// Opens through `inner` and, when `log` is set, wraps every link so that
// what it writes and what is read from it goes into the log, and notes each
// open (or failed open), rate change, notice and the link's own set-up notes
// (TakeLogNotes, taken at the open and with the notices). With a null log it only passes the
// calls on. Both must outlive every link opened through this.
class LoggingSerialPorts : public SerialPorts {
 public:
  LoggingSerialPorts(SerialPorts& inner, SerialLog* log) : inner_(inner), log_(log) {}

  SerialOpenResult Open(const std::string& device, int baud) override;

 private:
  SerialPorts& inner_;
  SerialLog* log_;
};

}  // namespace klvd
