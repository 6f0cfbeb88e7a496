// File services shared by every unit that reads or saves the user's files:
// look-ups that ignore case, and saves that never destroy the old file.
#pragma once

#include <string>
#include <string_view>

namespace klvd {

// Equal names, ignoring the case of the letters A-Z.
bool EqualIgnoringCase(std::string_view a, std::string_view b);

// `path` when it exists (a dangling link counts), else the entry of its
// folder whose name differs from it only in case, else "".
std::string FindIgnoringCase(const std::string& path);

// A save that replaces a file only once it is complete: the bytes go to a
// new temporary file beside the target, which is synced and renamed over
// the target by Commit. The target's permissions are kept; a link is
// followed, so the file it points to is replaced. Whatever fails, the target
// stays as it was and the temporary file is removed.
class AtomicFile {
 public:
  explicit AtomicFile(const std::string& target);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Appends bytes; false once anything has failed.
  bool Write(std::string_view data);

  // Completes the save. Returns 0, or the errno of the first failure.
  int Commit();

  // The errno of the first failure so far, 0 when none.
  int Error() const { return error_; }

 private:
  void Fail(int systemError);

  std::string target_;
  std::string temporary_;
  int fd_ = -1;
  int error_ = 0;
  bool committed_ = false;
};

}  // namespace klvd
