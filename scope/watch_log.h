// The watch's data log: one comma-separated line per sample, as it comes,
// laid out as the scope files are (names in double quotes, numbers bare,
// commas without blanks, CR LF), so a spreadsheet reads it. Each line goes
// to the file whole with its own write, so a run ended at any point leaves
// only complete lines.
#pragma once

#include <string>
#include <vector>

namespace klvd {

// "TIME" and the names, each in double quotes.
std::string WatchLogHeader(const std::vector<std::string>& names);
// The seconds since the start in milliseconds, then each value's text.
std::string WatchLogLine(double seconds, const std::vector<std::string>& values);

class WatchLog {
 public:
  WatchLog() = default;
  ~WatchLog();
  WatchLog(const WatchLog&) = delete;
  WatchLog& operator=(const WatchLog&) = delete;

  // Takes `path` for the log: a FIFO or a device is opened at once (an
  // error when nobody reads it), a file is checked to be writable but kept
  // as it is until the first sample, which empties it (or creates it) and
  // writes the header before it. False with `error` set when it cannot.
  bool Open(const std::string& path, const std::vector<std::string>& names, std::string& error);
  // One sample; false with Error() set once a write fails (nothing more is
  // written after that).
  bool Append(double seconds, const std::vector<std::string>& values);
  // Closes the file; 0, or the error number of the first failure.
  int Close();

  const std::string& Path() const { return path_; }
  int Error() const { return error_; }

 private:
  bool WriteLine(const std::string& line);
  bool Start();

  // -1 closed, -2 a new file not yet created.
  int fd_ = -1;
  std::string header_;
  bool started_ = false;
  bool createAtStart_ = false;  // a new name, made by the first sample
  int error_ = 0;
  std::string path_;
};

}  // namespace klvd
