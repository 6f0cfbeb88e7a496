// The editor's quick menu: find a string, repeat the last find, go to a line
// number (optionally counting program lines only), delete to the end of the
// line and the program memory usage display.
//
// A comment begins at the first ";" of a line. A line is a program line when
// it is empty or has a non-blank character before its first ";".
#pragma once

#include <string>

#include "editor/editor_keys.h"

namespace klvd {

struct Editing;
struct EditorBuffer;

enum class QuickCommand { None, Find, Goto, RepeatFind, DeleteToEnd, MemoryUsage };

// The quick menu's command for the key its box returned (F, I, L, Y tested
// in that order, then ^O; either case and the control letter choose).
QuickCommand QuickMenuCommand(const std::string& key);

// ^Q: the quick menu box, then the chosen command.
Redraw QuickMenu(Editing& ed, EditorView& view);

// Asks for a text (pre-filled with the last one found) and searches for it.
Redraw FindString(Editing& ed, EditorView& view);

// ^L: searches again for the last text found, without asking.
Redraw RepeatLastFind(Editing& ed, EditorView& view);

// Looks for `text` (upper case) in the lines after the cursor line, without
// wrapping. Found: the cursor goes to column 1 of that line and `text`
// becomes the last search text. Not found: the error tone and a
// "... NOT FOUND" box; the cursor and the last search text stay.
Redraw SearchForward(Editing& ed, EditorView& view, const std::string& text);

// Asks for a line number and whether to ignore comments, and moves there.
Redraw GotoLineNumber(Editing& ed, EditorView& view);

// Deletes from the cursor to the end of the line into the undelete line;
// an empty line is deleted as ^Y does.
Redraw DeleteToEndOfLine(Editing& ed, EditorView& view);

// Letters a to z made capitals, every other byte kept.
std::string UpperCaseText(const std::string& text);

bool IsProgramLine(const std::string& line);

// Index of the line holding program line number `n` (from 1), or -1 when
// the text has fewer program lines.
int ProgramLineIndex(const EditorBuffer& editor, int n);

}  // namespace klvd
