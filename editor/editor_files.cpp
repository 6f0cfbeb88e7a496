#include "editor/editor_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <limits>

#include "screen/terminal_window.h"
#include "editor/editor_buffer.h"
#include "platform/files.h"
#include "screen/dialogs.h"
#include "screen/keys.h"
#include "base/numbers.h"
#include "editor/editing.h"
#include "screen/runtime_error.h"

namespace klvd {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kChunkBytes = 64 * 1024;

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now and reports the close's own failure (errno), or 0.
  int Close() {
    int result = ::close(fd_);
    fd_ = -1;
    return result == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

// Builds one line at a time from the file's bytes with its tabs already
// expanded: a TAB at 1-based position k stands for 8 - ((k - 1) mod 8)
// blanks, and expanding as the bytes arrive gives the same text as
// repeatedly replacing the first TAB of the finished line.
class LineAssembler {
 public:
  void Add(const char* begin, const char* end) {
    while (begin != end) {
      const char* tab = std::find(begin, end, '\t');
      line_.append(begin, tab);
      if (tab == end) break;
      line_.append(8 - line_.size() % 8, ' ');
      begin = tab + 1;
    }
  }
  // The finished line without its trailing blanks; starts the next one.
  std::string Take() {
    std::size_t keep = line_.find_last_not_of(' ');
    line_.resize(keep == std::string::npos ? 0 : keep + 1);
    std::string line;
    line.swap(line_);
    return line;
  }
  std::size_t size() const { return line_.size(); }

 private:
  std::string line_;
};

void ShowEditorFull(Editing& ed) {
  ErrorTone(ed);
  std::string key;
  MessageBox(ed, "ERROR - THE EDITOR IS FULL", key, 35, ed.colors.NormalAttr,
             ed.colors.ReverseAttr, 2);
}

// What the reading loop ended on.
enum class LoadEnd { EndOfFile, Exit, Full, ReadError, TooLarge };

// Reads lines into the cleared buffer; `n` is the number of lines kept.
LoadEnd ReadLines(Editing& ed, int fd, int& n, int& readError) {
  EditorBuffer& editor = ed.editor;
  std::string chunk(kChunkBytes, '\0');
  LineAssembler line;
  std::int64_t kept = 0;
  bool pendingCr = false;  // the previous chunk ended on a CR
  bool open = false;       // bytes (or a line end) of a line not yet stored

  // Steps 4 to 7 of a line: returns false when reading is to stop.
  LoadEnd stop = LoadEnd::EndOfFile;
  auto store = [&]() {
    std::string text = line.Take();
    open = false;
    TerminalWrite(ed, ".");
    if (text == "EXIT") {
      stop = LoadEnd::Exit;
      return false;
    }
    kept += static_cast<std::int64_t>(text.size()) + 1;
    editor.Lines[n] = std::move(text);
    ++n;
    if (n > EditorBuffer::EditorMaxLines) {
      ShowEditorFull(ed);
      stop = LoadEnd::Full;
      return false;
    }
    editor.Lines[n].clear();
    return true;
  };

  for (;;) {
    ssize_t got = ::read(fd, chunk.data(), chunk.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      readError = errno;
      return LoadEnd::ReadError;
    }
    if (got == 0) break;
    const char* p = chunk.data();
    const char* end = p + got;
    if (pendingCr) {
      pendingCr = false;
      if (*p == '\n') ++p;  // the LF of a CR LF split across chunks
    }
    while (p != end) {
      const char* brk = std::find_if(p, end, [](char c) { return c == '\r' || c == '\n'; });
      line.Add(p, brk);
      if (brk != p) open = true;
      if (kept + static_cast<std::int64_t>(line.size()) > kLoadLimitBytes) {
        return LoadEnd::TooLarge;
      }
      if (brk == end) break;
      p = brk + 1;
      if (*brk == '\r') {
        if (p == end) {
          pendingCr = true;
        } else if (*p == '\n') {
          ++p;
        }
      }
      if (!store()) return stop;
    }
  }
  if (open && !store()) return stop;
  return LoadEnd::EndOfFile;
}

// Writes the lines to a temporary file and renames it over `target`.
// Returns 0 or the run-time error number; on failure `target` is untouched
// and the temporary file is gone.
int WriteLinesAtomically(Editing& ed, const std::string& target, int first, int last) {
  if (fs::path(target).filename().empty()) return rte::kBadFileName;
  AtomicFile file(target);
  if (file.Error() != 0) return RuntimeErrorFromErrno(file.Error());

  // Lines are gathered into blocks so that a 2000-line file is a few writes.
  const EditorBuffer& editor = ed.editor;
  std::string block;
  for (int i = first; i <= last && file.Error() == 0; ++i) {
    ed.screen.Print(".");
    const std::string& line = editor.Lines[i];
    if (line.size() >= kChunkBytes) {
      file.Write(block);
      file.Write(line);
      block.clear();
    } else {
      block += line;
    }
    block += "\r\n";
    if (block.size() >= kChunkBytes) {
      file.Write(block);
      block.clear();
    }
  }
  file.Write(block);
  int systemError = file.Commit();
  return systemError == 0 ? 0 : RuntimeErrorFromErrno(systemError);
}

std::int64_t StringBytes(const std::string& text) {
  return static_cast<std::int64_t>(text.size()) + 1;
}

std::int64_t ChargedBytes(const Editing& ed) {
  const EditorBuffer& editor = ed.editor;
  const EditorSession& session = editor.Session;
  std::int64_t used = BlockBytes(editor, 0, editor.EditorLineCount - 1);
  for (const std::string* text : {&editor.CurrentFileName, &editor.DisplayName,
                                  &session.BlockFileName, &session.LastSearchText,
                                  &session.UndeleteLine}) {
    used += StringBytes(*text);
  }
  return used;
}

std::int32_t Remaining(std::int64_t used) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(kTextStoreBytes - used, 0, kTextStoreBytes));
}

}  // namespace

