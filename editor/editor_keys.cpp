/*
 * Turns one key code into a change of the buffer and the view, and tells the caller how much to
 * redraw. ApplyEditorKey looks the key up as a command, RunCommand finds the handler, and if the
 * cursor line changed, FitToLine then brings column and view into line with the new text. Lines
 * are counted from 0 but columns from 1, and a cursor column may be one past the last character.
 * The view starts at column 1, 50, 100 and so on. Handlers that change the text without leaving
 * the line must do their own fitting.
 */
#include "editor/editor_keys.h"

#include <algorithm>
#include <array>

#include "editor/blocks.h"
#include "editor/editing.h"
#include "editor/editor_menus.h"
#include "editor/find_goto.h"
#include "editor/listing.h"
#include "screen/help_viewer.h"
#include "screen/keys.h"

namespace klvd {

namespace {

struct KeyBinding {
  // Character codes are entered as they are and scan codes with a minus sign, which keeps the two
  // kinds apart.
  int key;
  EditorCommand command;
};

// Takes a capital letter: 'S' is 83, so Ctrl('S') is 19.
constexpr int Ctrl(char letter) { return letter - 64; }

// WordStar control keys and their PC equivalents side by side.
constexpr std::array kEditorKeys{
    KeyBinding{27, EditorCommand::Leave},
    KeyBinding{13, EditorCommand::Enter},
    KeyBinding{8, EditorCommand::Backspace},
    KeyBinding{9, EditorCommand::Tab},
    KeyBinding{Ctrl('S'), EditorCommand::CharLeft},
    KeyBinding{-scan::Left, EditorCommand::CharLeft},
    KeyBinding{Ctrl('D'), EditorCommand::CharRight},
    KeyBinding{-scan::Right, EditorCommand::CharRight},
    KeyBinding{Ctrl('A'), EditorCommand::WordLeft},
    KeyBinding{-scan::CtrlLeft, EditorCommand::WordLeft},
    KeyBinding{Ctrl('F'), EditorCommand::WordRight},
    KeyBinding{-scan::CtrlRight, EditorCommand::WordRight},
    KeyBinding{Ctrl('E'), EditorCommand::LineUp},
    KeyBinding{-scan::Up, EditorCommand::LineUp},
    KeyBinding{Ctrl('X'), EditorCommand::LineDown},
    KeyBinding{-scan::Down, EditorCommand::LineDown},
    KeyBinding{Ctrl('R'), EditorCommand::PageUp},
    KeyBinding{-scan::PgUp, EditorCommand::PageUp},
    KeyBinding{Ctrl('C'), EditorCommand::PageDown},
    KeyBinding{-scan::PgDn, EditorCommand::PageDown},
    KeyBinding{-scan::CtrlPgUp, EditorCommand::TopOfEditor},
    KeyBinding{-scan::CtrlPgDn, EditorCommand::EndOfEditor},
    KeyBinding{-scan::Home, EditorCommand::LineStart},
    KeyBinding{-scan::End, EditorCommand::LineEnd},
    KeyBinding{-scan::Ins, EditorCommand::ToggleInsert},
    KeyBinding{Ctrl('G'), EditorCommand::DeleteChar},
    KeyBinding{-scan::Del, EditorCommand::DeleteChar},
    KeyBinding{Ctrl('T'), EditorCommand::DeleteWord},
    KeyBinding{Ctrl('Y'), EditorCommand::DeleteLine},
    KeyBinding{Ctrl('U'), EditorCommand::UndeleteLine},
    KeyBinding{Ctrl('N'), EditorCommand::InsertLine},
    KeyBinding{Ctrl('L'), EditorCommand::RepeatFind},
    KeyBinding{Ctrl('Q'), EditorCommand::QuickMenu},
    KeyBinding{Ctrl('K'), EditorCommand::BlockMenu},
    KeyBinding{Ctrl('P'), EditorCommand::Print},
    KeyBinding{-scan::F1, EditorCommand::Help},
    KeyBinding{-scan::F9, EditorCommand::EditorMenu},
    KeyBinding{-scan::F10, EditorCommand::EditorMenu},
};

constexpr int kPageStep = 9;
// With 74 columns shown and steps of 50, neighbouring views overlap: 1 to 74, 50 to 123, 100 to
// 173.
constexpr int kShownColumns = 74;
constexpr int kScrollStep = 50;

int Length(const std::string& text) { return static_cast<int>(text.size()); }

std::string& CursorText(EditorBuffer& editor, const EditorView& view) {
  // The reference names a slot, not a line. It must be fetched again after lines are inserted or
  // removed, or after CursorLine changes.
  return editor.Lines[static_cast<std::size_t>(view.CursorLine)];
}

bool OnLastLine(const EditorBuffer& editor, const EditorView& view) {
  return view.CursorLine >= editor.EditorLineCount - 1;
}

bool RoomForLine(const EditorBuffer& editor) {
  return editor.EditorLineCount < EditorBuffer::EditorMaxLines;
}

bool BlankAt(const std::string& line, int column) {
  // A column past the end counts as not blank, which lets WordRight go on from there to the next
  // line.
  return column >= 1 && column <= Length(line) && line[static_cast<std::size_t>(column - 1)] == ' ';
}

// The larger of two redraws.
Redraw Wider(Redraw a, Redraw b) { return std::max(a, b); }

// The step of 50 that shows `column` (1 for the first 74 columns).
int StepShowing(int column) {
  // Column 74 gives 1, column 75 gives 50 and column 120 gives 100.
  return column <= kShownColumns ? 1 : (column / kScrollStep) * kScrollStep;
}

Redraw TypeCharacter(EditorBuffer& editor, EditorView& view, char ch) {
  editor.EditorModified = true;
  Redraw redraw = Redraw::Line;
  // The test comes before the character goes in. With the view at 1 and the cursor at 75, the view
  // moves to 50 and the cursor stays at 75.
  if (view.CursorColumn > view.FirstShownColumn + kShownColumns - 1) {
    ScrollRight(view);
    redraw = Redraw::Full;
  }
  std::string& line = CursorText(editor, view);
  // An insert position beyond the end of a string throws, so the column is first limited to one
  // past the last character.
  view.CursorColumn = std::min(view.CursorColumn, Length(line) + 1);
  auto at = static_cast<std::size_t>(view.CursorColumn - 1);
  // In overwrite mode there is nothing to replace at the end of the line, so the character is
  // appended there.
  if (view.InsertMode || line.empty() || view.CursorColumn > Length(line)) {
    line.insert(at, 1, ch);
  } else {
    line[at] = ch;
  }
  ++view.CursorColumn;
  return redraw;
}

Redraw Enter(EditorBuffer& editor, EditorView& view) {
  editor.EditorModified = true;
  if (view.CursorLine >= EditorBuffer::EditorMaxLines - 1) return Redraw::None;
  if (view.InsertMode) {
    if (!RoomForLine(editor)) return Redraw::None;
    std::string& line = CursorText(editor, view);
    auto at = static_cast<std::size_t>(view.CursorColumn - 1);
    // In "ABCD" with the cursor at 3, "AB" stays and "CD" becomes the next line. The column must
    // not exceed the length + 1, or substr throws.
    std::string tail = line.substr(at);
    line.erase(at);
    // This comes after the last use of `line`, because the insertion may reallocate the storage.
    InsertBufferLine(editor, view.CursorLine + 1, std::move(tail));
  } else if (OnLastLine(editor, view)) {
    // The first test ensures room here: a last line with an index below 1999 means at most 1999
    // lines. On an earlier line overwrite mode adds nothing and just moves down.
    InsertBufferLine(editor, editor.EditorLineCount, "");
  }
  ++view.CursorLine;
  // The view is not reset here. ApplyEditorKey sees the new line and FitToLine brings the view
  // back to column 1.
  view.CursorColumn = 1;
  return Redraw::Full;
}

// Appends the line after the cursor line to it.
Redraw JoinNextLine(EditorBuffer& editor, EditorView& view) {
  if (OnLastLine(editor, view)) return Redraw::None;
  // The text is taken out before the removal shifts the following lines over its slot.
  std::string next = std::move(editor.Lines[static_cast<std::size_t>(view.CursorLine + 1)]);
  RemoveBufferLine(editor, view.CursorLine + 1);
  CursorText(editor, view) += next;
  FitToLine(editor, view);
  return Redraw::Full;
}

Redraw CharLeft(EditorBuffer& editor, EditorView& view) {
  if (view.CursorColumn > 1) {
    --view.CursorColumn;
    // With the view at 50, a step from column 50 to 49 brings the view back to 1.
    if (view.CursorColumn < view.FirstShownColumn) {
      ScrollLeft(view);
      return Redraw::Full;
    }
    return Redraw::Line;
  }
  if (view.CursorLine == 0) return Redraw::None;
  --view.CursorLine;
  MoveToLineEnd(editor, view);
  return Redraw::Full;
}

Redraw CharRight(EditorBuffer& editor, EditorView& view) {
  const std::string& line = CursorText(editor, view);
  // The cursor may step onto the place after the last character. Only the next step goes to the
  // following line.
  if (view.CursorColumn <= Length(line)) {
    ++view.CursorColumn;
    if (view.CursorColumn == view.FirstShownColumn + kShownColumns) {
      ScrollRight(view);
      return Redraw::Full;
    }
    return Redraw::Line;
  }
  if (OnLastLine(editor, view)) return Redraw::None;
  ++view.CursorLine;
  view.CursorColumn = 1;
  view.FirstShownColumn = 1;
  return Redraw::Full;
}

Redraw Backspace(EditorBuffer& editor, EditorView& view) {
  editor.EditorModified = true;
  if (view.CursorColumn > 1) {
    std::string& line = CursorText(editor, view);
    --view.CursorColumn;
    line.erase(static_cast<std::size_t>(view.CursorColumn - 1), 1);
    if (view.CursorColumn < view.FirstShownColumn) {
      ScrollLeft(view);
      return Redraw::Full;
    }
    return Redraw::Line;
  }
  if (view.CursorLine == 0) return Redraw::None;
  // The text is saved before its slot is removed, and appended only after MoveToLineEnd, so the
  // cursor stands at the seam. Joining "AB" and "CD" leaves it at column 3 of "ABCD"; appending
  // first would put it at column 5.
  std::string removed = std::move(CursorText(editor, view));
  RemoveBufferLine(editor, view.CursorLine);
  --view.CursorLine;
  MoveToLineEnd(editor, view);
  CursorText(editor, view) += removed;
  return Redraw::Full;
}

Redraw Tab(EditorBuffer& editor, EditorView& view) {
  editor.EditorModified = true;
  std::string& line = CursorText(editor, view);
  const int p = view.CursorColumn;
  // The distance to the next stop at columns 1, 5, 9 and so on: column 3 gives 0 - 3 + 5 = 2,
  // column 5 gives 4 - 5 + 5 = 4.
  const int n = ((p - 1) / 4) * 4 - p + 5;
  if (view.InsertMode || p == Length(line) + 1) {
    line.insert(static_cast<std::size_t>(p - 1), static_cast<std::size_t>(n), ' ');
    view.CursorColumn = p + n;
  } else {
    // Within a line in overwrite mode Tab only moves the cursor, at most to one past the last
    // character.
    view.CursorColumn = std::min(p + n, Length(line) + 1);
  }
  if (view.CursorColumn > view.FirstShownColumn + kShownColumns - 1) {
    ScrollRight(view);
    return Redraw::Full;
  }
  return Redraw::Line;
}

Redraw WordRight(EditorBuffer& editor, EditorView& view) {
  Redraw redraw = Redraw::Line;
  // One step as ^D; false when it moved to the next line or could not move.
  auto step = [&]() {
    int line = view.CursorLine;
    int column = view.CursorColumn;
    redraw = Wider(redraw, CharRight(editor, view));
    return view.CursorLine == line && view.CursorColumn != column;
  };
  // Passes the rest of the word, then the blanks after it: in "AB  CD" the cursor goes from 1 to 3
  // and on to 5. Once a step changes the line, `going` stops both loops, so the cursor rests at
  // column 1 there even if a blank stands in it. At the end of the text the step moves nothing and
  // ends the loops too.
  bool going = true;
  while (going && !BlankAt(CursorText(editor, view), view.CursorColumn)) going = step();
  while (going && BlankAt(CursorText(editor, view), view.CursorColumn)) going = step();
  return redraw;
}

Redraw WordLeft(EditorBuffer& editor, EditorView& view) {
  Redraw redraw = Redraw::Line;
  if (view.CursorColumn == 1) {
    if (view.CursorLine == 0) return Redraw::None;
    redraw = CharLeft(editor, view);
    // An empty line is a stop of its own.
    if (CursorText(editor, view).empty()) return redraw;
  }
  // Both loops look at the character left of the cursor: in "AB  CD" column 5 leads over the
  // blanks to 3 and then to 1. They end at column 1, so one call goes back at most one line.
  while (view.CursorColumn > 1 && BlankAt(CursorText(editor, view), view.CursorColumn - 1))
    redraw = Wider(redraw, CharLeft(editor, view));
  while (view.CursorColumn > 1 && !BlankAt(CursorText(editor, view), view.CursorColumn - 1))
    redraw = Wider(redraw, CharLeft(editor, view));
  return redraw;
}

Redraw LineDown(EditorBuffer& editor, EditorView& view) {
  if (!OnLastLine(editor, view)) {
    ++view.CursorLine;
    return Redraw::Full;
  }
  // In overwrite mode an empty last line is enough, so holding the key down does not pile up empty
  // lines. Insert mode adds one at each press while there is room.
  if (CursorText(editor, view).empty() && !view.InsertMode) return Redraw::None;
  if (!RoomForLine(editor)) return Redraw::None;
  InsertBufferLine(editor, editor.EditorLineCount, "");
  ++view.CursorLine;
  view.CursorColumn = 1;
  return Redraw::Full;
}

Redraw DeleteChar(EditorBuffer& editor, EditorView& view) {
  editor.EditorModified = true;
  std::string& line = CursorText(editor, view);
  if (view.CursorColumn <= Length(line)) {
    line.erase(static_cast<std::size_t>(view.CursorColumn - 1), 1);
    return Redraw::Line;
  }
  return JoinNextLine(editor, view);
}

Redraw DeleteWord(EditorBuffer& editor, EditorView& view) {
  editor.EditorModified = true;
  std::string& line = CursorText(editor, view);
  const auto at = static_cast<std::size_t>(view.CursorColumn - 1);
  if (view.CursorColumn > Length(line)) return JoinNextLine(editor, view);
  // The word goes together with the blanks after it: "AB CD" at column 1 becomes "CD". On a blank,
  // only the run of blanks from the cursor on is removed.
  std::size_t end = at;
  while (end < line.size() && line[end] != ' ') ++end;
  while (end < line.size() && line[end] == ' ') ++end;
  line.erase(at, end - at);
  return Redraw::Line;
}

Redraw UndeleteLine(EditorBuffer& editor, EditorView& view) {
  editor.EditorModified = true;
  const std::string& text = editor.Session.UndeleteLine;
  // In a full buffer the saved text replaces the cursor line instead of pushing it down. The saved
  // text is kept, so it can be put back more than once.
  if (RoomForLine(editor)) {
    InsertBufferLine(editor, view.CursorLine, text);
  } else {
    CursorText(editor, view) = text;
  }
  view.CursorColumn = 1;
  FitToLine(editor, view);
  return Redraw::Full;
}

Redraw InsertLine(EditorBuffer& editor, EditorView& view) {
  editor.EditorModified = true;
  if (RoomForLine(editor)) {
    // The cursor line moves down and the cursor stays at the same index, on the new empty line.
    InsertBufferLine(editor, view.CursorLine, "");
    view.CursorColumn = 1;
    view.FirstShownColumn = 1;
  }
  return Redraw::Full;
}

Redraw LineUp(EditorBuffer&, EditorView& view) {
  // The column is left as it is, even if the new line is shorter, because ApplyEditorKey fits it
  // afterwards. The page moves and the jumps to either end of the text rely on this too.
  if (view.CursorLine > 0) --view.CursorLine;
  return Redraw::Full;
}

Redraw PageUp(EditorBuffer&, EditorView& view) {
  view.CursorLine = std::max(0, view.CursorLine - kPageStep);
  return Redraw::Full;
}

Redraw PageDown(EditorBuffer& editor, EditorView& view) {
  // With 30 lines the cursor goes from 12 to 21 and from 20 to 29. From 21 on, a full step would
  // pass the end, so it goes to 29 as well.
  view.CursorLine = view.CursorLine > editor.EditorLineCount - 10 ? editor.EditorLineCount - 1
                                                                  : view.CursorLine + kPageStep;
  return Redraw::Full;
}

Redraw TopOfEditor(EditorBuffer&, EditorView& view) {
  view.CursorLine = 0;
  return Redraw::Full;
}

Redraw EndOfEditor(EditorBuffer& editor, EditorView& view) {
  view.CursorLine = editor.EditorLineCount - 1;
  return Redraw::Full;
}

// Home and End: a redraw of the cursor line unless the view moved.
Redraw MovedWithinLine(const EditorView& view, int firstShownBefore) {
  return view.FirstShownColumn == firstShownBefore ? Redraw::Line : Redraw::Full;
}

Redraw LineStart(EditorBuffer&, EditorView& view) {
  const int before = view.FirstShownColumn;
  view.CursorColumn = 1;
  view.FirstShownColumn = 1;
  return MovedWithinLine(view, before);
}

Redraw LineEnd(EditorBuffer& editor, EditorView& view) {
  const int before = view.FirstShownColumn;
  MoveToLineEnd(editor, view);
  return MovedWithinLine(view, before);
}

Redraw ToggleInsert(EditorBuffer&, EditorView& view) {
  view.InsertMode = !view.InsertMode;
  return Redraw::Line;
}

Redraw DeleteLine(EditorBuffer& editor, EditorView& view) {
  editor.EditorModified = true;
  DeleteCursorLine(editor, view);
  return Redraw::Full;
}

// The commands that work on the buffer and the view alone.
struct BufferCommand {
  EditorCommand command;
  Redraw (*run)(EditorBuffer&, EditorView&);
};

// A command without a row here falls through to RunProgramCommand, which answers one it does not
// know with Redraw::None.
constexpr std::array kBufferCommands{
    BufferCommand{EditorCommand::Enter, Enter},
    BufferCommand{EditorCommand::Backspace, Backspace},
    BufferCommand{EditorCommand::Tab, Tab},
    BufferCommand{EditorCommand::CharLeft, CharLeft},
    BufferCommand{EditorCommand::CharRight, CharRight},
    BufferCommand{EditorCommand::WordLeft, WordLeft},
    BufferCommand{EditorCommand::WordRight, WordRight},
    BufferCommand{EditorCommand::LineUp, LineUp},
    BufferCommand{EditorCommand::LineDown, LineDown},
    BufferCommand{EditorCommand::PageUp, PageUp},
    BufferCommand{EditorCommand::PageDown, PageDown},
    BufferCommand{EditorCommand::TopOfEditor, TopOfEditor},
    BufferCommand{EditorCommand::EndOfEditor, EndOfEditor},
    BufferCommand{EditorCommand::LineStart, LineStart},
    BufferCommand{EditorCommand::LineEnd, LineEnd},
    BufferCommand{EditorCommand::ToggleInsert, ToggleInsert},
    BufferCommand{EditorCommand::DeleteChar, DeleteChar},
    BufferCommand{EditorCommand::DeleteWord, DeleteWord},
    BufferCommand{EditorCommand::DeleteLine, DeleteLine},
    BufferCommand{EditorCommand::UndeleteLine, UndeleteLine},
    BufferCommand{EditorCommand::InsertLine, InsertLine},
};

// The commands that open boxes and menus of their own.
Redraw RunProgramCommand(Editing& ed, EditorView& view, EditorCommand command) {
  switch (command) {
    case EditorCommand::RepeatFind:
      return RepeatLastFind(ed, view);
    case EditorCommand::QuickMenu:
      return QuickMenu(ed, view);
    case EditorCommand::Help:
      ViewDriveHelp(ed, 1);
      return Redraw::Full;
    case EditorCommand::BlockMenu:
      return BlockMenu(ed, view);
    case EditorCommand::EditorMenu:
      return EditorMenu(ed, view);
    case EditorCommand::Print:
      PrintFromEditor(ed);
      return Redraw::Full;
    default:
      return Redraw::None;  // None and Leave
  }
}

Redraw RunCommand(Editing& ed, EditorView& view, EditorCommand command, int key) {
  // Typing is handled apart because it alone needs the key itself. EditorKeyCommand gives this
  // command only for codes 32 to 126, so the cast loses nothing.
  if (command == EditorCommand::TypeCharacter)
    return TypeCharacter(ed.editor, view, static_cast<char>(key));
  for (const BufferCommand& entry : kBufferCommands) {
    if (entry.command == command) return entry.run(ed.editor, view);
  }
  return RunProgramCommand(ed, view, command);
}

}  // namespace

EditorCommand EditorKeyCommand(int key) {
  if (key >= 32 && key <= 126) return EditorCommand::TypeCharacter;
  for (const KeyBinding& binding : kEditorKeys) {
    if (binding.key == key) return binding.command;
  }
  return EditorCommand::None;
}

Redraw ApplyEditorKey(Editing& ed, EditorView& view, int key) {
  const int lineBefore = view.CursorLine;
  Redraw redraw = RunCommand(ed, view, EditorKeyCommand(key), key);
  // The remembered line tells whether the column and the view still belong to the text under the
  // cursor. The full redraw overrides whatever the handler asked for.
  if (view.CursorLine != lineBefore) {
    FitToLine(ed.editor, view);
    redraw = Redraw::Full;
  }
  return redraw;
}

void FitToLine(const EditorBuffer& editor, EditorView& view) {
  const int length = Length(editor.Lines[static_cast<std::size_t>(view.CursorLine)]);
  // With the view at 100 and the cursor at 120, a line of length 60 gives view 1 and cursor 61,
  // and one of length 80 gives view 50 and cursor 81.
  if (length < view.FirstShownColumn) view.FirstShownColumn = StepShowing(length);
  view.CursorColumn = std::min(view.CursorColumn, length + 1);
  // This catches a cursor left of the view on a line long enough to keep it, such as column 1 with
  // the view at 50.
  if (view.CursorColumn < view.FirstShownColumn)
    view.FirstShownColumn = StepShowing(view.CursorColumn);
}

void MoveToLineEnd(const EditorBuffer& editor, EditorView& view) {
  const int length = Length(editor.Lines[static_cast<std::size_t>(view.CursorLine)]);
  view.CursorColumn = length + 1;
  // The length is divided, not the column, to keep some text in view: length 99 puts the cursor at
  // 100 and the view at 50, where StepShowing(100) would start past the last character.
  view.FirstShownColumn =
      view.CursorColumn <= kShownColumns ? 1 : (length / kScrollStep) * kScrollStep;
}

void ScrollRight(EditorView& view) {
  view.FirstShownColumn =
      view.FirstShownColumn == 1 ? kScrollStep : view.FirstShownColumn + kScrollStep;
  // A cursor left behind by the move is drawn to the first shown column.
  view.CursorColumn = std::max(view.CursorColumn, view.FirstShownColumn);
}

void ScrollLeft(EditorView& view) {
  int& h = view.FirstShownColumn;
  int& p = view.CursorColumn;
  // The views run 1, 50, 100, so 50 has its own case: subtracting the step there would give 0
  // instead of 1.
  if (h > kScrollStep) {
    h -= kScrollStep;
    if (p > h + kShownColumns) p = h;
  } else if (h == kScrollStep) {
    h = 1;
    if (p > kShownColumns) p = kScrollStep;
  } else {
    h = 1;
    p = 1;
  }
}

void DeleteCursorLine(EditorBuffer& editor, EditorView& view) {
  std::string& line = CursorText(editor, view);
  // Deleting an empty line does not overwrite the text saved for undelete.
  if (!line.empty()) editor.Session.UndeleteLine = line;
  if (editor.EditorLineCount > 1) {
    RemoveBufferLine(editor, view.CursorLine);
    // After the last line is removed the cursor moves up to the new last one.
    view.CursorLine = std::min(view.CursorLine, editor.EditorLineCount - 1);
  } else {
    // The only line is emptied rather than removed, so the count does not fall to 0.
    editor.Lines[0].clear();
  }
  // The cursor index is often unchanged while another line has moved under it, a case
  // ApplyEditorKey does not notice.
  FitToLine(editor, view);
}

// `index` runs from 0 to the line count, and the count itself appends. The line limit is not
// tested here, so callers check for room first.
void InsertBufferLine(EditorBuffer& editor, int index, std::string text) {
  std::vector<std::string>& lines = editor.Lines;
  const auto count = static_cast<std::size_t>(editor.EditorLineCount);
  if (lines.size() < count + 1) lines.resize(count + 1);
  const auto at = static_cast<std::size_t>(index);
  // The ranges overlap and shift up, so the move starts from the end: inserting at 1 into A, B, C
  // moves C to 3, then B to 2. A forward move would overwrite C before it was moved.
  std::move_backward(lines.begin() + static_cast<std::ptrdiff_t>(at),
                     lines.begin() + static_cast<std::ptrdiff_t>(count),
                     lines.begin() + static_cast<std::ptrdiff_t>(count + 1));
  lines[at] = std::move(text);
  ++editor.EditorLineCount;
}

void RemoveBufferLine(EditorBuffer& editor, int index) {
  std::vector<std::string>& lines = editor.Lines;
  const auto count = static_cast<std::size_t>(editor.EditorLineCount);
  const auto at = static_cast<std::size_t>(index);
  // Shifting down needs the forward order. `index` must name a line in use, and callers keep at
  // least one other line.
  std::move(lines.begin() + static_cast<std::ptrdiff_t>(at + 1),
            lines.begin() + static_cast<std::ptrdiff_t>(count),
            lines.begin() + static_cast<std::ptrdiff_t>(at));
  // The last slot was moved from or held the removed line, so it is emptied before it drops out of
  // the text.
  lines[count - 1].clear();
  --editor.EditorLineCount;
}

}  // namespace klvd
