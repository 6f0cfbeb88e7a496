/*
 * Moves text between disk files and the editor buffer and works out how much of the text store is
 * left. A load passes raw chunks through the line splitter to a sink, which builds the lines and
 * decides when to stop; counting uses the same splitter with a sink that stores nothing. A save
 * gathers lines into blocks for a FileSave, which must be committed to take effect. Errors come
 * back as numbers from the helpers, and the public load and save raise them only after their files
 * are closed.
 */
#include "editor/editor_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <limits>

#include "base/numbers.h"
#include "editor/editing.h"
#include "editor/editor_buffer.h"
#include "platform/files.h"
#include "screen/dialogs.h"
#include "screen/keys.h"
#include "screen/runtime_error.h"
#include "screen/terminal_window.h"

namespace klvd {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kChunkBytes = 64 * 1024;

// Owns one descriptor and closes it on every way out, exceptions included. Copying is deleted
// because two owners would close the same number twice. A negative descriptor from a failed open
// is accepted and never closed by the destructor.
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
    // Cleared even when close fails, so the destructor cannot close a number that may since belong
    // to another file.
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
      // The length so far is the tab's column minus 1: after 3 characters 5 blanks lead to 8, and
      // after 8 characters a full 8 follow.
      line_.append(8 - line_.size() % 8, ' ');
      begin = tab + 1;
    }
  }
  // The finished line without its trailing blanks; starts the next one.
  std::string Take() {
    std::size_t keep = line_.find_last_not_of(' ');
    // A line of nothing but blanks finds no last character and becomes empty.
    line_.resize(keep == std::string::npos ? 0 : keep + 1);
    std::string line;
    // The swap leaves line_ empty, so tab stops of the next line count from column 1 again.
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

// The load's lines into the cleared buffer, until EXIT, the line limit or
// the load limit.
class BufferFiller final : public EditorLineSink {
 public:
  explicit BufferFiller(Editing& ed) : ed_(ed) {}

  bool Text(const char* begin, const char* end) override {
    line_.Add(begin, end);
    // Tested per piece, not per line, so a huge file without a single line end is stopped too. The
    // unfinished line is dropped; only lines already ended stay in the buffer.
    if (kept_ + static_cast<std::int64_t>(line_.size()) > kLoadLimitBytes) {
      end_ = LoadEnd::TooLarge;
      return false;
    }
    return true;
  }

  bool EndLine() override {
    EditorBuffer& editor = ed_.editor;
    std::string text = line_.Take();
    TerminalWrite(ed_, ".");
    // Compared after tabs and trailing blanks are gone, so "EXIT" followed by a tab ends the text,
    // while " EXIT" is ordinary text.
    if (text == "EXIT") {
      end_ = LoadEnd::Exit;
      return false;
    }
    // The extra 1 per line makes empty lines count towards the limit as well.
    kept_ += static_cast<std::int64_t>(text.size()) + 1;
    editor.Lines[n_] = std::move(text);
    ++n_;
    // With 2000 lines kept reading goes on; the 2001st is stored at index 2000, makes n_ 2001 and
    // brings the box, even if the file ends right there.
    if (n_ > EditorBuffer::EditorMaxLines) {
      ShowEditorFull(ed_);
      end_ = LoadEnd::Full;
      return false;
    }
    editor.Lines[n_].clear();
    return true;
  }

  int Lines() const { return n_; }
  LoadEnd End() const { return end_; }

 private:
  Editing& ed_;
  LineAssembler line_;
  std::int64_t kept_ = 0;
  int n_ = 0;  // lines kept
  LoadEnd end_ = LoadEnd::EndOfFile;
};

// Reads lines into the cleared buffer; `n` is the number of lines kept.
LoadEnd ReadLines(Editing& ed, int fd, int& n, int& readError) {
  BufferFiller filler(ed);
  readError = ReadEditorLines(fd, filler);
  n = filler.Lines();
  // A read error outranks the sink's own reason, which would still say EndOfFile.
  return readError != 0 ? LoadEnd::ReadError : filler.End();
}

// Counts lines up to an EXIT line, keeping of each only as much as could
// still be EXIT followed by blanks.
class LineCounter final : public EditorLineSink {
 public:
  bool Text(const char* begin, const char* end) override {
    const auto room = kKeptBytes - line_.size();
    line_.append(begin, std::min(room, static_cast<std::size_t>(end - begin)));
    return true;
  }

  bool EndLine() override {
    // Tabs are not expanded here, so they are stripped along with blanks to match the test the
    // load makes on expanded text.
    const std::size_t keep = line_.find_last_not_of(" \t");
    line_.resize(keep == std::string::npos ? 0 : keep + 1);
    const bool exitLine = line_ == "EXIT";
    line_.clear();
    if (!exitLine) ++lines_;
    return !exitLine;
  }

  long long Lines() const { return lines_; }

 private:
  static constexpr std::size_t kKeptBytes = 16;
  std::string line_;
  long long lines_ = 0;
};

// Saves the lines to `target` as FileSave does: a file replaced whole (on
// failure untouched, no temporary file left), a device or a FIFO written
// through. Returns 0 or the run-time error number.
int WriteLinesToFile(Editing& ed, const std::string& target, int first, int last) {
  if (fs::path(target).filename().empty()) return rte::kBadFileName;
  FileSave file(target);
  if (file.Error() != 0) return RuntimeErrorFromErrno(file.Error());

  // Lines are gathered into blocks so that a 2000-line file is a few writes.
  const EditorBuffer& editor = ed.editor;
  std::string block;
  for (int i = first; i <= last && file.Error() == 0; ++i) {
    ed.screen.Print(".");
    const std::string& line = editor.Lines[i];
    // A line this long is written directly instead of being copied into the block. What was
    // gathered before it goes out first, and its CR LF starts the next block, so the order in the
    // file holds.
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

// An empty text named "SAMPLE" with the other strings empty is charged 1 + 7 + 1 + 1 + 1 + 1 = 12
// bytes, leaving 1048564 free.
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

bool EditorLineSplitter::Feed(const char* p, const char* end) {
  if (p == end) return true;
  // The CR already ended its line in the previous piece, so "AB", CR and then LF, "CD" must skip
  // the LF or an empty line would appear between them.
  if (pendingCr_) {
    pendingCr_ = false;
    if (*p == '\n') ++p;  // the LF of a CR LF split between two pieces
  }
  while (p != end) {
    const char* brk = std::find_if(p, end, [](char c) { return c == '\r' || c == '\n'; });
    // Set only when the line has bytes, so a file ending in a line end gets no extra empty line
    // from Finish.
    if (brk != p) open_ = true;
    if (!sink_.Text(p, brk)) return false;
    if (brk == end) break;
    p = brk + 1;
    if (*brk == '\r') {
      if (p == end) {
        pendingCr_ = true;
      } else if (*p == '\n') {
        ++p;
      }
    }
    open_ = false;
    if (!sink_.EndLine()) return false;
  }
  return true;
}

void EditorLineSplitter::Finish() {
  if (!open_) return;
  open_ = false;
  sink_.EndLine();
}

int OpenEditorFile(const std::string& path, int& error) {
  // O_NONBLOCK keeps the open from waiting on a FIFO, and O_NOCTTY keeps a terminal from becoming
  // the controlling one. The type is then checked on the open descriptor, so the file tested is
  // the file read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    error = RuntimeErrorFromErrno(errno);
    return -1;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    error = RuntimeErrorFromErrno(errno);
  } else if (!S_ISREG(info.st_mode)) {
    error = S_ISDIR(info.st_mode) ? rte::kAccessError : rte::kBadFileName;
  } else {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
  }
  ::close(fd);
  return -1;
}

int ReadEditorLines(int fd, EditorLineSink& sink) {
  EditorLineSplitter splitter(sink);
  std::string chunk(kChunkBytes, '\0');
  for (;;) {
    const ssize_t got = ::read(fd, chunk.data(), chunk.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      // Returns without Finish, so a line cut short by the error never reaches the sink.
      return errno;
    }
    if (got == 0) break;
    if (!splitter.Feed(chunk.data(), chunk.data() + got)) return 0;
  }
  splitter.Finish();
  return 0;
}

long long CountEditorFileLines(const std::string& path) {
  int error = 0;
  FileDescriptor fd(OpenEditorFile(path, error));
  if (fd.get() < 0) return -1;
  LineCounter counter;
  if (ReadEditorLines(fd.get(), counter) != 0) return -1;
  return counter.Lines();
}

bool LoadEditorFile(Editing& ed, const std::string& path) {
  EditorBuffer& editor = ed.editor;
  TerminalAnnounce(ed, "LOADING " + editor.TypeDescription + " FROM DISK");

  int openError = 0;
  FileDescriptor fd(OpenEditorFile(path, openError));
  if (fd.get() < 0) {
    RaiseRuntimeError(ed, openError);
    return false;
  }
  // Cleared only once the file is open, so a failed open costs no text.
  ClearEditor(editor);

  int n = 0;
  int readError = 0;
  LoadEnd end = ReadLines(ed, fd.get(), n, readError);
  // An empty file, or one starting with EXIT, still has to leave one empty line, since the line
  // count is never 0.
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
  // Reached only by a complete load; after a read error or an oversized file the name stays empty
  // from ClearEditor.
  editor.DisplayName = editor.CurrentFileName;
  return true;
}

bool SaveEditorFile(Editing& ed, const std::string& path, int first, int last) {
  const EditorBuffer& editor = ed.editor;
  first = std::max(first, 0);
  // Clipping keeps the indexes inside the storage; a range left with first above last writes a
  // file without lines.
  last = std::min({last, editor.EditorLineCount - 1, static_cast<int>(editor.Lines.size()) - 1});
  int number = WriteLinesToFile(ed, path, first, last);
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
  // The sum is kept in 64 bits and capped, so an oversized text cannot wrap to a small or negative
  // size.
  return static_cast<std::int32_t>(
      std::min<std::int64_t>(bytes, std::numeric_limits<std::int32_t>::max()));
}

std::int32_t FreeTextSpace(const Editing& ed) { return Remaining(ChargedBytes(ed)); }

std::int32_t FreeTextSpace(const Editing& ed, const PasteBuffer& paste) {
  std::int64_t used = ChargedBytes(ed);
  // Lines in a buffer that is not valid are not charged, even if they are still stored.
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
