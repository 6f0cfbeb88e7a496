// A text file that lines are appended to as they come (the transcript).
//
// The path is outside input: it is opened for appending (created when it
// is missing) only when it is a regular file, a link to one included. A
// FIFO, a device, a folder or a socket is refused before anything is
// written, and the open never waits (a FIFO without a reader would).
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace klvd {

class AppendFile {
 public:
  // Null, with `error` set to a one-line reason, when `path` cannot be
  // opened or is not a regular file.
  static std::unique_ptr<AppendFile> Open(const std::string& path, std::string* error);
  ~AppendFile();
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;

  // Writes the bytes at the file's end at once (no buffer of its own, so
  // what was appended is in the file when this returns). False, and
  // nothing more is written, once a write has failed.
  bool Append(std::string_view bytes);

  // 0, or the errno of the first failed write.
  int Error() const { return error_; }
  const std::string& Path() const { return path_; }

 private:
  AppendFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

  int fd_;
  std::string path_;
  int error_ = 0;
};

}  // namespace klvd
