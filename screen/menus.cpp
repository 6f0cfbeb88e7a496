/*
 * Runs two kinds of text menu, each drawing itself and then blocking on input until something ends
 * it. PullDownMenu shows a bar of titles with one open menu under it and puts the screen back when
 * it returns; MakeMenuSet builds the titles, items and layout in the form it reads, with index 0
 * as filler. ChoiceMenu draws a single centred box, then feeds keys and clicks to a ChoiceRun
 * until one of them marks a choice, and leaves its box on the screen.
 */
#include "screen/menus.h"

#include <algorithm>
#include <array>

#include "base/text.h"
#include "screen/dialogs.h"
#include "screen/key_bindings.h"
#include "screen/keys.h"
#include "screen/mouse.h"
#include "screen/ui.h"

namespace klvd {

namespace {

constexpr int kShadowAttr = 7;
constexpr int kHelpLineAttr = 112;
// The CP437 line characters are also marks: a choice menu text that begins with one of them is a
// separator, not a choice.
constexpr char kSingleLine = static_cast<char>(196);
constexpr char kDoubleLine = static_cast<char>(205);

// An index outside the list gives an empty value, so help or hot key lists may be shorter than the
// texts. The value is static, so the reference stays valid.
template <typename T>
const T& ItemAt(const std::vector<T>& list, int i) {
  static const T kEmpty{};
  return i >= 0 && i < static_cast<int>(list.size()) ? list[i] : kEmpty;
}

int Length(const std::string& text) { return static_cast<int>(text.size()); }

// A negative count gives an empty string; cast unchecked it would become a huge size.
std::string Repeat(char ch, int n) { return std::string(static_cast<std::size_t>(std::max(n, 0)), ch); }

}  // namespace

// Enter gives the entry's code, Alt-X gives "99" and Esc leaves resultCode empty. In all three
// cases currentMenu and currentEntry receive the last position, so passing them in again reopens
// the menu there. With no menus only resultCode is touched.
void PullDownMenu(Ui& ui, const std::vector<std::string>& titles,
                  const std::vector<std::vector<MenuItem>>& items,
                  std::vector<MenuLayout>& layout, int menuCount,
                  int& currentMenu, int& currentEntry, std::string& resultCode) {
  TextScreen& screen = ui.screen;
  const int normal = ui.colors.NormalAttr;
  const int reverse = ui.colors.ReverseAttr;
  resultCode.clear();
  if (menuCount < 1) return;
  // Menus count from 1, so menuCount + 1 elements are needed.
  if (static_cast<int>(layout.size()) <= menuCount) layout.resize(static_cast<std::size_t>(menuCount) + 1);

  // The highlight of a title reaches one column beyond it on both sides, and the gap of 2 keeps
  // neighbours apart: a title of 4 letters at column 4 is lit from 3 to 8, and the next one starts
  // at 10.
  layout[1].column = 4;
  for (int m = 2; m <= menuCount; ++m)
    layout[m].column = layout[m - 1].column + layout[m - 1].titleLength + 2;

  // Taken before the bar is drawn, so that leaving brings back what the bar covered too.
  const SaveBuffer wholeScreen = screen.SaveAll();
  const CursorState cursor = screen.Cursor();
  screen.ShowCursor(false);

  screen.FillRect(1, 1, 1, kScreenCols, reverse, ' ');
  for (int m = 1; m <= menuCount; ++m)
    screen.PutTextAt(ItemAt(titles, m), 1, layout[m].column, reverse);

  int m = std::clamp(currentMenu, 1, menuCount);
  int e = currentEntry;
  for (;;) {
    // Open menu m with entry e highlighted.
    const MenuLayout& menu = layout[m];
    const int col = menu.column, w = menu.width, c = menu.count;
    // The upper limit is at least 1 because std::clamp needs its limits in order, even for a menu
    // without entries.
    e = std::clamp(e, 1, std::max(c, 1));
    // Rows 2 to c + 4 hold the box and its shadow; restoring them before the next menu opens
    // leaves only the bar.
    const SaveBuffer underMenu = screen.SaveRect(2, 1, c + 4, kScreenCols);
    screen.PaintRect(1, col - 1, 1, col + menu.titleLength, normal);
    screen.DrawBox(2, col - 2, c + 3, col + w + 1, kSingleBox, reverse);
    screen.PaintRect(2, col - 2, c + 3, col + w + 1, reverse);
    // The shadow lies two columns to the right of the box and one row below it.
    screen.PaintRect(3, col + w + 2, c + 4, col + w + 3, kShadowAttr);
    screen.PaintRect(c + 4, col, c + 4, col + w + 3, kShadowAttr);
    const std::vector<MenuItem>& entries = ItemAt(items, m);
    for (int i = 1; i <= c; ++i)
      screen.PutTextAt(" " + ItemAt(entries, i).text + " ", i + 2, col - 1, -1);
    // Takes `e` by reference: called with reverse before `e` changes and with normal after, it
    // moves the highlight.
    auto paintEntry = [&](int attr) { screen.PaintRect(e + 2, col - 1, e + 2, col + w, attr); };
    paintEntry(normal);

    bool changeMenu = false;
    while (!changeMenu) {
      std::string key = WaitKey(ui);
      if (key == "\r" || key == "\x1b" || key == ExtendedKey(scan::AltX)) {
        if (key == "\r") resultCode = ItemAt(entries, e).code;
        if (key == ExtendedKey(scan::AltX)) resultCode = "99";
        screen.RestoreAll(wholeScreen);
        screen.Cursor() = cursor;
        currentMenu = m;
        currentEntry = e;
        return;
      }
      if (key == ExtendedKey(scan::Right) || key == ExtendedKey(scan::Left)) {
        screen.PaintRect(1, col - 1, 1, col + menu.titleLength, reverse);
        screen.RestoreRect(2, 1, c + 4, kScreenCols, underMenu);
        // A neighbouring menu opens at its first entry; the position in the old one is not kept.
        e = 1;
        if (key == ExtendedKey(scan::Right))
          m = m == menuCount ? 1 : m + 1;
        else
          m = m == 1 ? menuCount : m - 1;
        // Ends the inner loop, and the outer one then draws menu m.
        changeMenu = true;
      } else if (c > 0 && (key == ExtendedKey(scan::Down) || key == ExtendedKey(scan::Up))) {
        paintEntry(reverse);
        if (key == ExtendedKey(scan::Down))
          e = e == c ? 1 : e + 1;
        else
          e = e == 1 ? c : e - 1;
        paintEntry(normal);
      }
    }
  }
}

// Puts a filler at index 0 of each list so that titles, layouts and entries count from 1. An entry
// with empty text becomes a rule as wide as the menu's longest text. The columns stay 0 until
// PullDownMenu sets them.
MenuSet MakeMenuSet(const std::vector<PullDown>& menus) {
  MenuSet set;
  set.titles.push_back("");
  set.items.emplace_back();
  set.layout.emplace_back();
  for (const PullDown& menu : menus) {
    int width = 0;
    for (const MenuItem& item : menu.entries) width = std::max(width, Length(item.text));
    std::vector<MenuItem> entries{MenuItem{}};
    for (const MenuItem& item : menu.entries)
      entries.push_back(
          MenuItem{item.text.empty() ? Repeat(kSingleLine, width) : item.text, item.code});
    set.titles.push_back(menu.title);
    // The count comes from the caller's entries, which have no filler.
    set.layout.push_back(
        MenuLayout{static_cast<int>(menu.entries.size()), Length(menu.title), width, 0});
    set.items.push_back(std::move(entries));
  }
  return set;
}

namespace {

constexpr int kMaxChoiceEntries = 23;

// Where the choice menu's box stands; `width` is the room inside it.
struct ChoiceBox {
  int width = 0;
  int left = 0, top = 0, right = 0, bottom = 0;
};

// The entries after line 0 up to the "*" that ends the list.
int EntryCount(const std::vector<std::string>& texts) {
  int count = 0;
  // Stops at the "*", at the end of the vector or at 23 entries, whichever comes first, so a list
  // without "*" is fine.
  while (count < kMaxChoiceEntries && count + 1 < static_cast<int>(texts.size()) &&
         texts[static_cast<std::size_t>(count) + 1] != "*")
    ++count;
  return count;
}

// Hot keys count only up to the last line that has one.
int LastHotKeyLine(const std::vector<std::string>& hotKeys, int count) {
  int last = 0;
  for (int j = 0; j <= count; ++j)
    if (!ItemAt(hotKeys, j).empty()) last = j;
  return last;
}

// For a longest text of 20 and 6 entries, width is 22, left 28 and right 51, which leaves columns
// 29 to 50 inside; top is (24 - 6) / 2 = 9 and bottom 16. A topRow of 0 asks for this centring,
// and the max keeps a box of 23 entries from starting at row 0.
ChoiceBox PlaceChoiceBox(const std::vector<std::string>& texts, int count, int topRow) {
  ChoiceBox box;
  for (int j = 0; j <= count; ++j) box.width = std::max(box.width, Length(ItemAt(texts, j)));
  box.width += 2;
  box.left = 40 - (box.width + 2) / 2;
  box.top = topRow != 0 ? topRow : std::max((24 - count) / 2, 1);
  box.right = box.width + box.left + 1;
  box.bottom = count + box.top + 1;
  return box;
}

bool IsSeparator(const std::string& text) {
  return !text.empty() && (text[0] == kDoubleLine || text[0] == kSingleLine);
}

// A rule across the box joined to its sides, the text's rest centred on it.
void DrawSeparator(TextScreen& screen, const std::string& text, int row, const ChoiceBox& box,
                   int boxAttr) {
  const bool dbl = text[0] == kDoubleLine;
  // The end pieces join a double or a single rule to the double frame of the box.
  std::string rule = std::string(1, static_cast<char>(dbl ? 204 : 199)) +
                     Repeat(text[0], box.width) + static_cast<char>(dbl ? 185 : 182);
  screen.PutTextAt(rule, row, box.left, boxAttr);
  if (text.size() > 1) {
    // Cut to the room inside, so the centring below cannot become negative.
    std::string caption = text.substr(1, static_cast<std::size_t>(box.width));
    screen.PutTextAt(caption, row, box.left + 1 + (box.width - Length(caption)) / 2, boxAttr);
  }
}

// Draws the box, its shadow and its entries; returns the line in `texts`
// of each choice.
std::vector<int> DrawChoiceBox(TextScreen& screen, const std::vector<std::string>& texts,
                               const std::vector<std::string>& hotKeys, int count,
                               const ChoiceBox& box, int boxAttr) {
  // Painted first because the box then covers all but its right and lower edge. A box in attribute
  // 7 would not stand out from a shadow of 7, so it gets 0.
  screen.PaintRect(box.top + 1, box.left + 2, box.bottom + 1, box.right + 2, boxAttr == 7 ? 0 : 7);
  screen.DrawBox(box.top, box.left, box.bottom, box.right, kDoubleBox, boxAttr);
  screen.FillRect(box.top + 1, box.left + 1, box.bottom - 1, box.right - 1, boxAttr, ' ');
  std::vector<int> choiceLines;
  for (int j = 0; j <= count; ++j) {
    const std::string& text = ItemAt(texts, j);
    const int row = box.top + j;
    if (IsSeparator(text)) {
      DrawSeparator(screen, text, row, box, boxAttr);
    } else if (!text.empty()) {
      screen.PutTextAt(text, row, 40 - Length(text) / 2, boxAttr);
      // Empty lines and separators take up a row but are not recorded, so the highlight passes
      // over them.
      choiceLines.push_back(j);
      // The hot key stands outside the frame, in the first column of the shadow.
      screen.PutTextAt(ItemAt(hotKeys, j), row, box.right + 1, kShadowAttr);
    }
  }
  return choiceLines;
}

void ShowHelpLine(TextScreen& screen, const std::string& help) {
  // With no help for a line the bottom row is left alone, and an earlier help text stays there.
  if (help.empty()) return;
  screen.FillRect(kScreenRows, 1, kScreenRows, kScreenCols, kHelpLineAttr, ' ');
  std::string shown = help.substr(0, kScreenCols);
  screen.PutTextAt(shown, kScreenRows, 1 + (kScreenCols - Length(shown)) / 2, kHelpLineAttr);
}

// A choice menu waiting for its choice; choices are numbered from 1.
struct ChoiceRun {
  // The references are to ChoiceMenu's parameters and locals, so a run must not outlive that call.
  Ui& ui;
  const ChoiceBox& box;
  const std::vector<int>& choiceLines;
  const std::vector<std::string>& hotKeys;
  int lastHotKey;
  int boxAttr, highlightAttr;
  // A choice number from 1 to Choices(), not a line in the texts.
  int current;
  bool chosen = false;
  bool altX = false;

