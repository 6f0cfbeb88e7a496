#include "editor/blocks.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "editor/editing.h"
#include "editor/editor_buffer.h"
#include "editor/editor_files.h"
#include "editor/open_file.h"
#include "platform/files.h"
#include "screen/dialogs.h"
#include "screen/file_dialog.h"
#include "screen/runtime_error.h"

namespace klvd {

namespace {

constexpr int kDialogExitMode = 2;
constexpr int kMessageWidth = 35;

constexpr const char* kMarkFirst = "SORRY - YOU MUST FIRST MARK A BLOCK (^KB) !";
constexpr const char* kCopyFirst = "SORRY - YOU MUST FIRST COPY OR CUT A BLOCK (^KC or ^KV) !";
constexpr const char* kNoMemory = "SORRY - THERE IS NOT ENOUGH PROGRAM MEMORY LEFT !";
constexpr const char* kNoLines = "SORRY - THERE ARE NOT ENOUGH PROGRAM LINES LEFT !";

using BlockBinding = LetterBinding<BlockCommand>;

constexpr std::array kBlockKeys{
    BlockBinding{'B', BlockCommand::Mark},       BlockBinding{'C', BlockCommand::Copy},
    BlockBinding{'F', BlockCommand::FreeMemory}, BlockBinding{'P', BlockCommand::Paste},
    BlockBinding{'R', BlockCommand::LoadFile},   BlockBinding{'S', BlockCommand::SaveAndResume},
    BlockBinding{'V', BlockCommand::Cut},        BlockBinding{'W', BlockCommand::SaveBlock},
    BlockBinding{'Y', BlockCommand::DeleteAll},
};

void ShowMessage(Editing& ed, const std::string& text) { ShowMessage(ed, text, kMessageWidth); }

// Ends the mark; only a mark that was there takes the paste buffer with it.
void RemoveMark(EditorView& view) {
  if (!view.BlockMarking) return;
  view.BlockMarking = false;
  view.Paste = PasteBuffer{};
}

// What commands that changed the text or moved the cursor end with.
Redraw CursorToLineStart(const EditorBuffer& editor, EditorView& view) {
  view.CursorColumn = 1;
  FitToLine(editor, view);
  return Redraw::Full;
}

// Gives the screen and cursor back on every way out, an abandoned command
// included.
class ScreenKeeper {
 public:
  explicit ScreenKeeper(TextScreen& screen)
      : screen_(screen), saved_(screen.SaveAll()), cursor_(screen.Cursor()) {}
  ~ScreenKeeper() {
    screen_.RestoreAll(saved_);
    screen_.Cursor() = cursor_;
  }
  ScreenKeeper(const ScreenKeeper&) = delete;
  ScreenKeeper& operator=(const ScreenKeeper&) = delete;

 private:
  TextScreen& screen_;
  SaveBuffer saved_;
  CursorState cursor_;
};

// The document type's extension and description brought up to date for
// `name`, which loses its extension for every type but general; the current
// file name is left as it is.
void PrepareFileName(Editing& ed, std::string& name) {
  EditorBuffer& editor = ed.editor;
  const std::string current = editor.CurrentFileName;
  SetDocumentType(ed, editor.DocumentType);
  editor.CurrentFileName = current;
  if (editor.DocumentType == DocumentKind::General || editor.DocumentType == DocumentKind::Unknown)
    return;
  const std::size_t folder = name.find_last_of('/');
  const std::size_t dot = name.find('.', folder == std::string::npos ? 0 : folder + 1);
  if (dot != std::string::npos) name.erase(dot);
}

// The file dialog over the editor; false when it was not accepted.
bool ChooseFile(Editing& ed, const std::string& offered, FileDialogMode mode, std::string& file) {
  const FileDialogResult chosen = FileDialog(ed, EditorFileRequest(ed, mode, offered));
  if (chosen.status != FileDialogStatus::Accepted) return false;
  file = chosen.chosenExtension.empty() ? chosen.chosenName
                                        : chosen.chosenName + "." + chosen.chosenExtension;
  return true;
}

// The file the dialog accepted as it is named on disk (the dialog finds
// names ignoring case), or the name itself for a new file.
std::string OnDisk(const std::string& file) {
  std::string found = FindIgnoringCase(file);
  return found.empty() ? file : found;
}

// The progress screen of the file commands: cleared, the title in reverse
// on row 14, the dots below it.
void StartProgress(Editing& ed, const std::string& title) {
  TextScreen& screen = ed.screen;
  screen.Clear();
  screen.Locate(14, 1);
  screen.PutText(title, ed.colors.ReverseAttr);
  screen.Locate(15, 1);
}

void EndLines(TextScreen& screen, int count) {
  screen.Locate(std::min(screen.CursorRow() + count, kScreenRows), 1);
}

// A file to merge, read once: the lines stored are the ones the merge puts
// in, so a file that changes meanwhile cannot bring in more than were
// counted. Reading stops once the line count alone refuses the merge, and
// text is kept only while it could still fit the text store.
struct MergeFile {
  int lineCount = 0;
  std::int64_t byteCount = 0;  // each line's length + 1
  std::vector<std::string> lines;
};

class MergeReader final : public EditorLineSink {
 public:
  MergeReader(Editing& ed, int lineRoom, std::int64_t byteRoom)
      : ed_(ed), lineRoom_(lineRoom), byteRoom_(byteRoom) {}

