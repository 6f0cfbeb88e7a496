/*
 * Builds the pull-down menu from one constant table and turns the chosen entry back into key
 * codes. EditorMenuSet copies the table into the parallel lists PullDownMenu takes and numbers
 * each entry by its menu and its place there; EditorMenuKeys takes that number apart again. Both
 * read the same table, so the order of menus and entries is what ties a code to its keys.
 * EditorMenu runs the two around PullDownMenu and queues the keys, so a chosen entry takes the
 * same path as a typed command.
 */
#include "editor/editor_menus.h"

#include <algorithm>
#include <charconv>

#include "editor/editing.h"
#include "screen/keys.h"

namespace klvd {

namespace {

// Meant for capitals: 'K' is 75 and gives 11, 'I' is 73 and gives 9, which is also the code of
// Tab. A small letter would come out as a printable character.
constexpr int Ctrl(char letter) { return letter - 64; }

struct Entry {
  const char* text;  // null: the drive's help entry, named after the drive
  std::vector<int> keys;
};

struct Menu {
  const char* title;
  // The least width; EditorMenuSet widens the box when an entry's text is longer.
  int width;
  std::vector<Entry> entries;
};

// Built on the first call and kept, so references into it stay valid. Moving an entry changes its
// code, but both directions follow, since neither stores the code here.
const std::vector<Menu>& Menus() {
  static const std::vector<Menu> menus = {
      {"FILE",
       16,
       {{"SAVE FILE   ^K^S", {Ctrl('K'), Ctrl('S')}},
        {"MERGE FILE  ^K^R", {Ctrl('K'), Ctrl('R')}},
        {"PRINT...      ^P", {Ctrl('P')}},
        {"EXIT       <ESC>", {27}}}},
      {"EDIT",
       28,
       {{"MARK START OF BLOCK     ^K^B", {Ctrl('K'), Ctrl('B')}},
        {"COPY MARKED BLOCK       ^K^C", {Ctrl('K'), Ctrl('C')}},
        {"CUT MARKED BLOCK        ^K^V", {Ctrl('K'), Ctrl('V')}},
        {"PASTE CUT/COPIED BLOCK  ^K^P", {Ctrl('K'), Ctrl('P')}},
        {"SAVE MARKED BLOCK       ^K^W", {Ctrl('K'), Ctrl('W')}}}},
      {"GOTO",
       25,
       {{"FIND A STRING        ^Q^F", {Ctrl('Q'), Ctrl('F')}},
        {"REPEAT LAST FIND       ^L", {Ctrl('L')}},
        {"GOTO A LINE NUMBER   ^Q^I", {Ctrl('Q'), Ctrl('I')}},
        {"SHOW SIZE OF EDITOR  ^Q^O", {Ctrl('Q'), Ctrl('O')}},
        {"SHOW FREE MEMORY     ^K^F", {Ctrl('K'), Ctrl('F')}}}},
      {"INSERT/DELETE",
       27,
       {{"DELETE A WORD            ^T", {Ctrl('T')}},
        {"DELETE TO END OF LINE  ^Q^Y", {Ctrl('Q'), Ctrl('Y')}},
        {"DELETE A LINE            ^Y", {Ctrl('Y')}},
        {"UNDELETE A LINE          ^U", {Ctrl('U')}},
        {"INSERT A NEW LINE        ^N", {Ctrl('N')}},
        {"DELETE ENTIRE EDITOR   ^K^Y", {Ctrl('K'), Ctrl('Y')}}}},
      {"CURSOR",
       35,
       {{"TOP OF EDITOR             ^<PageUp>", {-scan::CtrlPgUp}},
        {"END OF EDITOR             ^<PageDn>", {-scan::CtrlPgDn}},
        {"UP ONE PAGE          ^R or <PageUp>", {Ctrl('R')}},
        {"DOWN ONE PAGE        ^C or <PageDn>", {Ctrl('C')}},
        {"BEGINNING OF LINE            <Home>", {-scan::Home}},
        {"END OF LINE                   <End>", {-scan::End}},
        {"UP ONE LINE          ^E or     <Up>", {Ctrl('E')}},
        {"DOWN ONE LINE        ^X or   <Down>", {Ctrl('X')}},
        {"LEFT ONE WORD        ^A or  ^<Left>", {Ctrl('A')}},
        {"RIGHT ONE WORD       ^F or ^<Right>", {Ctrl('F')}},
        {"LEFT ONE CHARACTER   ^S or   <Left>", {Ctrl('S')}},
        {"RIGHT ONE CHARACTER  ^D or  <Right>", {Ctrl('D')}}}},
      {"HELP", 23, {{nullptr, {-scan::F1}}, {"THIS HELP SCREEN  <F10>", {-scan::F10}}}},
  };
  return menus;
}

// An entry's code: its menu and entry numbers, "502" for CURSOR's second.
std::string EntryCode(int menu, int entry) { return std::to_string(menu * 100 + entry); }

int Length(const std::string& text) { return static_cast<int>(text.size()); }

}  // namespace

MenuSet EditorMenuSet(const Editing& ed) {
  const std::string driveHelp = ed.branding.DriveShort + " HELP          <F1>";
  MenuSet set;
  // Menus and entries are counted from 1, so slot 0 of each list, and of each menu's own items
  // below, holds a blank filler.
  set.titles.push_back("");
  set.items.emplace_back();
  set.layout.emplace_back();
  int m = 0;
  for (const Menu& menu : Menus()) {
    ++m;
    int width = menu.width;
    for (const Entry& entry : menu.entries)
      width = std::max(width, entry.text ? Length(entry.text) : Length(driveHelp));
    std::vector<MenuItem> items{MenuItem{}};
    int e = 0;
    for (const Entry& entry : menu.entries) {
      std::string text = entry.text ? entry.text : driveHelp;
      text.resize(static_cast<std::size_t>(width), ' ');
      items.push_back(MenuItem{std::move(text), EntryCode(m, ++e)});
    }
    set.titles.push_back(menu.title);
    set.layout.push_back(
        MenuLayout{static_cast<int>(menu.entries.size()), Length(menu.title), width, 0});
    set.items.push_back(std::move(items));
  }
  return set;
}

std::vector<int> EditorMenuKeys(const std::string& code) {
  int number = 0;
  const auto [end, error] = std::from_chars(code.data(), code.data() + code.size(), number);
  // The whole code has to be a number: an empty one fails to parse and "502x" stops before its
  // end. Both give no keys.
  if (error != std::errc() || end != code.data() + code.size()) return {};
  // 203 gives menu 2 and entry 3, the cut command. Two digits for the entry limit a menu to 99
  // entries.
  const int m = number / 100;
  const int e = number % 100;
  const std::vector<Menu>& menus = Menus();
  if (m < 1 || m > static_cast<int>(menus.size())) return {};
  const Menu& menu = menus[static_cast<std::size_t>(m - 1)];
  if (e < 1 || e > static_cast<int>(menu.entries.size())) return {};
  return menu.entries[static_cast<std::size_t>(e - 1)].keys;
}

Redraw EditorMenu(Editing& ed, EditorView&) {
  MenuSet set = EditorMenuSet(ed);
  int menu = 1;
  int entry = 1;
  std::string code;
  PullDownMenu(ed, set.titles, set.items, set.layout, static_cast<int>(set.titles.size()) - 1,
               menu, entry, code);
  // The keys go in one by one in table order, so a prefix such as ^K comes before its second key.
  // A code without an entry queues nothing.
  for (int key : EditorMenuKeys(code)) PushKey(ed, key);
  return Redraw::Full;
}

}  // namespace klvd
