// The full-screen editor: its framed screen over the editor buffer and its
// main loop, which polls the keyboard and runs the editor's key table until
// Esc.
//
// Screen: row 1 the help line with the file name or document type centred,
// row 2 the frame top with LINE= and COLUMN=, rows 3 to 23 the text with the
// cursor line always on row 13, row 24 the frame bottom, row 25 the title
// line. Each text row is a blank, 74 columns of the line from the first shown
// column on, and " +" when the line goes on past them.
#pragma once

#include <string>

#include "editor/editor_session.h"

namespace klvd {

struct Editing;

// Edits the program's editor buffer in place until Esc. The bottom line shows
// title1 + " - " + title2 + " EDITOR". The caller's screen and cursor are
// saved at entry and given back on leaving.
void RunEditor(Editing& ed, const std::string& title1, const std::string& title2);

// Rows 1, 2, 24 and 25 and the sides of the frame.
void DrawEditorFrame(Editing& ed, const std::string& title1, const std::string& title2);

// All 21 text rows, the block highlight and the cursor line.
void FullRedraw(Editing& ed, EditorView& view);

// Row 13 and the two numbers only; clamps the cursor column to the line and
// places (or hides) the cursor.
void LineRedraw(Editing& ed, EditorView& view);

// The 74 columns of `line` shown from column `firstColumn` on (fewer at the
// line's end).
std::string ShownText(const std::string& line, int firstColumn);

}  // namespace klvd
