// File services shared by every unit that reads or saves the user's files:
// look-ups that ignore case, and saves that never destroy the old file
// nor replace what is not a regular file.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace klvd {

// Equal names, ignoring the case of the letters A-Z.
bool EqualIgnoringCase(std::string_view a, std::string_view b);

// `path` when it exists (a dangling link counts), else the entry of its
// folder whose name differs from it only in case, else "".
std::string FindIgnoringCase(const std::string& path);

// How a save reaches `target`: a regular file or a new name is replaced
// whole (a temporary file beside it, renamed over it); anything else that
// exists under the name (a character device, a FIFO, /dev/stdout through its
// link) is opened and written as it is, never replaced. Links are followed.
enum class SaveWay { Replace, WriteThrough };
SaveWay SaveWayFor(const std::string& target);

// One save of a file, as SaveWayFor chooses. Replace: the bytes go to a new
// temporary file, synced and renamed over the target by Commit; the
// target's permissions are kept; a link is followed, so the file it points
// to is replaced; whatever fails, the target stays as it was and the
// temporary file is removed. WriteThrough: the target is opened without
// waiting (a FIFO that nobody reads is ENXIO, not a hang) and written
// directly.
class FileSave {
 public:
  explicit FileSave(const std::string& target);
  ~FileSave();
  FileSave(const FileSave&) = delete;
  FileSave& operator=(const FileSave&) = delete;

  // Appends bytes; false once anything has failed.
  bool Write(std::string_view data);

  // Completes the save. Returns 0, or the errno of the first failure.
  int Commit();

  // The errno of the first failure so far, 0 when none.
  int Error() const { return error_; }

 private:
  void Fail(int systemError);
  void OpenTemporary();
  void OpenThrough();

  std::string target_;
  std::string temporary_;
  int fd_ = -1;
  int error_ = 0;
  bool through_ = false;
  bool committed_ = false;
};

// Makes the new file `path` holding `data`, only when nothing at all is
// under the name (the create is exclusive: a link, even a dangling one, or
// a file another process has just made counts as taken), so that two
// writers never share a name. 0 when written and synced; EEXIST when the
// name is taken (nothing is touched); else the errno of the failure, the
// partial file removed.
int WriteNewFile(const std::string& path, std::string_view data);

// open(2) that never waits for the other end: O_NONBLOCK for the open only
// (a FIFO with no reader is ENXIO at once, a device does not wait for its
// line), then back to blocking reads and writes. The descriptor, or -1 with
// errno set.
int OpenWithoutWaiting(const std::string& path, int flags, mode_t mode = 0);

// Opens an existing target that is not a regular file for writing, as a
// save writes through: without blocking on a FIFO with no reader (ENXIO
// then) or on a device waiting for its line, then back to blocking writes.
// The descriptor, or -1 with errno set.
int OpenWritingThrough(const std::string& path);

// Whether `path` names what the process's standard output is (/dev/stdout,
// the terminal's device, the FIFO it writes into).
bool IsStandardOutput(const std::string& path);

// The text for a save's error number: strerror's, but plain words for a
// FIFO or device that nobody is there to read.
std::string SaveErrorText(int systemError);

}  // namespace klvd