  int Choices() const { return static_cast<int>(choiceLines.size()); }
  int LineOf(int choice) const { return choiceLines[static_cast<std::size_t>(choice) - 1]; }
  int CurrentLine() const { return LineOf(current); }
  int RowOf(int choice) const { return box.top + LineOf(choice); }

  void Paint(int attr) {
    ui.screen.PaintRect(RowOf(current), box.left + 1, RowOf(current), box.right - 1, attr);
  }
  // The old row must lose its highlight before `current` changes, since Paint works on the current
  // row.
  void MoveTo(int choice) {
    Paint(boxAttr);
    current = choice;
    Paint(highlightAttr);
  }
};

void ChooseCurrent(ChoiceRun& run) { run.chosen = true; }

// Alt-X takes the last choice, which the caller learns from chosenLine -1.
void ChooseLast(ChoiceRun& run) {
  run.MoveTo(run.Choices());
  run.altX = run.chosen = true;
}

void PreviousChoice(ChoiceRun& run) {
  run.MoveTo(run.current == 1 ? run.Choices() : run.current - 1);
}

void NextChoice(ChoiceRun& run) { run.MoveTo(run.current == run.Choices() ? 1 : run.current + 1); }

void FirstChoice(ChoiceRun& run) { run.MoveTo(1); }

void LastChoice(ChoiceRun& run) { run.MoveTo(run.Choices()); }

using ChoiceKey = BoundKey<void (*)(ChoiceRun&)>;

// Esc has no binding and is no hot key, so it does not close the menu.
constexpr std::array kChoiceKeys{
    ChoiceKey{13, ChooseCurrent},         ChoiceKey{-scan::AltX, ChooseLast},
    ChoiceKey{-scan::Up, PreviousChoice}, ChoiceKey{-scan::Down, NextChoice},
    ChoiceKey{-scan::Home, FirstChoice},  ChoiceKey{-scan::PgUp, FirstChoice},
    ChoiceKey{-scan::End, LastChoice},    ChoiceKey{-scan::PgDn, LastChoice},
};

bool IsHotKeyCharacter(int key) { return (key >= 'A' && key <= 'z') || (key >= '0' && key <= '9'); }

// Takes the first choice whose hot key is `key` (either case).
void TakeHotKey(ChoiceRun& run, int key) {
  const std::string typed = UpperCase(std::string(1, static_cast<char>(key)));
  for (int k = 1; k <= run.Choices(); ++k) {
    const int line = run.LineOf(k);
    // Choices come in rising line order, so none after this one can have a hot key.
    if (line > run.lastHotKey) return;
    const std::string hot = UpperCase(ItemAt(run.hotKeys, line));
    // The whole hot key text is compared, not just its first character.
    if (!hot.empty() && hot == typed) {
      run.MoveTo(k);
      run.chosen = true;
      return;
    }
  }
}

// A click inside the box on a choice's row takes that choice.
void TakeClick(ChoiceRun& run, int row, int col) {
  // The frame's own columns do not count as inside.
  if (col <= run.box.left || col >= run.box.right) return;
  for (int k = 1; k <= run.Choices(); ++k) {
    if (run.RowOf(k) == row) {
      run.MoveTo(k);
      run.chosen = true;
    }
  }
}

// A click goes first, then the bound keys, and only then the hot keys. KeyCode makes extended keys
// negative, so they cannot be mistaken for characters.
void TakeChoiceInput(ChoiceRun& run, const DialogInput& input) {
  if (input.clicked) return TakeClick(run, input.row, input.col);
  const int key = KeyCode(input.key);
  if (const ChoiceKey* binding = FindBoundKey(kChoiceKeys, key)) return binding->action(run);
  if (input.key.size() == 1 && IsHotKeyCharacter(key)) TakeHotKey(run, key);
}

}  // namespace

// chosenIndex is the starting choice on entry and the chosen one on return; chosenLine is that
// choice's line in the texts, or -1 after Alt-X.
void ChoiceMenu(Ui& ui, const std::vector<std::string>& texts,
                const std::vector<std::string>& helpLines, const std::vector<std::string>& hotKeys,
                int& chosenIndex, int& chosenLine, int topRow, int boxAttr, int highlightAttr) {
  const int count = EntryCount(texts);
  const ChoiceBox box = PlaceChoiceBox(texts, count, topRow);
  const std::vector<int> choiceLines =
      DrawChoiceBox(ui.screen, texts, hotKeys, count, box, boxAttr);
  // With nothing to choose it returns at once with zeros, before the mouse is switched, though the
  // box has been drawn.
  if (choiceLines.empty()) {
    chosenIndex = 0;
    chosenLine = 0;
    return;
  }
  // The starting choice is clamped, so 0 begins at the first choice and a number too large at the
  // last.
  ChoiceRun run{ui,
                box,
                choiceLines,
                hotKeys,
                LastHotKeyLine(hotKeys, count),
                boxAttr,
                highlightAttr,
                std::clamp(chosenIndex, 1, static_cast<int>(choiceLines.size()))};
  run.Paint(highlightAttr);
  MouseControl(ui, 1);
  while (!run.chosen) {
    // Help goes by line, not by choice number, so helpLines needs a place for separators too.
    ShowHelpLine(ui.screen, ItemAt(helpLines, run.CurrentLine()));
    TakeChoiceInput(run, WaitKeyOrClick(ui));
  }
  chosenIndex = run.current;
  chosenLine = run.altX ? -1 : run.CurrentLine();
  MouseControl(ui, 0);
}

}  // namespace klvd
