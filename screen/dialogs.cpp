/*
 * Draws framed windows on the text screen, waits for a key or a left click and puts the covered
 * cells back. The modal dialogs share one path: remember the cursor, work out the window from the
 * text, save the screen, draw, wait, restore, and settle the cursor and pointer last. Saving must
 * come before drawing, since the saved cells are the sole record of what the window hides.
 * ShowLines only draws, so its panel stays. Results return through reference parameters, some of
 * which, such as the width, are also inputs that the dialog adjusts.
 */
#include "screen/dialogs.h"

#include <algorithm>

#include "base/numbers.h"
#include "platform/key_codes.h"
#include "screen/edit_field.h"
#include "screen/keys.h"
#include "screen/mouse.h"
#include "screen/ui.h"

namespace klvd {

namespace {

const std::string kPressAnyKey = "Press any key to continue . . .";

// Lines of 74 characters or more never widen a window.
constexpr int kWidestLine = 73;

// The empty string is static because a reference to it is returned and has to outlive the call.
// Thanks to the range test, callers may loop to `count` without comparing it with the size of the
// list.
const std::string& LineAt(const std::vector<std::string>& lines, int i) {
  static const std::string kEmpty;
  return i >= 0 && i < static_cast<int>(lines.size()) ? lines[i] : kEmpty;
}

int Length(const std::string& text) { return static_cast<int>(text.size()); }

// `text` cut to `width` characters, so a long line cannot overwrite the frame.
std::string Fit(const std::string& text, int width) {
  return text.substr(0, static_cast<std::size_t>(std::max(width, 0)));
}

// `text` written centred in a field of `width` columns starting at `col`.
void PutCentred(TextScreen& screen, const std::string& text, int row, int col,
                int width, int attr) {
  std::string shown = Fit(text, width);
  // An odd spare column goes to the right: 7 characters in a width of 10 start 1 column in and
  // leave 2 behind.
  screen.PutTextAt(shown, row, col + (width - Length(shown)) / 2, attr);
}

// The larger of `width` and the longest of lines 1..count that may widen a
// window.
int WindowWidth(const std::vector<std::string>& lines, int count, int width) {
  for (int i = 1; i <= count; ++i) {
    int n = Length(LineAt(lines, i));
    // A line over the limit is passed over here and cut by Fit when drawn. At the limit of 73 a
    // centred frame spans columns 2 to 78.
    if (n <= kWidestLine) width = std::max(width, n);
  }
  return width;
}

// A divider across a window of `width` text columns: join, single lines,
// join.
std::string Divider(int width) {
  // The two extra dashes cover the blank column on each side of the text, so with the joins the
  // divider has width + 4 characters, the same as the frame.
  return std::string(1, static_cast<char>(199)) +
         std::string(static_cast<std::size_t>(width + 2), static_cast<char>(196)) +
         std::string(1, static_cast<char>(182));
}

struct CursorPlace {
  int row;
  int col;
};

// Only the position is kept; whether the cursor ends up visible is decided by the exit mode. Call
// it before the dialog moves the cursor.
CursorPlace RememberCursor(const Ui& ui) {
  return {ui.screen.CursorRow(), ui.screen.CursorCol()};
}

void ApplyExitMode(Ui& ui, int exitMode, CursorPlace cursor) {
  if (exitMode < 0 || exitMode > 3) return;
  // Bit 0 of the mode stands for the pointer and bit 1 for the cursor, so mode 2 hides the pointer
  // and shows the cursor.
  MouseControl(ui, (exitMode & 1) != 0 ? 1 : 0);
  ui.screen.Locate(cursor.row, cursor.col, exitMode >= 2);
}

// Lines of at most `width` characters: leading blanks skipped, a break at the
// last blank within width + 1 characters (the blank dropped) or else after
// `width` characters; at most 20 lines.
std::vector<std::string> WrapMessage(const std::string& text, int width) {
  // Text left over after 20 lines is dropped. In MessageBox 20 lines give top row 2 and bottom row
  // 24.
  constexpr std::size_t kMaxLines = 20;
  const std::size_t w = static_cast<std::size_t>(std::max(width, 1));
  std::vector<std::string> lines;
  std::string rest = text;
  while (lines.size() < kMaxLines) {
    // When only blanks remain, find_first_not_of returns npos, which min turns into the full size,
    // so the rest becomes empty. A text of blanks alone still yields one empty line.
    rest.erase(0, std::min(rest.find_first_not_of(' '), rest.size()));
    // Trailing blanks after a break leave nothing worth a line of its own.
    if (rest.empty() && !lines.empty()) break;
    if (rest.size() <= w) {
      lines.push_back(rest);
      break;
    }
    // The search starts at index w, one past the width, so a word that fills the line exactly
    // still fits: "abcd ef" at width 4 finds the blank at 4 and gives "abcd" and "ef". With
    // leading blanks gone the blank is never at 0, so each pass shortens the rest.
    std::size_t blank = rest.rfind(' ', w);
    if (blank == std::string::npos) {
      lines.push_back(rest.substr(0, w));
      rest.erase(0, w);
    } else {
      lines.push_back(rest.substr(0, blank));
      rest.erase(0, blank + 1);
    }
  }
  return lines;
}

}  // namespace

// Polls the keyboard first, then the left button, and blocks only when both are idle. A wake-up
// that brings neither a key nor a press simply goes round again.
DialogInput WaitKeyOrClick(Ui& ui) {
  for (;;) {
    std::string key = InKey(ui);
    if (!key.empty()) return {key, false, 0, 0};
    MouseClick click = MouseClicks(ui, 1);
    // Mouse positions count 8 units to a cell and cells count from 1, so y = 80 is row 11.
    if (click.count > 0) return {"", true, click.y / 8 + 1, click.x / 8 + 1};
    WaitForInput(ui, kForever);
  }
}

// Returns the key as the string poll gave it. The key is cleared first, so an empty text and a
// click both come back as an empty string; with an empty text the exit mode is not applied either.
void MessageBox(Ui& ui, const std::string& text, std::string& key,
                int width, int normalAttr, int boxAttr, int exitMode) {
  key.clear();
  if (text.empty()) return;
  TextScreen& screen = ui.screen;
  MouseControl(ui, 0);
  CursorPlace cursor = RememberCursor(ui);

  std::vector<std::string> lines = WrapMessage(text, width);
  int n = static_cast<int>(lines.size());
  // The frame adds a top row, a prompt row and a bottom row to the n lines: 4 lines give top 10,
  // text on rows 11 to 14, the prompt on 15 and the frame's end on 16.
  int top = 12 - static_cast<int>(RoundHalfEven(n / 2.0));
  int left = 40 - (width + 4) / 2;
  SaveBuffer saved = screen.SaveAll();
  screen.DrawWindow(top, left, top + n + 2, left + width + 3, normalAttr, boxAttr);
  for (int i = 1; i <= n; ++i) screen.PutTextAt(lines[i - 1], top + i, left + 2, boxAttr);
  // The prompt has 31 characters, so it is shown only from width 33 up, where one blank column is
  // left on each side. The cursor then rests on its last dot; in a narrower box the prompt row
  // stays blank.
  if (width > 32) {
    int col = left + 1 + static_cast<int>(RoundHalfEven((width - 29) / 2.0));
    screen.PutTextAt(kPressAnyKey, top + n + 1, col, boxAttr);
    screen.Locate(top + n + 1, col + Length(kPressAnyKey) - 1);
  }

  DialogInput input = WaitKeyOrClick(ui);
  key = input.key;
  screen.RestoreAll(saved);
  ApplyExitMode(ui, exitMode, cursor);
}

void AskYesNo(Ui& ui, const std::string& question,
              std::string& answer, int normalAttr, int boxAttr, int exitMode) {
  // The cut at 66 leaves room for the 8 characters of the default hint: 74 in all, a frame of 78
  // columns starting at column 1.
  std::string text = question.substr(0, 66);
  if (text.empty() || (answer != "Y" && answer != "N")) {
    Beep(ui);
    return;
  }
  TextScreen& screen = ui.screen;
  CursorPlace cursor = RememberCursor(ui);
  text += answer == "Y" ? " (Y/n) Y" : " (y/N) N";
  // L is the text length, f the frame width and h the width of the YES field; NO gets L + 1 - h. A
  // 20-character question gives L = 28, f = 32, left = 24 and h = 14: YES on columns 25 to 38, the
  // bar on 39, NO on 40 to 54. The click tests below rely on the same sums.
  const int L = Length(text);
  const int f = L + 4;
  const int left = 40 - f / 2;
  const int h = (L + 1) / 2;

  // The window takes rows 11 to 15; row 16 is saved as well for the shadow.
  SaveBuffer saved = screen.SaveRect(11, 1, 16, kScreenCols);
  screen.DrawWindow(11, left, 15, left + L + 3, normalAttr, boxAttr);
  screen.FillRect(12, left + 1, 12, left + f - 2, boxAttr, ' ');
  screen.PutTextAt(text, 12, left + 2, boxAttr);
  const char dbl = static_cast<char>(205);
  std::string divider = std::string(1, static_cast<char>(204)) +
                        std::string(static_cast<std::size_t>(h), dbl) +
                        static_cast<char>(203) +
                        std::string(static_cast<std::size_t>(L + 1 - h), dbl) +
                        static_cast<char>(185);
  screen.PutTextAt(divider, 13, left, boxAttr);
  auto centred = [](const std::string& word, int field) {
    int pad = std::max(field - Length(word), 0);
    return std::string(static_cast<std::size_t>(pad / 2), ' ') + word +
           std::string(static_cast<std::size_t>(pad - pad / 2), ' ');
  };
  screen.PutTextAt(centred("YES", h) + static_cast<char>(186) + centred("NO", L + 1 - h),
                   14, left + 1, boxAttr);
  screen.PutTextAt(std::string(1, static_cast<char>(202)), 15, left + h + 1, boxAttr);
  // This is the last character of the text, the letter of the default answer.
  screen.Locate(12, left + f - 3);
  MouseControl(ui, 1);

  for (;;) {
    DialogInput input = WaitKeyOrClick(ui);
    if (!input.clicked) {
      // A key always ends the question. Anything but Enter, Y or N counts as Esc, so a stray arrow
      // key cancels instead of waiting for a better answer.
      const std::string& k = input.key;
      if (k == "\r") {
        // Enter keeps the default.
      } else if (k == "y" || k == "Y") {
        answer = "Y";
      } else if (k == "n" || k == "N") {
        answer = "N";
      } else {
        answer = std::string(1, kEsc);
      }
      break;
    }
    // Only the row is compared here. A click on rows 11 to 15 that hits neither field, the bar on
    // column 39 of the example included, beeps and the wait goes on.
    if (input.row < 11 || input.row > 15) {
      answer = std::string(1, kEsc);
      break;
    }
    if (input.row == 14 && input.col >= left + 1 && input.col <= left + h) {
      answer = "Y";
      break;
    }
    if (input.row == 14 && input.col >= left + h + 2 && input.col <= left + f - 2) {
      answer = "N";
      break;
    }
    Beep(ui);
  }
  screen.RestoreRect(11, 1, 16, kScreenCols, saved);
  ApplyExitMode(ui, exitMode, cursor);
}

void TextBox(Ui& ui, const std::vector<std::string>& lines,
             std::string& key, int count, int& width, int normalAttr,
             int boxAttr, int exitMode) {
  TextScreen& screen = ui.screen;
  MouseControl(ui, 0);
  CursorPlace cursor = RememberCursor(ui);
  width = WindowWidth(lines, count, width);

  // Ten lines give top 7 and a frame down to row 19; from 22 lines on the window starts at row 1.
  int top = (count + 3) / 2 > 12 ? 1 : 13 - (count + 3) / 2;
  // Last row that counts as inside: the bottom of the frame, but no lower than row 23.
  int clickBottom = std::min(top + count + 3, 24) - 1;
  int left = 40 - (width + 4) / 2;
  int right = left + width + 3;
  SaveBuffer saved = screen.SaveAll();
  screen.DrawWindow(top, left, top + count + 2, right, normalAttr, boxAttr);
  PutCentred(screen, LineAt(lines, 1), top + 1, left + 2, width, boxAttr);
  for (int i = 2; i <= count - 1; ++i)
    screen.PutTextAt(Fit(LineAt(lines, i), width), top + i, left + 2, boxAttr);
  // The divider takes the row after line count - 1, which pushes the last line one row down to top
  // + count + 1.
  screen.PutTextAt(Divider(width), top + count, left, boxAttr);
  std::string last = Fit(LineAt(lines, count), width);
  screen.PutTextAt(last, top + count + 1, left + 2, boxAttr);
  screen.Locate(top + count + 1, left + 2 + Length(last));
  MouseControl(ui, 1);

  DialogInput input = WaitKeyOrClick(ui);
  if (!input.clicked) {
    key = input.key;
  } else if (input.row < top || input.row > clickBottom || input.col < left ||
             input.col > right) {
    key = std::string(1, kEsc);
  } else {
    // The character is read off the screen, so this must happen before RestoreAll. Any text in the
    // window counts, not just a list of options: a click on the y of "key" answers "Y".
    int ch = screen.CharAt(input.row, input.col);
    if (ch >= '1' && ch <= '9') {
      key = std::string(1, static_cast<char>(ch));
    } else if (ch == 'Y' || ch == 'y') {
      key = "Y";
    } else if (ch == 'N' || ch == 'n') {
      key = "N";
    } else {
      key = std::string(1, kEnter);
    }
  }
  screen.RestoreAll(saved);
  ApplyExitMode(ui, exitMode, cursor);
}

void ChooseFromList(Ui& ui, const std::vector<std::string>& lines,
                    int& selection, int& exitKey, int count, int& width,
                    int normalAttr, int boxAttr, int exitMode) {
  TextScreen& screen = ui.screen;
  MouseControl(ui, 0);
  CursorPlace cursor = RememberCursor(ui);
  width = WindowWidth(lines, count, width);

  int top = (count + 3) / 2 > 11 ? 1 : 12 - (count + 3) / 2;
  int left = 40 - (width + 4) / 2;
  // Last text column, not the frame, which lies 2 further right: width 20 gives left 28, text on
  // 30 to 49 and the frame's edge on 51.
  int right = left + width + 1;
  SaveBuffer saved = screen.SaveAll();
  screen.DrawWindow(top, left, top + count + 2, right + 2, normalAttr, boxAttr);
  PutCentred(screen, LineAt(lines, 1), top + 1, left + 2, width, boxAttr);
  screen.PutTextAt(Divider(width), top + 2, left, boxAttr);
  for (int k = 2; k <= count; ++k)
    PutCentred(screen, LineAt(lines, k), top + k + 1, left + 2, width, boxAttr);
  screen.ShowCursor(false);

  // At least one choice is assumed so that the clamp has valid bounds even for a list with only a
  // title. A selection outside the range starts on the nearest choice.
  const int choices = std::max(count - 1, 1);
  int current = std::clamp(selection, 1, choices);
  // Choice k is line k + 1, on row top + k + 2.
  auto paintBar = [&](int choice, int attr) {
    screen.PaintRect(top + choice + 2, left + 2, top + choice + 2, right, attr);
  };
  paintBar(current, normalAttr);
  MouseControl(ui, 1);

  for (;;) {
    // Zero means no key is waiting; extended keys arrive as negative scan codes. Keys other than
    // Enter, Esc, Up and Down are ignored.
    int key = ReadKey(ui);
    if (key == 0) {
      WaitForInput(ui, kForever);
      continue;
    }
    if (key == kEnter) {
      selection = current;
      exitKey = 13;
      break;
    }
    if (key == kEsc) {
      exitKey = 27;
      break;
    }
    if (key == -scan::Up || key == -scan::Down) {
      // The old bar is painted back in the window's colour before `current` changes, since its row
      // is worked out from `current`. The bar wraps at both ends.
      paintBar(current, boxAttr);
      if (key == -scan::Up)
        current = current == 1 ? choices : current - 1;
      else
        current = current == choices ? 1 : current + 1;
      paintBar(current, normalAttr);
    }
  }
  screen.RestoreAll(saved);
  ApplyExitMode(ui, exitMode, cursor);
}

void ShowLines(Ui& ui, const std::vector<std::string>& lines,
               int count, int& width, int& top, int normalAttr, int boxAttr) {
  TextScreen& screen = ui.screen;
  width = WindowWidth(lines, count, width);
  // A panel asked for at row 20 with 10 lines would pass row 24 and moves to row 6. Both the new
  // top and the grown width go back to the caller.
  if (top + count > 24) top = std::max(12 - (count + 2) / 2, 1);
  int left = 40 - (width + 4) / 2;
  screen.DrawWindow(top, left, top + count + 1, left + width + 3, normalAttr, boxAttr);
  for (int i = 1; i <= count; ++i) {
    const std::string& line = LineAt(lines, i);
    if (!line.empty() && line[0] == '*')
      PutCentred(screen, line.substr(1), top + i, left + 2, width, boxAttr);
    else
      screen.PutTextAt(Fit(line, width), top + i, left + 2, boxAttr);
  }
}

void InputBox(Ui& ui, const std::string& prompt, std::string& value,
              int& exitCode, int maxLength, int normalAttr, int boxAttr) {
  TextScreen& screen = ui.screen;
  CursorPlace cursor = RememberCursor(ui);
  // The window fits the longer of prompt and field, while the field is centred on column 40 by
  // itself: a prompt of 20 and a field of 12 give a frame on columns 28 to 51 and a field from 34.
  int w = std::max(maxLength, Length(prompt)) + 4;
  int left = 40 - w / 2;
  SaveBuffer saved = screen.SaveRect(8, 1, 15, kScreenCols);
  screen.DrawWindow(9, left, 13, left + w - 1, normalAttr, boxAttr);
  screen.PutTextAt(prompt, 10, left + 2, boxAttr);
  screen.PutTextAt(Divider(w - 4), 11, left, boxAttr);
  // EditField needs somewhere to put a click's position; it is dropped here, and the caller sees
  // only the exit code.
  int clickRow = 0;
  int clickColumn = 0;
  EditField(ui, value, exitCode, 12, 40 - maxLength / 2, maxLength, clickRow,
            clickColumn, false, normalAttr);
  screen.RestoreRect(8, 1, 15, kScreenCols, saved);
  screen.Locate(cursor.row, cursor.col, true);
}

void ScrollList(Ui& ui, const std::vector<std::string>& lines,
                int count, int height, int top, int left, int width,
                int normalAttr, int boxAttr) {
  TextScreen& screen = ui.screen;
  // There is no exit mode here, so the whole cursor state and the pointer's visibility are kept
  // and put back at the end.
  const CursorState cursor = screen.Cursor();
  const bool pointerWasShown = ui.mouseState.MouseVisible;
  SaveBuffer saved = screen.SaveAll();

  // Top is limited first so that top + 2 cannot exceed the upper bound of the next clamp, whose
  // result would otherwise be undefined. At least one text row remains.
  top = std::clamp(top, 1, kScreenRows - 3);
  // The shadow takes the row below the frame.
  int bottom = std::clamp(top + height - 1, top + 2, kScreenRows - 1);
  int right = left + width + 3;
  screen.DrawWindow(top, left, bottom, right, normalAttr, boxAttr);
  screen.ShowCursor(false);
  const int rows = bottom - top - 1;
  const int textRight = std::min(right, kScreenCols - 2) - 1;

  // Zero means no line is current; row indexes start at 1, so an empty list gets no bar.
  int current = count > 0 ? 1 : 0;
  int first = 1;
  auto draw = [&] {
    if (current < first) first = current;
    if (current >= first + rows) first = current - rows + 1;
    first = std::max(first, 1);
    for (int r = 0; r < rows; ++r) {
      int row = top + 1 + r;
      int index = first + r;
      screen.FillRect(row, left + 1, row, textRight, normalAttr, ' ');
      if (index <= count) screen.PutTextAt(Fit(LineAt(lines, index), width), row, left + 2, -1);
      if (index == current) screen.PaintRect(row, left + 1, row, textRight, boxAttr);
    }
  };
  draw();
  MouseControl(ui, 1);

  for (;;) {
    DialogInput input = WaitKeyOrClick(ui);
    if (input.clicked || input.key.size() == 1) break;
    // In an empty list the moves would set `current` to 1 and highlight a line that does not
    // exist.
    if (count == 0) continue;
    // Keys that are not single characters carry their scan code in the second one. An unbound code
    // skips the redraw through `continue`.
    switch (static_cast<unsigned char>(input.key[1])) {
      case scan::Up: current = std::max(current - 1, 1); break;
      case scan::Down: current = std::min(current + 1, count); break;
      case scan::PgUp: current = std::max(current - rows, 1); break;
      case scan::PgDn: current = std::min(current + rows, count); break;
      case scan::Home: current = 1; break;
      case scan::End: current = count; break;
      default: continue;
    }
    draw();
  }
  screen.RestoreAll(saved);
  screen.Cursor() = cursor;
  MouseControl(ui, pointerWasShown ? 1 : 0);
}

void ShowMessage(Ui& ui, const std::string& text, int width) {
  // The key is needed for the call but not passed on. Exit mode 2 leaves the pointer hidden and
  // the cursor on.
  std::string key;
  MessageBox(ui, text, key, width, ui.colors.NormalAttr, ui.colors.ReverseAttr, 2);
}

}  // namespace klvd
