// The two menu forms: the pull-down menu bar on row 1 (the main screen's and
// the editor's) and the centred choice menu of the start-up screen.
#pragma once

#include <string>
#include <vector>

namespace klvd {

struct Ui;

// One entry of a pull-down menu: its text (all entries of a menu padded to
// the same width) and the code returned when it is chosen.
struct MenuItem {
  std::string text;
  std::string code;
};

// Per menu: entry count, title length on the bar, entry width, and the
// title's start column (filled in by PullDownMenu).
struct MenuLayout {
  int count = 0;
  int titleLength = 0;
  int width = 0;
  int column = 0;
};

// A menu set. Menus are indexed from 1 and so are the entries of each menu
// (element 0 unused in every list).
struct MenuSet {
  std::vector<std::string> titles;
  std::vector<std::vector<MenuItem>> items;
  std::vector<MenuLayout> layout;
};

// Runs the menu bar, keyboard only: Left/Right change menu (wrapping, entry
// back to 1), Up/Down move the highlight (wrapping; separators are ordinary
// entries), Enter returns the entry's code, Esc "", Alt-X "99".
// `currentMenu` comes in as the menu to open and goes out as the one last
// shown; `currentEntry` likewise. The screen and cursor are left exactly as
// they were found.
void PullDownMenu(Ui& ui, const std::vector<std::string>& titles,
                  const std::vector<std::vector<MenuItem>>& items,
                  std::vector<MenuLayout>& layout, int menuCount,
                  int& currentMenu, int& currentEntry, std::string& resultCode);

// One menu as its caller writes it: the title on the bar and the entries
// in order (an entry without text is a separator).
struct PullDown {
  std::string title;
  std::vector<MenuItem> entries;
};

// The menu set PullDownMenu takes: each menu as wide as its widest entry,
// its title as long as its text, its separators a line across that width.
MenuSet MakeMenuSet(const std::vector<PullDown>& menus);

// The centred choice menu. `texts` (from index 0, ended by "*", at most 23
// entries after line 0), `helpLines` and `hotKeys` are parallel lists; a
// text starting with code 205 or 196 is a separator (its rest centred over
// it), any other non-empty text a choice. `chosenIndex` comes in as the
// choice to highlight and goes out as the 1-based number of the choice
// taken; `chosenLine` is that choice's index in `texts`, or -1 after Alt-X,
// which takes the last choice. `topRow` 0 centres the box vertically. The
// box is left on the screen for the caller to clear.
void ChoiceMenu(Ui& ui, const std::vector<std::string>& texts,
                const std::vector<std::string>& helpLines,
                const std::vector<std::string>& hotKeys, int& chosenIndex,
                int& chosenLine, int topRow, int boxAttr, int highlightAttr);

}  // namespace klvd
