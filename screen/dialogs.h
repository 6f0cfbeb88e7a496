// The modal dialogs every message, question and small input goes through.
//
// Each dialog saves what it covers, draws a centred framed window, waits for
// the keyboard or the left mouse button, restores the screen and returns what
// the user did. Callers pass two colours: normalAttr (shadows, highlights)
// and boxAttr (the window); the program passes NormalAttr and ReverseAttr.
//
// Line lists are indexed from 1 (element 0 unused) and come with a count; a
// list shorter than count reads the missing lines as empty.
//
// Exit mode, the last argument of MessageBox, AskYesNo, TextBox and
// ChooseFromList, is what the dialog leaves behind: 0 pointer hidden and
// cursor off, 1 shown / off, 2 hidden / on, 3 shown / on; in these four the
// cursor goes back to where it was. Any other value leaves the pointer and
// the cursor as the dialog left them.
#pragma once

#include <string>
#include <vector>

namespace klvd {

struct Ui;

// One wait's outcome: a key in the string poll's form, or a left click at a
// text cell (key empty).
struct DialogInput {
  std::string key;
  bool clicked = false;
  int row = 0;
  int col = 0;
};

// Waits for the next key or left-button press, whichever comes first.
DialogInput WaitKeyOrClick(Ui& ui);

// Shows `text` wrapped into lines of at most `width` characters and waits
// for a key (returned in `key`) or a click (`key` empty). An empty text
// shows nothing and returns at once with `key` empty.
void MessageBox(Ui& ui, const std::string& text, std::string& key,
                int width, int normalAttr, int boxAttr, int exitMode);

// Asks a yes/no question. `answer` comes in as the default ("Y" or "N") and
// goes out as "Y", "N", the default (Enter) or the Esc character. An empty
// question or a default other than "Y"/"N" only beeps.
void AskYesNo(Ui& ui, const std::string& question,
              std::string& answer, int normalAttr, int boxAttr, int exitMode);

// Help texts and confirmations: line 1 is a centred title, line `count` sits
// below a divider. `width` grows to the longest line shorter than 74
// characters. `key` is the key pressed; a click inside the window gives the
// digit, "Y" or "N" under the pointer (else a carriage return), a click
// outside it the Esc character.
void TextBox(Ui& ui, const std::vector<std::string>& lines,
             std::string& key, int count, int& width, int normalAttr,
             int boxAttr, int exitMode);

// A title (line 1) over choices (lines 2..count) chosen with Up, Down and
// Enter. `selection` is the 1-based choice number (choice 1 is line 2);
// `exitKey` 13 for Enter, 27 for Esc (selection then unchanged).
void ChooseFromList(Ui& ui, const std::vector<std::string>& lines,
                    int& selection, int& exitKey, int count, int& width,
                    int normalAttr, int boxAttr, int exitMode);

// An information panel that stays on the screen: nothing is saved and no
// key is awaited. Lines starting with "*" are centred without the "*".
// `top` moves up when the panel would pass row 24.
void ShowLines(Ui& ui, const std::vector<std::string>& lines,
               int count, int& width, int& top, int normalAttr, int boxAttr);

// A one-line prompt over an input field of at most `maxLength` characters;
// `value` and `exitCode` as EditField leaves them.
void InputBox(Ui& ui, const std::string& prompt, std::string& value,
              int& exitCode, int maxLength, int normalAttr, int boxAttr);

// A scrolling list: a window `height` rows high (frame included) from row
// `top`, column `left`, with `width` columns of text. Up, Down, PgUp, PgDn,
// Home and End move a highlight bar through the lines; any character key or
// a click closes it and the whole screen comes back as it was.
void ScrollList(Ui& ui, const std::vector<std::string>& lines,
                int count, int height, int top, int left, int width,
                int normalAttr, int boxAttr);

// A message box of `width` in the normal colours, closed by any key.
void ShowMessage(Ui& ui, const std::string& text, int width);

}  // namespace klvd
