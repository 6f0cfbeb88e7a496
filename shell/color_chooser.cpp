#include "shell/color_chooser.h"

#include <algorithm>
#include <string>

#include "screen/keys.h"
#include "screen/mouse.h"
#include "screen/text_screen.h"
#include "shell/program.h"

namespace klvd {

namespace {

constexpr int kForegrounds = 16;
constexpr int kBackgrounds = 8;

std::string TwoDigits(int value) {
  std::string text = std::to_string(value);
  return text.size() < 2 ? " " + text : text;
}

void DrawCell(TextScreen& screen, int top, int left, int fg, int bg, bool current) {
  ChooserCell cell = ChooserCellOf(top, left, fg, bg);
  int attr = bg * 16 + fg;
  if (current) {
    screen.PutTextAt("\xDA\xBF", cell.row, cell.col, attr);
    screen.PutTextAt("\xC0\xD9", cell.row + 1, cell.col, attr);
  } else {
    screen.PutTextAt("Ab", cell.row, cell.col, attr);
    screen.PutTextAt("  ", cell.row + 1, cell.col, attr);
  }
}

void DrawLabel(TextScreen& screen, int top, int left, int fg, int bg, int frameAttr) {
  screen.PutTextAt(" FOREGROUND " + TwoDigits(fg) + "  BACKGROUND " + TwoDigits(bg) + " ",
                   top + kChooserRows - 1, left + 3, frameAttr);
}

}  // namespace

ChooserCell ChooserCellOf(int top, int left, int fg, int bg) {
  return {top + 1 + 2 * bg, left + 1 + 2 * fg};
}

void ChooseColor(Program& program, int& attribute, int frameAttr, int& exitCode) {
  TextScreen& screen = program.screen;
  const int top = screen.CursorRow();
  const int left = screen.CursorCol();
  const int bottom = top + kChooserRows - 1;
  const int right = left + kChooserCols - 1;
  SaveBuffer saved = screen.SaveRect(top, left, bottom, right);
  const bool cursorVisible = screen.Cursor().visible;
  screen.ShowCursor(false);

  int fg = (attribute & 0x7F) % 16;
  int bg = (attribute & 0x7F) / 16;
  screen.FillRect(top, left, bottom, right, frameAttr, ' ');
  screen.DrawBox(top, left, bottom, right, kSingleBox, frameAttr);
  for (int b = 0; b < kBackgrounds; ++b)
    for (int f = 0; f < kForegrounds; ++f) DrawCell(screen, top, left, f, b, f == fg && b == bg);
  DrawLabel(screen, top, left, fg, bg, frameAttr);
  // Keeps the pointer as the caller set it; forgets clicks made before.
  MouseControl(program, program.mouseState.MouseVisible ? 1 : 0);

  auto moveTo = [&](int newFg, int newBg) {
    DrawCell(screen, top, left, fg, bg, false);
    fg = newFg;
    bg = newBg;
    DrawCell(screen, top, left, fg, bg, true);
    DrawLabel(screen, top, left, fg, bg, frameAttr);
  };

  bool accepted = false;
  for (;;) {
    MouseClick click = MouseClicks(program, 1);
    if (click.count > 0) {
      int row = click.y / 8 + 1, col = click.x / 8 + 1;
      int f = (col - left - 1) / 2, b = (row - top - 1) / 2;
      if (col > left && row > top && f >= 0 && f < kForegrounds && b >= 0 && b < kBackgrounds) {
        moveTo(f, b);
        accepted = true;
        break;
      }
    }
    int key = ReadKey(program);
    if (key == 0) {
      WaitForInput(program, kForever);
      continue;
    }
    if (key == 13) {
      accepted = true;
      break;
    }
    if (key == 27) break;
    switch (-key) {
      case scan::Left:
        moveTo((fg + kForegrounds - 1) % kForegrounds, bg);
        break;
      case scan::Right:
        moveTo((fg + 1) % kForegrounds, bg);
        break;
      case scan::Up:
        moveTo(fg, (bg + kBackgrounds - 1) % kBackgrounds);
        break;
      case scan::Down:
        moveTo(fg, (bg + 1) % kBackgrounds);
        break;
      case scan::Home:
        moveTo(0, bg);
        break;
      case scan::End:
        moveTo(kForegrounds - 1, bg);
        break;
      case scan::PgUp:
        moveTo(fg, 0);
        break;
      case scan::PgDn:
        moveTo(fg, kBackgrounds - 1);
        break;
      default:
        break;
    }
  }

  screen.RestoreRect(top, left, bottom, right, saved);
  screen.ShowCursor(cursorVisible);
  if (accepted) {
    attribute = bg * 16 + fg;
    exitCode = 0;
  } else {
    exitCode = 2;
  }
}

}  // namespace klvd
