/*
 * Writes a text log line by line through a file descriptor and remembers the first write or close
 * failure. Open must succeed before Append is of use: WriteLine, which both go through, refuses
 * work without a file or after a failure. Close hands back the remembered error.
 */
#include "scope/watch_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace klvd {

std::string WatchLogHeader(const std::vector<std::string>& names) {
  std::string line = "\"TIME\"";
  for (const std::string& name : names) line += ",\"" + name + "\"";
  return line;
}

std::string WatchLogLine(double seconds, const std::vector<std::string>& values) {
  char time[48];
  std::snprintf(time, sizeof time, "%.3f", seconds);
  std::string line = time;
  for (const std::string& value : values) line += "," + value;
  return line;
}

WatchLog::~WatchLog() { Close(); }

bool WatchLog::Open(const std::string& path, const std::vector<std::string>& names,
                    std::string& error) {
  Close();
  error_ = 0;
  path_ = path;
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    error = std::strerror(errno);
    return false;
  }
  if (!WriteLine(WatchLogHeader(names))) {
    error = std::strerror(error_);
    return false;
  }
  return true;
}

bool WatchLog::Append(double seconds, const std::vector<std::string>& values) {
  return WriteLine(WatchLogLine(seconds, values));
}

bool WatchLog::WriteLine(const std::string& text) {
  if (fd_ < 0 || error_ != 0) return false;
  const std::string line = text + "\r\n";
  std::size_t done = 0;
  // A write may take only part of the line or be interrupted by a signal; the loop goes on from
  // where it stopped.
  while (done < line.size()) {
    const ssize_t n = ::write(fd_, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error_ = n < 0 ? errno : EIO;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

int WatchLog::Close() {
  if (fd_ >= 0) {
    // Some file systems report a failed write only here, so this counts unless an earlier error is
    // already held.
    if (::close(fd_) != 0 && error_ == 0) error_ = errno;
    fd_ = -1;
  }
  return error_;
}

}  // namespace klvd
