/*
 * Draws one window, then alternates between polling for clicks and reading a key, rewriting the
 * matching line in place. The loop blocks only when no key came back, so queued keys are shown one
 * after another, and a click that ends the wait is picked up at the top of the next pass.
 */
#include "shell/key_screen.h"

#include <string>

#include "screen/keys.h"
#include "screen/mouse.h"
#include "shell/program.h"

namespace klvd {

namespace {

constexpr int kTop = 9, kLeft = 16, kBottom = 16, kRight = 61;

void ShowLine(Program& program, int row, const std::string& text) {
  const int width = kRight - kLeft - 1;
  std::string field = text.substr(0, width);
  // Centring and padding to the full 44 cells lets a short text wipe out a longer one: "Key:" gets
  // (44 - 4) / 2 = 20 blanks before it.
  field.insert(0, (width - field.size()) / 2, ' ');
  field.resize(width, ' ');
  program.screen.PutTextAt(field, row, kLeft + 1, program.colors.ReverseAttr);
}

void DrawKeyScreen(Program& program) {
  TextScreen& screen = program.screen;
  const ColorSet& colors = program.colors;
  screen.Clear();
  screen.FillRect(1, 1, 1, kScreenCols, colors.ReverseAttr, ' ');
  screen.PutTextAt(program.branding.ProductTitle + " " + program.branding.VersionText, 1, 2,
                   colors.ReverseAttr);
  screen.DrawWindow(kTop, kLeft, kBottom, kRight, colors.NormalAttr, colors.ReverseAttr);
  ShowLine(program, kTop + 2, "Press keys to see their codes - Alt-X ends");
  ShowLine(program, kTop + 4, "Key:");
  ShowLine(program, kTop + 5, "Click:");
  screen.ShowCursor(false);
}

}  // namespace

void RunKeyScreen(Program& program) {
  DrawKeyScreen(program);
  for (;;) {
    MouseClick click = MouseClicks(program, 1);
    if (click.count > 0) {
      // Click positions count from 0, 8 units to a cell: y = 16 gives row 3.
      ShowLine(program, kTop + 5, "Click: row " + std::to_string(click.y / 8 + 1) + " col " +
                                      std::to_string(click.x / 8 + 1));
    }
    int key = ReadKey(program);
    if (key == -scan::AltX) break;
    if (key != 0) {
      ShowLine(program, kTop + 4, "Key: " + std::to_string(key));
      continue;
    }
    WaitForInput(program, kForever);
  }
}

}  // namespace klvd
