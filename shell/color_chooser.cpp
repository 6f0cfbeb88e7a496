/*
 * Lets the user pick a text attribute from a grid drawn over the screen. ChooseColor saves the
 * covered area, draws the grid and loops on TakeChooserInput until the outcome is no longer Open,
 * then restores the screen and hands back the choice. Keys and clicks both work through
 * Chooser::MoveTo, which keeps the drawn frame and the label in step with fg and bg. ChooserCellOf
 * fixes the layout, and TakeClick holds its inverse, so the two must change together.
 */
#include "shell/color_chooser.h"

#include <algorithm>
#include <array>
#include <string>

#include "screen/key_bindings.h"
#include "screen/keys.h"
#include "screen/mouse.h"
#include "screen/text_screen.h"
#include "shell/program.h"

namespace klvd {

namespace {

constexpr int kForegrounds = 16;
constexpr int kBackgrounds = 8;

// Pads to two characters so that the label keeps its width and a shorter number overwrites a
// longer one.
std::string TwoDigits(int value) {
  std::string text = std::to_string(value);
  return text.size() < 2 ? " " + text : text;
}

void DrawCell(TextScreen& screen, int top, int left, int fg, int bg, bool current) {
  ChooserCell cell = ChooserCellOf(top, left, fg, bg);
  // Foreground 14 on background 1 gives 1 * 16 + 14 = 30.
  int attr = bg * 16 + fg;
  // Both forms fill the same 2 by 2 characters, so drawing one wipes out the other.
  if (current) {
    screen.PutTextAt("\xDA\xBF", cell.row, cell.col, attr);
    screen.PutTextAt("\xC0\xD9", cell.row + 1, cell.col, attr);
  } else {
    screen.PutTextAt("Ab", cell.row, cell.col, attr);
    screen.PutTextAt("  ", cell.row + 1, cell.col, attr);
  }
}

void DrawLabel(TextScreen& screen, int top, int left, int fg, int bg, int frameAttr) {
  // The text is 30 characters long and covers left + 3 to left + 32, which leaves both corners of
  // the border intact.
  screen.PutTextAt(" FOREGROUND " + TwoDigits(fg) + "  BACKGROUND " + TwoDigits(bg) + " ",
                   top + kChooserRows - 1, left + 3, frameAttr);
}

}  // namespace

ChooserCell ChooserCellOf(int top, int left, int fg, int bg) {
  // With top 5 and left 10, foreground 3 on background 2 lands at row 5 + 1 + 4 = 10, column 10 +
  // 1 + 6 = 17; the 1 steps over the frame.
  return {top + 1 + 2 * bg, left + 1 + 2 * fg};
}

namespace {

enum class ChooserOutcome { Open, Accepted, Cancelled };

// The chooser on the screen, drawn from (top, left), with its current choice.
struct Chooser {
  TextScreen& screen;
  const int top, left, frameAttr;
  int fg, bg;
  ChooserOutcome outcome = ChooserOutcome::Open;

