/*
 * Finds files by name regardless of case and saves data to them. FileSave writes a regular or new
 * target to a temporary file beside it, which Commit syncs and renames into place, while an
 * existing target of another kind is opened and written directly. The first failure is kept in
 * error_ and stops later writes, and Commit reports it. WriteNewFile is the simpler way for a name
 * that must not exist yet.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace klvd {

namespace fs = std::filesystem;

namespace {

// Writes all of `data` to `fd`. 0, or the errno of the failure.
int WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t done = ::write(fd, data.data(), data.size());
    // write may take only part of the data or be interrupted before any; both go round again. A
    // result of 0 counts as EIO, so the loop cannot spin.
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return done == 0 ? EIO : errno;
    data.remove_prefix(static_cast<std::size_t>(done));
  }
  return 0;
}

// Syncs the folder of `path`, so that a name made in it lasts; best effort,
// since the file itself is complete.
void SyncFolderOf(const std::string& path) {
  const fs::path dir = fs::path(path).parent_path();
  int dirFd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
}

}  // namespace

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // Folds ASCII letters only, whatever the locale; other bytes must match exactly.
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

std::string FindIgnoringCase(const std::string& path) {
  fs::path wanted(path);
  std::error_code error;
  // An exact match wins over the folder search. symlink_status does not follow links, so a
  // dangling link counts as existing too.
  if (fs::exists(fs::symlink_status(wanted, error))) return path;
  fs::path dir = wanted.parent_path();
  std::string name = wanted.filename().string();
  if (name.empty()) return "";
  fs::directory_iterator it(dir.empty() ? fs::path(".") : dir, error), end;
  for (; !error && it != end; it.increment(error)) {
    std::string candidate = it->path().filename().string();
    if (EqualIgnoringCase(candidate, name)) return (dir / candidate).string();
  }
  return "";
}

SaveWay SaveWayFor(const std::string& target) {
  struct stat info {};
  // stat follows links: a link to a device is a device.
  if (::stat(target.c_str(), &info) != 0) return SaveWay::Replace;
  return S_ISREG(info.st_mode) ? SaveWay::Replace : SaveWay::WriteThrough;
}

int OpenWithoutWaiting(const std::string& path, int flags, mode_t mode) {
  const int fd = ::open(path.c_str(), flags | O_NONBLOCK, mode);
  if (fd < 0) return -1;
  const int status = ::fcntl(fd, F_GETFL);
  // Only the open should not wait. Left set, the flag would make a write to a full FIFO fail with
  // EAGAIN, which WriteAll reports as an error.
  if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
    // close may change errno, so the cause is saved first.
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

int OpenWritingThrough(const std::string& path) {
  return OpenWithoutWaiting(path, O_WRONLY | O_NOCTTY | O_CLOEXEC);
}

bool IsStandardOutput(const std::string& path) {
  struct stat target {
  }, output{};
  // Device and inode together identify the file, however the path is spelled.
  return ::stat(path.c_str(), &target) == 0 && ::fstat(STDOUT_FILENO, &output) == 0 &&
         target.st_dev == output.st_dev && target.st_ino == output.st_ino;
}

std::string SaveErrorText(int systemError) {
  if (systemError == ENXIO) return "nothing is there to read it (a FIFO with no reader?)";
  return std::strerror(systemError);
}

FileSave::FileSave(const std::string& target) : target_(target) {
  if (SaveWayFor(target_) == SaveWay::WriteThrough) {
    OpenThrough();
  } else {
    OpenTemporary();
  }
}

void FileSave::OpenThrough() {
  through_ = true;
  fd_ = OpenWritingThrough(target_);
  if (fd_ < 0) Fail(errno);
}

void FileSave::OpenTemporary() {
  std::error_code error;
  // Saving through a link replaces the file it points to, not the link.
  if (fs::is_symlink(fs::symlink_status(target_, error))) {
    fs::path real = fs::weakly_canonical(target_, error);
    if (!error) target_ = real.string();
  }
  fs::path targetPath(target_);
  std::string base = "." + targetPath.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-";
  // Only a name already taken leads to another attempt. For notes.txt and pid 42 the names are
  // .notes.txt.tmp-42-0, then .notes.txt.tmp-42-1. They share the target's folder because rename
  // cannot cross file systems.
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    temporary_ = (targetPath.parent_path() / (base + std::to_string(attempt))).string();
    fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd_ < 0 && errno != EEXIST) break;
  }
  if (fd_ < 0) {
    Fail(errno);
    // Cleared so that the destructor does not unlink a name this object did not create.
    temporary_.clear();
    return;
  }
  struct stat existing {};
  // A replaced file keeps its permission bits; a new one has 0666 less the umask.
  if (::stat(target_.c_str(), &existing) == 0) ::fchmod(fd_, existing.st_mode & 07777);
}

FileSave::~FileSave() {
  if (fd_ >= 0) ::close(fd_);
  // Without a successful Commit the temporary file goes.
  if (!committed_ && !temporary_.empty()) ::unlink(temporary_.c_str());
}

void FileSave::Fail(int systemError) {
  // Keeps the first cause, and never stores 0, which means no error.
  if (error_ == 0) error_ = systemError != 0 ? systemError : EIO;
}

bool FileSave::Write(std::string_view data) {
  if (error_ != 0) return false;
  if (const int error = WriteAll(fd_, data); error != 0) {
    Fail(error);
    return false;
  }
  return true;
}

int FileSave::Commit() {
  if (through_) {
    // A FIFO or a device has nothing to sync or rename.
    if (fd_ >= 0 && ::close(fd_) != 0) Fail(errno);
    fd_ = -1;
    committed_ = error_ == 0;
    return error_;
  }
  // The data is synced before the rename, so that after a crash the target's name does not lead to
  // unwritten contents. close is checked as well, since it can report a late write error.
  if (error_ == 0 && ::fsync(fd_) != 0) Fail(errno);
  if (fd_ >= 0 && ::close(fd_) != 0) Fail(errno);
  fd_ = -1;
  if (error_ == 0 && ::rename(temporary_.c_str(), target_.c_str()) != 0) Fail(errno);
  if (error_ != 0) return error_;
  committed_ = true;
  SyncFolderOf(target_);
  return 0;
}

int WriteNewFile(const std::string& path, std::string_view data) {
  // O_EXCL makes an existing name fail with EEXIST, so the unlink below removes only a file made
  // here.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return errno;
  int error = WriteAll(fd, data);
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) {
    // The name was made here and holds only part of the bytes.
    ::unlink(path.c_str());
    return error;
  }
  SyncFolderOf(path);
  return 0;
}

}  // namespace klvd