  // Returns 0, or the run-time error number of the failure.
  int Read(const std::string& path, MergeFile& file) {
    file_ = &file;
    int error = 0;
    const int fd = OpenEditorFile(path, error);
    if (fd < 0) return error;
    const int readError = ReadEditorLines(fd, *this);
    ::close(fd);
    return readError == 0 ? 0 : RuntimeErrorFromErrno(readError);
  }

  bool Text(const char* begin, const char* end) override {
    lineBytes_ += end - begin;
    if (keeping_ && file_->byteCount + lineBytes_ + 1 >= byteRoom_) StopKeeping();
    if (keeping_) line_.append(begin, end);
    return true;
  }

  // False once the file has more lines than the text can take.
  bool EndLine() override {
    file_->byteCount += lineBytes_ + 1;
    ++file_->lineCount;
    ed_.screen.Print(".");
    if (keeping_) file_->lines.push_back(std::move(line_));
    line_.clear();
    lineBytes_ = 0;
    return file_->lineCount < lineRoom_;
  }

 private:
  void StopKeeping() {
    keeping_ = false;
    file_->lines = {};
    line_ = {};
  }

  Editing& ed_;
  const int lineRoom_;
  const std::int64_t byteRoom_;
  MergeFile* file_ = nullptr;
  std::string line_;
  std::int64_t lineBytes_ = 0;
  bool keeping_ = true;
};

// Moves lines `at` to the end down by `n` slots; the slots opened hold
// empty lines.
void OpenLines(EditorBuffer& editor, int at, int n) {
  std::vector<std::string>& lines = editor.Lines;
  const auto count = static_cast<std::size_t>(editor.EditorLineCount);
  const auto room = static_cast<std::size_t>(n);
  if (lines.size() < count + room + 1) lines.resize(count + room + 1);
  const auto first = lines.begin() + at;
  std::move_backward(first, lines.begin() + static_cast<std::ptrdiff_t>(count),
                     lines.begin() + static_cast<std::ptrdiff_t>(count + room));
  std::for_each(first, first + n, [](std::string& line) { line.clear(); });
  editor.EditorLineCount += n;
}

// Takes lines `first` to `first` + `n` - 1 out of the text; the slots left
// behind at the end are emptied. An emptied text is one empty line.
void RemoveLines(EditorBuffer& editor, int first, int n) {
  std::vector<std::string>& lines = editor.Lines;
  const int count = editor.EditorLineCount;
  std::move(lines.begin() + first + n, lines.begin() + count, lines.begin() + first);
  std::for_each(lines.begin() + (count - n), lines.begin() + count,
                [](std::string& line) { line.clear(); });
  editor.EditorLineCount = std::max(count - n, 1);
}

// Copy and cut: the marked lines into the paste buffer; false when refused.
bool TakeBlock(Editing& ed, EditorView& view) {
  EditorBuffer& editor = ed.editor;
  if (!view.BlockMarking) {
    ShowMessage(ed, kMarkFirst);
    return false;
  }
  view.Paste = PasteBuffer{};
  const int first = BlockFirstLine(editor, view);
  const int last = BlockLastLine(editor, view);
  const std::int32_t bytes = BlockBytes(editor, first, last);
  if (bytes >= FreeTextSpace(ed, view.Paste)) {
    ShowMessage(ed, kNoMemory);
    return false;
  }
  view.BlockMarking = false;
  view.Paste.Lines.assign(editor.Lines.begin() + first, editor.Lines.begin() + last + 1);
  view.Paste.LineCount = last - first + 1;
  view.Paste.ByteCount = bytes;
  view.Paste.Valid = true;
  return true;
}

}  // namespace

BlockCommand BlockMenuCommand(const std::string& key) {
  return ChosenByLetter(key, kBlockKeys, BlockCommand::None);
}

Redraw BlockMenu(Editing& ed, EditorView& view) {
  const std::vector<std::string> lines = {
      "",
      "** BLOCK MENU **",
      "MARK START OF BLOCK    - ^B or B",
      "COPY MARKED BLOCK      - ^C or C",
      "CUT MARKED BLOCK       - ^V or V",
      "PASTE CUT/COPIED BLOCK - ^P or P",
      "LOAD FILE AT CURSOR    - ^R or R",
      "SAVE AND RESUME        - ^S or S",
      "SAVE MARKED BLOCK      - ^W or W",
      "SHOW FREE MEMORY       - ^F or F",
      "DELETE ENTIRE EDITOR   - ^Y or Y",
      "Please make a selection -----> ",
  };
  std::string key;
  int width = 35;
  TextBox(ed, lines, key, 11, width, ed.colors.NormalAttr, ed.colors.ReverseAttr,
          kDialogExitMode);
  return RunBlockCommand(ed, view, BlockMenuCommand(key));
}

Redraw RunBlockCommand(Editing& ed, EditorView& view, BlockCommand command) {
  switch (command) {
    case BlockCommand::None:
      return Redraw::None;
    case BlockCommand::Mark:
      return MarkBlock(ed, view);
    case BlockCommand::Copy:
      return CopyBlock(ed, view);
    case BlockCommand::Cut:
      return CutBlock(ed, view);
    case BlockCommand::Paste:
      return PasteBlock(ed, view);
    case BlockCommand::LoadFile:
      return LoadFileAtCursor(ed, view);
    case BlockCommand::SaveAndResume:
      return SaveAndResume(ed, view);
    case BlockCommand::SaveBlock:
      return SaveMarkedBlock(ed, view);
    case BlockCommand::FreeMemory:
      ShowFreeMemory(ed, view.Paste);
      return Redraw::None;
    case BlockCommand::DeleteAll:
      return DeleteEntireEditor(ed, view);
  }
  return Redraw::None;
}

int BlockFirstLine(const EditorBuffer& editor, const EditorView& view) {
  return std::min(std::min(view.BlockMarkLine, editor.EditorLineCount - 1), view.CursorLine);
}

int BlockLastLine(const EditorBuffer& editor, const EditorView& view) {
  return std::max(std::min(view.BlockMarkLine, editor.EditorLineCount - 1), view.CursorLine);
}

Redraw MarkBlock(Editing&, EditorView& view) {
  if (view.BlockMarking) {
    RemoveMark(view);
    return Redraw::Full;
  }
  // The block shows at the next full redraw.
  view.BlockMarking = true;
  view.BlockMarkLine = view.CursorLine;
  view.Paste = PasteBuffer{};
  return Redraw::None;
}

Redraw CopyBlock(Editing& ed, EditorView& view) {
  TakeBlock(ed, view);
  return Redraw::Full;
}

Redraw CutBlock(Editing& ed, EditorView& view) {
  EditorBuffer& editor = ed.editor;
  const int first = BlockFirstLine(editor, view);
  const int last = BlockLastLine(editor, view);
  if (!TakeBlock(ed, view)) return Redraw::Full;
  editor.EditorModified = true;
  const bool reachedEnd = last == editor.EditorLineCount - 1;
  RemoveLines(editor, first, last - first + 1);
  view.CursorLine = reachedEnd ? editor.EditorLineCount - 1 : first;
  return CursorToLineStart(editor, view);
}

Redraw PasteBlock(Editing& ed, EditorView& view) {
  EditorBuffer& editor = ed.editor;
  const PasteBuffer& paste = view.Paste;
  if (!paste.Valid) {
    ShowMessage(ed, kCopyFirst);
    return Redraw::Full;
  }
  if (editor.EditorLineCount + paste.LineCount >= EditorBuffer::EditorMaxLines) {
    ShowMessage(ed, kNoLines);
    return Redraw::Full;
  }
  if (paste.ByteCount >= FreeTextSpace(ed, paste)) {
    ShowMessage(ed, kNoMemory);
    return Redraw::Full;
  }
  editor.EditorModified = true;
  OpenLines(editor, view.CursorLine, paste.LineCount);
  std::copy(paste.Lines.begin(), paste.Lines.end(), editor.Lines.begin() + view.CursorLine);
  return CursorToLineStart(editor, view);
}

Redraw LoadFileAtCursor(Editing& ed, EditorView& view) {
  EditorBuffer& editor = ed.editor;
  EditorSession& session = editor.Session;
  TextScreen& screen = ed.screen;
  PrepareFileName(ed, session.BlockFileName);

  ScreenKeeper keeper(screen);
  std::string file;
  if (!ChooseFile(ed, session.BlockFileName, FileDialogMode::Load, file)) return Redraw::None;
  session.BlockFileName = file;
  StartProgress(ed, "** DETERMING LENGTH OF FILE **");

  const int lineRoom = EditorBuffer::EditorMaxLines - editor.EditorLineCount;
  const std::int32_t freeSpace = FreeTextSpace(ed, view.Paste);
  MergeFile merge;
  if (int error = MergeReader(ed, lineRoom, freeSpace).Read(OnDisk(file), merge); error != 0) {
    RaiseRuntimeError(ed, error);
    return Redraw::Full;
  }
  if (merge.lineCount == 0) return Redraw::Full;

  editor.EditorModified = true;
  if (editor.EditorLineCount + merge.lineCount >= EditorBuffer::EditorMaxLines) {
    ShowMessage(ed, kNoLines);
    return Redraw::Full;
  }
  if (merge.byteCount >= freeSpace) {
    ShowMessage(ed, kNoMemory);
    return Redraw::Full;
  }
  EndLines(screen, 2);
  screen.PutText("** MERGING A FILE FROM DISK **", ed.colors.ReverseAttr);
  EndLines(screen, 1);
  OpenLines(editor, view.CursorLine, merge.lineCount);
  auto at = editor.Lines.begin() + view.CursorLine;
  for (std::string& line : merge.lines) {
    screen.Print(".");
    *at++ = std::move(line);
  }
  return CursorToLineStart(editor, view);
}

Redraw SaveAndResume(Editing& ed, EditorView& view) {
  EditorBuffer& editor = ed.editor;
  SetDocumentType(ed, editor.DocumentType);

  ScreenKeeper keeper(ed.screen);
  std::string file;
  if (!ChooseFile(ed, editor.CurrentFileName, FileDialogMode::Save, file)) return Redraw::None;
  editor.CurrentFileName = file;
  StartProgress(ed, "** SAVING EDITOR TO DISK **");
  // A save that failed leaves the text modified, so leaving the editor still
  // offers to save it.
  if (SaveEditorFile(ed, OnDisk(file), 0, editor.EditorLineCount - 1))
    editor.EditorModified = false;
  RemoveMark(view);
  return Redraw::Full;
}

Redraw SaveMarkedBlock(Editing& ed, EditorView& view) {
  EditorBuffer& editor = ed.editor;
  EditorSession& session = editor.Session;
  if (!view.BlockMarking) {
    ShowMessage(ed, kMarkFirst);
    return Redraw::Full;
  }
  PrepareFileName(ed, session.BlockFileName);

  ScreenKeeper keeper(ed.screen);
  std::string file;
  if (!ChooseFile(ed, session.BlockFileName, FileDialogMode::Save, file)) return Redraw::None;
  session.BlockFileName = file;
  StartProgress(ed, "** SAVING MARKED BLOCK TO DISK **");
  const int first = BlockFirstLine(editor, view);
  const int last = BlockLastLine(editor, view);
  RemoveMark(view);
  SaveEditorFile(ed, OnDisk(file), first, last);
  return Redraw::Full;
}

Redraw DeleteEntireEditor(Editing& ed, EditorView& view) {
  EditorBuffer& editor = ed.editor;
  RemoveMark(view);
  editor.EditorModified = true;
  std::string answer = "N";
  AskYesNo(ed, "ERASE THE ENTIRE EDITOR ?", answer, ed.colors.NormalAttr, ed.colors.ReverseAttr,
           kDialogExitMode);
  if (answer != "Y") return Redraw::Full;
  editor.Lines.assign(EditorBuffer::EditorMaxLines + 2, std::string());
  editor.EditorLineCount = 1;
  view.CursorLine = 0;
  view.CursorColumn = 1;
  view.FirstShownColumn = 1;
  view.InsertMode = true;
  return Redraw::Full;
}

}  // namespace klvd