  void DrawAll() {
    screen.FillRect(top, left, top + kChooserRows - 1, left + kChooserCols - 1, frameAttr, ' ');
    screen.DrawBox(top, left, top + kChooserRows - 1, left + kChooserCols - 1, kSingleBox,
                   frameAttr);
    for (int b = 0; b < kBackgrounds; ++b)
      for (int f = 0; f < kForegrounds; ++f) DrawCell(screen, top, left, f, b, f == fg && b == bg);
    DrawLabel(screen, top, left, fg, bg, frameAttr);
  }
  void MoveTo(int newFg, int newBg) {
    // The old cell is redrawn plain first. When the choice does not change, as with Home on
    // foreground 0, the second draw then still leaves the frame in place.
    DrawCell(screen, top, left, fg, bg, false);
    fg = newFg;
    bg = newBg;
    DrawCell(screen, top, left, fg, bg, true);
    DrawLabel(screen, top, left, fg, bg, frameAttr);
  }
};

void Accept(Chooser& chooser) { chooser.outcome = ChooserOutcome::Accepted; }
void Cancel(Chooser& chooser) { chooser.outcome = ChooserOutcome::Cancelled; }

// Adding 15 rather than subtracting 1 keeps the operand from going negative: 0 becomes 15 % 16 =
// 15, while -1 % 16 would stay -1.
void PreviousForeground(Chooser& c) { c.MoveTo((c.fg + kForegrounds - 1) % kForegrounds, c.bg); }
void NextForeground(Chooser& c) { c.MoveTo((c.fg + 1) % kForegrounds, c.bg); }
void PreviousBackground(Chooser& c) { c.MoveTo(c.fg, (c.bg + kBackgrounds - 1) % kBackgrounds); }
void NextBackground(Chooser& c) { c.MoveTo(c.fg, (c.bg + 1) % kBackgrounds); }
void FirstForeground(Chooser& c) { c.MoveTo(0, c.bg); }
void LastForeground(Chooser& c) { c.MoveTo(kForegrounds - 1, c.bg); }
void FirstBackground(Chooser& c) { c.MoveTo(c.fg, 0); }
void LastBackground(Chooser& c) { c.MoveTo(c.fg, kBackgrounds - 1); }

using ChooserKey = BoundKey<void (*)(Chooser&)>;

// Positive codes are characters; keys known only by scan code are listed with that code negated.
constexpr std::array kChooserKeys{
    ChooserKey{13, Accept},
    ChooserKey{27, Cancel},
    ChooserKey{-scan::Left, PreviousForeground},
    ChooserKey{-scan::Right, NextForeground},
    ChooserKey{-scan::Up, PreviousBackground},
    ChooserKey{-scan::Down, NextBackground},
    ChooserKey{-scan::Home, FirstForeground},
    ChooserKey{-scan::End, LastForeground},
    ChooserKey{-scan::PgUp, FirstBackground},
    ChooserKey{-scan::PgDn, LastBackground},
};

// A click on a cell accepts it; true when it did.
bool TakeClick(Program& program, Chooser& chooser) {
  MouseClick click = MouseClicks(program, 1);
  if (click.count == 0) return false;
  const int row = click.y / 8 + 1, col = click.x / 8 + 1;
  // Undoes ChooserCellOf after turning the mouse position, 8 units to a character, into a row and
  // column. With left 10, columns 17 and 18 both give foreground 3.
  const int f = (col - chooser.left - 1) / 2, b = (row - chooser.top - 1) / 2;
  // The frame's left and top edges need their own test: division rounds toward zero, so column ==
  // left gives -1 / 2 = 0 and would pass as foreground 0. The right edge gives 32 / 2 = 16 and
  // fails the range test.
  if (col <= chooser.left || row <= chooser.top || f < 0 || f >= kForegrounds || b < 0 ||
      b >= kBackgrounds)
    return false;
  chooser.MoveTo(f, b);
  Accept(chooser);
  return true;
}

// One click or key; waits for input when there is none.
void TakeChooserInput(Program& program, Chooser& chooser) {
  if (TakeClick(program, chooser)) return;
  const int key = ReadKey(program);
  // Waits only when there was neither click nor key; the loop in ChooseColor then looks for both
  // again.
  if (key == 0) return WaitForInput(program, kForever);
  if (const ChooserKey* binding = FindBoundKey(kChooserKeys, key)) binding->action(chooser);
}

}  // namespace

void ChooseColor(Program& program, int& attribute, int frameAttr, int& exitCode) {
  TextScreen& screen = program.screen;
  // The mask drops the blink bit: 0x9E becomes 0x1E, which is foreground 14 on background 1.
  Chooser chooser{screen,    screen.CursorRow(),      screen.CursorCol(),
                  frameAttr, (attribute & 0x7F) % 16, (attribute & 0x7F) / 16};
  const int bottom = chooser.top + kChooserRows - 1;
  const int right = chooser.left + kChooserCols - 1;
  SaveBuffer saved = screen.SaveRect(chooser.top, chooser.left, bottom, right);
  const bool cursorVisible = screen.Cursor().visible;
  screen.ShowCursor(false);
  chooser.DrawAll();
  // Keeps the pointer as the caller set it; forgets clicks made before.
  MouseControl(program, program.mouseState.MouseVisible ? 1 : 0);
  while (chooser.outcome == ChooserOutcome::Open) TakeChooserInput(program, chooser);
  screen.RestoreRect(chooser.top, chooser.left, bottom, right, saved);
  screen.ShowCursor(cursorVisible);
  if (chooser.outcome == ChooserOutcome::Accepted) {
    // Written only on acceptance, so a cancelled choice keeps its blink bit and an accepted one
    // goes out without it.
    attribute = chooser.bg * 16 + chooser.fg;
    exitCode = 0;
  } else {
    exitCode = 2;
  }
}

}  // namespace klvd
