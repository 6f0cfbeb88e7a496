// The editor's text files and the memory rules every command that adds
// text obeys.
//
// File format: one line per CR LF. Loading also takes LF alone and CR alone
// as a line end (a CR directly followed by LF is one line end), so files
// from Unix and from old Macs load line by line; a last line without a line
// end still counts. Bytes are kept as they are, NUL included. Saving always
// writes CR LF.
//
// Text store: all line text lives, for the purpose of the memory tests, in
// one store of kTextStoreBytes. It is charged with the buffer's lines in use,
// the paste buffer's lines and the editor's other strings (file names, last
// search text, undelete line), each string at its length + 1, the rule of
// BlockBytes. The store is a budget, not an allocation: a loaded file may
// exceed it, and FreeTextSpace then reports 0, so no paste or copy goes
// ahead.
#pragma once

#include <cstdint>
#include <string>

namespace klvd {

struct Editing;
struct EditorBuffer;
struct PasteBuffer;

inline constexpr std::int32_t kTextStoreBytes = 1048576;

// Loading stops with error 14 (out of memory) once the buffer's text would
// pass this many bytes; only a file far larger than anything the editor is
// meant for gets there, and the buffer keeps what was read until then.
inline constexpr std::int64_t kLoadLimitBytes = 128LL * 1024 * 1024;

// Replaces the buffer with the text of the file at `path`: tabs expanded to
// stops every 8 columns, trailing blanks removed, a line "EXIT" ending the
// text, at most EditorMaxLines + 1 lines ("ERROR - THE EDITOR IS FULL" when
// that many were read). Announces the start and the end in the terminal
// window and prints a dot there for every line read. `CurrentFileName` is
// the name announced and becomes `DisplayName`; the caller sets it.
// A file that cannot be opened goes through RaiseRuntimeError and leaves the
// buffer as it was; a read error after the buffer was cleared keeps the
// lines read so far (without the closing notice). Returns true when the
// whole file (or all of it up to EXIT or the line limit) was taken in.
// RaiseRuntimeError may throw CommandAbandoned; the file is closed then too.
bool LoadEditorFile(Editing& ed, const std::string& path);

// The lines of the file at `path` as LoadEditorFile takes them: CR LF, LF
// and CR each end a line, a last line without a line end counts, and a line
// "EXIT" (trailing blanks and tabs aside) ends the text without being
// counted. -1 when it is not a regular file that can be read.
long long CountEditorFileLines(const std::string& path);

// Takes a file's lines as they are read: the bytes of a line in pieces with
// Text (an empty piece too), then its end with EndLine. Either returns false
// to stop the reading.
class EditorLineSink {
 public:
  virtual bool Text(const char* begin, const char* end) = 0;
  virtual bool EndLine() = 0;

 protected:
  ~EditorLineSink() = default;
};

// The file format's line ends in bytes fed in the pieces they are read in:
// CR LF, LF and CR each end a line, a CR LF split between two pieces
// included, and a last line without a line end still counts.
class EditorLineSplitter {
 public:
  explicit EditorLineSplitter(EditorLineSink& sink) : sink_(sink) {}
  // False once the sink has stopped; nothing more is to be fed then.
  bool Feed(const char* begin, const char* end);
  // The end of the file: ends a last line left without a line end.
  void Finish();

 private:
  EditorLineSink& sink_;
  bool pendingCr_ = false;  // the previous piece ended on a CR
  bool open_ = false;       // bytes of a line not yet ended
};

// Opens the file at `path` for ReadEditorLines: only a regular file (a
// device such as /dev/zero would never end), and without waiting for a FIFO.
// Returns the descriptor, or -1 with `error` the run-time error number.
int OpenEditorFile(const std::string& path, int& error);

// Reads the open file `fd` to its end through an EditorLineSplitter into
// `sink`. Returns 0 (also when the sink stopped) or the errno of a failed
// read.
int ReadEditorLines(int fd, EditorLineSink& sink);

// Writes the lines with indexes `first` to `last` (0-based, inclusive,
// clipped to the text) to `path`, each followed by CR LF, printing a dot at
// the screen cursor for each. The text goes to a temporary file beside the
// target, which replaces the target only once it is complete and on disk;
// a save through a symbolic link replaces the file it points to, and an
// existing file keeps its permissions. Any failure goes through
// RaiseRuntimeError with the mapped number and leaves the old file as it
// was. Returns true when the file was written; EditorModified is left to
// the caller (only a save of the whole buffer from the editor clears it).
bool SaveEditorFile(Editing& ed, const std::string& path, int first, int last);

// The bytes lines `first` to `last` (0-based, inclusive, clipped to the
// text) need: their lengths plus 1 per line.
std::int32_t BlockBytes(const EditorBuffer& editor, int first, int last);

// Bytes of the text store still free, never below 0. The first form is for
// use outside the editor, where there is no paste buffer.
std::int32_t FreeTextSpace(const Editing& ed);
std::int32_t FreeTextSpace(const Editing& ed, const PasteBuffer& paste);

// The block menu's "SHOW FREE MEMORY" box.
void ShowFreeMemory(Editing& ed, const PasteBuffer& paste);

}  // namespace klvd
