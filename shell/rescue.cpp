/*
 * Saves modified editor text when a terminate signal arrives, and finds such files again at a
 * later start. The signal path runs from RescueOnSignal through a global pointer to
 * WriteRescueFile, which builds its names in fixed buffers because allocating inside a signal
 * handler could deadlock. RescueFileName uses the same name builder, so both agree on the path.
 */
#include "shell/rescue.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "drivelink/serial.h"
#include "screen/terminal_window.h"
#include "shell/program.h"

namespace klvd {

namespace {

// The program a terminate signal rescues. Read by the save action, which
// the termination unit may call from a signal handler: only a global reaches
// it there.
Program* volatile gRescued = nullptr;

// A path built without allocating; `ok` turns false once it would not fit.
struct PathBuilder {
  char text[PATH_MAX + 16];
  std::size_t length = 0;
  bool ok = true;

  void Append(const char* bytes, std::size_t n) {
    // The comparison keeps one byte for the terminator. Once a piece fails to fit, later ones are
    // refused as well, so a shorter one cannot be joined to an incomplete path.
    if (!ok || length + n >= sizeof text) {
      ok = false;
      return;
    }
    std::memcpy(text + length, bytes, n);
    length += n;
    text[length] = '\0';
  }
  void Append(const std::string& s) { Append(s.data(), s.size()); }
  void Append(const char* s) { Append(s, std::strlen(s)); }
};

void BuildRescueName(const Program& program, PathBuilder& path) {
  const std::string& current = program.editor.CurrentFileName;
  if (current.empty()) {
    path.Append(program.HomeDir);
    path.Append("KLVD");
  } else {
    // HomeDir is joined without a separator and must bring its own: "/w/" and NOTE.TXT give
    // /w/NOTE.TXT.RESCUE, while /tmp/A.TXT keeps its own folder.
    if (current.front() != '/') path.Append(program.HomeDir);
    path.Append(current);
  }
  path.Append(kRescueSuffix);
}

bool WriteAll(int fd, const char* bytes, std::size_t n) {
  // write may take fewer bytes than asked, which advances the pointer, or be interrupted before
  // taking any, which retries.
  while (n > 0) {
    ssize_t written = write(fd, bytes, n);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += written;
    n -= static_cast<std::size_t>(written);
  }
  return true;
}

void RescueOnSignal() {
  // The interrupted code may be about to read errno, so it is put back afterwards.
  int savedErrno = errno;
  if (Program* program = gRescued) WriteRescueFile(*program);
  errno = savedErrno;
}

}  // namespace

RescueOnTerminate::RescueOnTerminate(Program& program)
    : givePortBack_([&program] { GivePortBack(program); }) {
  // Pointer first, action second; the destructor undoes them in reverse, so the action is not left
  // installed without its program.
  gRescued = &program;
  SetSaveActionOnTerminate(RescueOnSignal);
}

RescueOnTerminate::~RescueOnTerminate() {
  SetSaveActionOnTerminate(nullptr);
  gRescued = nullptr;
}

void GivePortBack(Program& program) {
  if (program.drive.Port == nullptr) return;
  ComWrite(program, std::string(1, '\x1b'));
  ComClose(program);
}

std::string RescueFileName(const Program& program) {
  PathBuilder path;
  BuildRescueName(program, path);
  return path.ok ? std::string(path.text, path.length) : std::string();
}

bool WriteRescueFile(const Program& program) {
  const EditorBuffer& editor = program.editor;
  if (!editor.EditorModified) return false;
  // Static: a signal handler may run on a small stack.
  static PathBuilder target;
  static PathBuilder temporary;
  target = PathBuilder();
  temporary = PathBuilder();
  BuildRescueName(program, target);
  temporary.Append(target.text, target.length);
  temporary.Append(".tmp");
  if (!target.ok || !temporary.ok) return false;

  int fd = open(temporary.text, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = true;
  // Bounded by the lines that exist: a count of 12 over 10 lines writes 10.
  int count = std::clamp(editor.EditorLineCount, 0, static_cast<int>(editor.Lines.size()));
  for (int i = 0; i < count && ok; ++i) {
    const std::string& line = editor.Lines[static_cast<std::size_t>(i)];
    ok = WriteAll(fd, line.data(), line.size()) && WriteAll(fd, "\r\n", 2);
  }
  ok = ok && fsync(fd) == 0;
  // close stands on the left so that it runs even after a failed write; its own error counts too.
  ok = close(fd) == 0 && ok;
  if (ok) ok = rename(temporary.text, target.text) == 0;
  if (!ok) unlink(temporary.text);
  return ok;
}

std::vector<std::string> FindRescueFiles(const std::string& directory) {
  std::vector<std::string> names;
  DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return names;
  const std::string_view suffix = kRescueSuffix;
  while (dirent* entry = readdir(dir)) {
    std::string_view name = entry->d_name;
    // Strictly longer, so a file called just .RESCUE is skipped; a leftover ending in .RESCUE.tmp
    // does not match either.
    if (name.size() > suffix.size() && name.substr(name.size() - suffix.size()) == suffix)
      names.emplace_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

void AnnounceRescueFiles(Program& program) {
  for (const std::string& name : FindRescueFiles(program.HomeDir)) {
    std::string second = "THE EDITOR TEXT OF THE LAST RUN IS IN " + name;
    TerminalAnnounce(program, "RESCUE FILE FOUND", second);
  }
}

}  // namespace klvd
