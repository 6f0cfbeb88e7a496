#include "screen/menus.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "screen/dialogs.h"
#include "screen/keys.h"
#include "screen/mouse.h"
#include "screen/ui.h"

namespace klvd {

namespace {

constexpr int kShadowAttr = 7;
constexpr int kHelpLineAttr = 112;
constexpr char kSingleLine = static_cast<char>(196);
constexpr char kDoubleLine = static_cast<char>(205);

template <typename T>
const T& ItemAt(const std::vector<T>& list, int i) {
  static const T kEmpty{};
  return i >= 0 && i < static_cast<int>(list.size()) ? list[i] : kEmpty;
}

int Length(const std::string& text) { return static_cast<int>(text.size()); }

std::string Repeat(char ch, int n) { return std::string(static_cast<std::size_t>(std::max(n, 0)), ch); }

}  // namespace

void PullDownMenu(Ui& ui, const std::vector<std::string>& titles,
                  const std::vector<std::vector<MenuItem>>& items,
                  std::vector<MenuLayout>& layout, int menuCount,
                  int& currentMenu, int& currentEntry, std::string& resultCode) {
  TextScreen& screen = ui.screen;
  const int normal = ui.colors.NormalAttr;
  const int reverse = ui.colors.ReverseAttr;
  resultCode.clear();
  if (menuCount < 1) return;
  if (static_cast<int>(layout.size()) <= menuCount) layout.resize(static_cast<std::size_t>(menuCount) + 1);

  layout[1].column = 4;
  for (int m = 2; m <= menuCount; ++m)
    layout[m].column = layout[m - 1].column + layout[m - 1].titleLength + 2;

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
    e = std::clamp(e, 1, std::max(c, 1));
    const SaveBuffer underMenu = screen.SaveRect(2, 1, c + 4, kScreenCols);
    screen.PaintRect(1, col - 1, 1, col + menu.titleLength, normal);
    screen.DrawBox(2, col - 2, c + 3, col + w + 1, kSingleBox, reverse);
    screen.PaintRect(2, col - 2, c + 3, col + w + 1, reverse);
    screen.PaintRect(3, col + w + 2, c + 4, col + w + 3, kShadowAttr);
    screen.PaintRect(c + 4, col, c + 4, col + w + 3, kShadowAttr);
    const std::vector<MenuItem>& entries = ItemAt(items, m);
    for (int i = 1; i <= c; ++i)
      screen.PutTextAt(" " + ItemAt(entries, i).text + " ", i + 2, col - 1, -1);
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
        e = 1;
        if (key == ExtendedKey(scan::Right))
          m = m == menuCount ? 1 : m + 1;
        else
          m = m == 1 ? menuCount : m - 1;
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

MenuSet MainMenuSet(const Ui& ui) {
  const std::string& drive = ui.branding.DriveShort;
  auto separator = [](int width) { return Repeat(kSingleLine, width); };

  std::string helpEntry =
      drive + " HELP" + Repeat(' ', 11 - Length(drive)) + "<F1>";

  struct Menu {
    const char* title;
    int titleLength;
    int width;
    std::vector<MenuItem> entries;
  };
  // A separator's text is filled in from the menu's width below.
  std::vector<Menu> menus = {
      {"VARIABLES", 9, 20,
       {{"EDIT                ", "10"}, {"NEW     (Clr Editor)", "11"},
        {"OPEN    (From Disk) ", "12"}, {"RECEIVE (From HX)   ", "13"},
        {"SAVE    (To Disk)   ", "14"}, {"", "15"}, {"PRINT               ", "16"},
        {"DOS SHELL           ", "17"}, {"", "18"}, {"EXIT                ", "19"}}},
      {"CAPTURE", 7, 16,
       {{"EDIT            ", "20"}, {"START           ", "21"},
        {"STOP            ", "22"}, {"OPEN (From Disk)", "23"},
        {"SAVE (To Disk)  ", "24"}, {"", "25"}, {"PRINT           ", "26"},
        {"DOS SHELL       ", "27"}, {"", "28"}, {"EXIT            ", "29"}}},
      {"SCOPE", 5, 22,
       {{"PLOT     (To Screen)  ", "30"}, {"OPEN     (From Disk)  ", "31"},
        {"RECEIVE  (From HX)    ", "32"}, {"VIEW DATA             ", "33"},
        {"SAVE     (To Disk)    ", "34"}, {"EXPORT   (Spreadsheet)", "35"},
        {"", "36"}, {"PRINT                 ", "37"},
        {"DOS SHELL             ", "38"}, {"", "39"},
        {"EXIT                  ", "300"}}},
      {"SETUP", 5, 22,
       {{"DRIVE OPMODE          ", "40"}, {"RESOLVER ZERO         ", "41"},
        {"DRIVE TUNE            ", "42"}, {"DRIVE TEST            ", "43"},
        {"DRIVE FEEDBACK        ", "44"},
        {Repeat(kSingleLine, 9) + " TL " + Repeat(kSingleLine, 9), "45"},
        {"VIEW TL               ", "46"}, {"OPEN TL    (From Disk)", "47"},
        {"RECEIVE TL (From HX)  ", "48"}, {"PRINT TL              ", "49"}}},
      {"OPTIONS", 7, 18,
       {{"SELECT AXIS       ", "50"}, {"COMMUNICATIONS    ", "51"},
        {"SCREEN COLORS     ", "52"}, {"SAVE CONFIGURATION", "53"}}},
      {"HELP", 4, std::max(20, Length(helpEntry)),
       {{helpEntry, "60"}, {"INTRO HELP          ", "61"},
        {"RECALL COMMANDS <F3>", "62"}, {"ERROR HISTORY       ", "63"}}},
  };

  MenuSet set;
  set.titles.push_back("");
  set.items.emplace_back();
  set.layout.emplace_back();
  for (Menu& menu : menus) {
    std::vector<MenuItem> entries{MenuItem{}};
    for (MenuItem& item : menu.entries) {
      if (item.text.empty()) item.text = separator(menu.width);
      entries.push_back(item);
    }
    set.titles.push_back(menu.title);
    set.layout.push_back(MenuLayout{static_cast<int>(menu.entries.size()),
                                    menu.titleLength, menu.width, 0});
    set.items.push_back(std::move(entries));
  }
  return set;
}

int MainMenu(Ui& ui, int currentMenu) {
  MenuSet set = MainMenuSet(ui);
  const int menuCount = static_cast<int>(set.titles.size()) - 1;
  if (currentMenu < 1 || currentMenu > menuCount) return 0;
  int entry = 1;
  std::string code;
  PullDownMenu(ui, set.titles, set.items, set.layout, menuCount, currentMenu,
               entry, code);
  int number = 0;
  std::from_chars(code.data(), code.data() + code.size(), number);
  return number;
}

void ChoiceMenu(Ui& ui, const std::vector<std::string>& texts,
                const std::vector<std::string>& helpLines,
                const std::vector<std::string>& hotKeys, int& chosenIndex,
                int& chosenLine, int topRow, int boxAttr, int highlightAttr) {
  constexpr int kMaxEntries = 23;
  TextScreen& screen = ui.screen;

  int count = 0;
  while (count < kMaxEntries && count + 1 < static_cast<int>(texts.size()) &&
         texts[static_cast<std::size_t>(count) + 1] != "*")
    ++count;
  int lastHotKey = 0;
  for (int j = 0; j <= count; ++j)
    if (!ItemAt(hotKeys, j).empty()) lastHotKey = j;

  int width = 0;
  for (int j = 0; j <= count; ++j) width = std::max(width, Length(ItemAt(texts, j)));
  width += 2;
  const int left = 40 - (width + 2) / 2;
  const int top = topRow != 0 ? topRow : std::max((24 - count) / 2, 1);
  const int right = width + left + 1;
  const int bottom = count + top + 1;

  screen.PaintRect(top + 1, left + 2, bottom + 1, right + 2, boxAttr == 7 ? 0 : 7);
  screen.DrawBox(top, left, bottom, right, kDoubleBox, boxAttr);
  screen.FillRect(top + 1, left + 1, bottom - 1, right - 1, boxAttr, ' ');

  std::vector<int> choiceLines;  // line number in `texts` of each choice
  for (int j = 0; j <= count; ++j) {
    const std::string& text = ItemAt(texts, j);
    const int row = top + j;
    if (!text.empty() && (text[0] == kDoubleLine || text[0] == kSingleLine)) {
      const bool dbl = text[0] == kDoubleLine;
      std::string rule = std::string(1, static_cast<char>(dbl ? 204 : 199)) +
                         Repeat(text[0], width) +
                         static_cast<char>(dbl ? 185 : 182);
      screen.PutTextAt(rule, row, left, boxAttr);
      if (text.size() > 1) {
        std::string caption = text.substr(1, static_cast<std::size_t>(width));
        screen.PutTextAt(caption, row, left + 1 + (width - Length(caption)) / 2, boxAttr);
      }
    } else if (!text.empty()) {
      screen.PutTextAt(text, row, 40 - Length(text) / 2, boxAttr);
      choiceLines.push_back(j);
      screen.PutTextAt(ItemAt(hotKeys, j), row, right + 1, kShadowAttr);
    }
  }
  const int choices = static_cast<int>(choiceLines.size());
  if (choices == 0) {
    chosenIndex = 0;
    chosenLine = 0;
    return;
  }

  int current = std::clamp(chosenIndex, 1, choices);
  auto rowOf = [&](int choice) { return top + choiceLines[static_cast<std::size_t>(choice) - 1]; };
  auto paint = [&](int attr) { screen.PaintRect(rowOf(current), left + 1, rowOf(current), right - 1, attr); };
  paint(highlightAttr);
  MouseControl(ui, 1);

  auto moveTo = [&](int choice) {
    paint(boxAttr);
    current = choice;
    paint(highlightAttr);
  };
  bool altX = false;
  for (bool chosen = false; !chosen;) {
    const std::string& help = ItemAt(helpLines, choiceLines[static_cast<std::size_t>(current) - 1]);
    if (!help.empty()) {
      screen.FillRect(kScreenRows, 1, kScreenRows, kScreenCols, kHelpLineAttr, ' ');
      std::string shown = help.substr(0, kScreenCols);
      screen.PutTextAt(shown, kScreenRows, 1 + (kScreenCols - Length(shown)) / 2, kHelpLineAttr);
    }

    DialogInput input = WaitKeyOrClick(ui);
    if (input.clicked) {
      if (input.col > left && input.col < right) {
        for (int k = 1; k <= choices; ++k)
          if (rowOf(k) == input.row) {
            moveTo(k);
            chosen = true;
          }
      }
      continue;
    }
    const std::string& key = input.key;
    if (key == "\r") {
      chosen = true;
    } else if (key == ExtendedKey(scan::AltX)) {
      moveTo(choices);
      altX = chosen = true;
    } else if (key == ExtendedKey(scan::Up)) {
      moveTo(current == 1 ? choices : current - 1);
    } else if (key == ExtendedKey(scan::Down)) {
      moveTo(current == choices ? 1 : current + 1);
    } else if (key == ExtendedKey(scan::Home) || key == ExtendedKey(scan::PgUp)) {
      moveTo(1);
    } else if (key == ExtendedKey(scan::End) || key == ExtendedKey(scan::PgDn)) {
      moveTo(choices);
    } else if (key.size() == 1 && ((key[0] >= 'A' && key[0] <= 'z') || (key[0] >= '0' && key[0] <= '9'))) {
      const std::string typed(1, static_cast<char>(std::toupper(static_cast<unsigned char>(key[0]))));
      for (int k = 1; k <= choices && !chosen; ++k) {
        const int line = choiceLines[static_cast<std::size_t>(k) - 1];
        if (line > lastHotKey) break;
        std::string hot = ItemAt(hotKeys, line);
        for (char& ch : hot) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        if (!hot.empty() && hot == typed) {
          moveTo(k);
          chosen = true;
        }
      }
    }
  }
  chosenIndex = current;
  chosenLine = altX ? -1 : choiceLines[static_cast<std::size_t>(current) - 1];
  MouseControl(ui, 0);
}

}  // namespace klvd
