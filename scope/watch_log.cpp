#include "scope/watch_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/files.h"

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
  header_ = WatchLogHeader(names);
  started_ = false;
  createAtStart_ = false;
  // A FIFO or a device is opened now (never waiting for a reader); an
  // existing file is opened but left as it is; a new name must be
  // creatable in its folder.
  if (SaveWayFor(path) == SaveWay::WriteThrough) {
    fd_ = OpenWritingThrough(path);
  } else if (::access(path.c_str(), F_OK) == 0) {
    fd_ = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  } else {
    const std::string dir = std::filesystem::path(path).parent_path().string();
    createAtStart_ = ::access(dir.empty() ? "." : dir.c_str(), W_OK | X_OK) == 0;
  }
  if (fd_ < 0 && !createAtStart_) {
    error = SaveErrorText(errno);
    return false;
  }
  return true;
}

bool WatchLog::Append(double seconds, const std::vector<std::string>& values) {
  if (!started_ && !Start()) return false;
  return WriteLine(WatchLogLine(seconds, values));
}

// The first sample: only now is an earlier file of the name emptied (or a
// new one made) and the header written.
bool WatchLog::Start() {
  started_ = true;
  if (createAtStart_) {
    createAtStart_ = false;
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0666);
  } else if (fd_ >= 0 && SaveWayFor(path_) == SaveWay::Replace && ::ftruncate(fd_, 0) != 0) {
    error_ = errno;
    return false;
  }
  if (fd_ < 0) {
    error_ = errno != 0 ? errno : EIO;
    return false;
  }
  return WriteLine(header_);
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
  createAtStart_ = false;
  if (fd_ >= 0) {
    if (::close(fd_) != 0 && error_ == 0) error_ = errno;
    fd_ = -1;
  }
  return error_;
}

}  // namespace klvd