bool LoadEditorFile(Editing& ed, const std::string& path) {
  EditorBuffer& editor = ed.editor;
  TerminalAnnounce(ed, "LOADING " + editor.TypeDescription + " FROM DISK");

  // Non-blocking so that a FIFO cannot hold the open; only regular files are
  // read, since a device such as /dev/zero would never end.
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) {
    RaiseRuntimeError(ed, RuntimeErrorFromErrno(errno));
    return false;
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) {
    RaiseRuntimeError(ed, RuntimeErrorFromErrno(errno));
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    RaiseRuntimeError(ed, S_ISDIR(info.st_mode) ? rte::kAccessError : rte::kBadFileName);
    return false;
  }
  ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
  ClearEditor(editor);

  int n = 0;
  int readError = 0;
  LoadEnd end = ReadLines(ed, fd.get(), n, readError);
  if (n == 0) n = 1;
  editor.Lines[n].clear();
  editor.EditorLineCount = n;
  fd.Close();
  if (end == LoadEnd::ReadError) {
    RaiseRuntimeError(ed, RuntimeErrorFromErrno(readError));
    return false;
  }
  if (end == LoadEnd::TooLarge) {
    RaiseRuntimeError(ed, rte::kOutOfMemory);
    return false;
  }
  TerminalAnnounce(ed, editor.TypeDescription + " LOADED FROM DISK FILENAME -> " +
                                editor.CurrentFileName);
  editor.DisplayName = editor.CurrentFileName;
  return true;
}

bool SaveEditorFile(Editing& ed, const std::string& path, int first, int last) {
  const EditorBuffer& editor = ed.editor;
  first = std::max(first, 0);
  last = std::min({last, editor.EditorLineCount - 1, static_cast<int>(editor.Lines.size()) - 1});
  int number = WriteLinesAtomically(ed, path, first, last);
  if (number != 0) {
    RaiseRuntimeError(ed, number);
    return false;
  }
  return true;
}

std::int32_t BlockBytes(const EditorBuffer& editor, int first, int last) {
  first = std::max(first, 0);
  last = std::min({last, editor.EditorLineCount - 1, static_cast<int>(editor.Lines.size()) - 1});
  std::int64_t bytes = 0;
  for (int i = first; i <= last; ++i) bytes += StringBytes(editor.Lines[i]);
  return static_cast<std::int32_t>(
      std::min<std::int64_t>(bytes, std::numeric_limits<std::int32_t>::max()));
}

std::int32_t FreeTextSpace(const Editing& ed) { return Remaining(ChargedBytes(ed)); }

std::int32_t FreeTextSpace(const Editing& ed, const PasteBuffer& paste) {
  std::int64_t used = ChargedBytes(ed);
  if (paste.Valid) {
    for (const std::string& line : paste.Lines) used += StringBytes(line);
  }
  return Remaining(used);
}

void ShowFreeMemory(Editing& ed, const PasteBuffer& paste) {
  std::string key;
  MessageBox(ed,
             "THE TOTAL EDITOR AND CUT/COPY SPACE FREE IS:" + NumberText(FreeTextSpace(ed, paste)),
             key, 50, ed.colors.NormalAttr, ed.colors.ReverseAttr, 2);
}

}  // namespace klvd
