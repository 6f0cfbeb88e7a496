// The one-line input field behind InputBox and the file dialog's name field.
#pragma once

#include <string>

namespace klvd {

struct Ui;

// Exit codes of EditField (and InputBox): which key or event ended the edit.
namespace field_exit {
inline constexpr int Enter = 0, Esc = 2, Tab = 4, Up = 5, Click = 7, Down = 8,
                     F1 = 9, F10 = 10, F2 = 11, AltX = 45;
}  // namespace field_exit

// Edits `value` in a field of `maxLength` characters at (row, column) in
// `attr`. The first key decides what happens to the old value: a character
// replaces it, End or Backspace starts editing it (Backspace from empty), and
// Up, Down, F1, F2, F10 and Alt-X leave at once with their exit codes.
// Enter (exit 0) and a click (exit 7, position in clickRow/clickColumn) take
// the edited text; Esc (2) and Tab (4) keep the old value. Letters are shown
// and stored as capitals, except in file-name mode, which keeps their case,
// uses "/" as the path separator and refuses the characters a file name may
// not hold.
void EditField(Ui& ui, std::string& value, int& exitCode, int row,
               int column, int maxLength, int& clickRow, int& clickColumn,
               bool fileNameMode, int attr);

// Whether file-name mode accepts `ch` after the text typed so far.
bool FileNameCharAllowed(const std::string& typed, char ch);

}  // namespace klvd
