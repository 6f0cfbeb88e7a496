// The full-screen editor's keys: the table from key code to command and the
// commands themselves, which work on the buffer and the view and say how
// much of the screen has to be drawn again.
//
// Keys are in ReadKey's form: the character code of an ordinary key, the
// negated scan code of an extended key.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "editor/editor_session.h"

namespace klvd {

struct Editing;
struct EditorBuffer;

enum class EditorCommand {
  None,  // keys the editor ignores
  TypeCharacter,
  Leave,
  Enter,
  Backspace,
  Tab,
  CharLeft,
  CharRight,
  WordLeft,
  WordRight,
  LineUp,
  LineDown,
  PageUp,
  PageDown,
  TopOfEditor,
  EndOfEditor,
  LineStart,
  LineEnd,
  ToggleInsert,
  DeleteChar,
  DeleteWord,
  DeleteLine,
  UndeleteLine,
  InsertLine,
  RepeatFind,
  QuickMenu,
  Help,
  // Handed to units of their own: the block menu, the editor's pull-down
  // menu, the listing.
  BlockMenu,
  EditorMenu,
  Print,
};

// The command of `key`; printable characters 32 to 126 type themselves.
EditorCommand EditorKeyCommand(int key);

// What a command leaves to be drawn: nothing, the cursor line and the two
// numbers, or all 21 text rows.
enum class Redraw { None, Line, Full };

// Runs the command of `key` on the program's editor buffer. When the cursor
// has moved to another line the view is fitted to it and a full redraw is
// asked for. Leave (Esc) is RunEditor's own and does nothing here.
Redraw ApplyEditorKey(Editing& ed, EditorView& view, int key);

// The horizontal position for the cursor line after a line change: a line
// shorter than the first shown column brings the view back (to 1 when it
// is at most 74 long, else to its length rounded down to a step of 50),
// and the cursor column is clamped to the line. A cursor left of the view
// (column 1 on a line scrolled to the right) brings the view to it, so the
// cursor never disappears off the left edge.
void FitToLine(const EditorBuffer& editor, EditorView& view);

// Cursor to the end of its line: column length + 1, the view at 1 when that
// is at most 74, else at the length rounded down to a step of 50.
void MoveToLineEnd(const EditorBuffer& editor, EditorView& view);

// A one-letter choice of a menu box: the capital `letter`, its small letter
// or its control code chooses `command`.
template <typename Command>
struct LetterBinding {
  char letter;
  Command command;
};

// The command that the box's answer `key` chooses from `bindings`, tested in
// order; `none` when it chooses none of them.
template <typename Command, std::size_t N>
Command ChosenByLetter(const std::string& key,
                       const std::array<LetterBinding<Command>, N>& bindings, Command none) {
  if (key.size() != 1) return none;
  const char ch = key[0];
  for (const LetterBinding<Command>& binding : bindings) {
    if (ch == binding.letter || ch == binding.letter + 32 || ch == binding.letter - 64)
      return binding.command;
  }
  return none;
}

// Horizontal scroll by one step of 50, the cursor column kept in the view.
void ScrollRight(EditorView& view);
void ScrollLeft(EditorView& view);

// ^Y: the cursor line goes (a non-empty one into the undelete line); the
// only line of the text is emptied instead.
void DeleteCursorLine(EditorBuffer& editor, EditorView& view);

// Inserts `text` as a new line at `index`, the lines from there moving down
// one slot; removes the line at `index`, the lines after it moving up. The
// callers check the line limit.
void InsertBufferLine(EditorBuffer& editor, int index, std::string text);
void RemoveBufferLine(EditorBuffer& editor, int index);

}  // namespace klvd
