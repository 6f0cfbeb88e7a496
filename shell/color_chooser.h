// The colour chooser: a grid of the 128 combinations of 16 foreground and 8
// background colours, from which the screen colour selection picks its two
// colour pairs.
//
// Layout, from the cursor position (top, left): a single frame in the frame
// colour 18 rows by 34 columns; inside it one cell of 2 x 2 characters per
// combination, foregrounds 0-15 from left to right, backgrounds 0-7 from top
// to bottom. Each cell shows "Ab" in its own colours; the current choice is
// drawn as a small frame instead, and the bottom border names its colours.
#pragma once

namespace klvd {

struct Program;

inline constexpr int kChooserRows = 18;
inline constexpr int kChooserCols = 34;

// The screen cell of a combination's top left character, for a chooser
// drawn from (top, left).
struct ChooserCell {
  int row = 0;
  int col = 0;
};
ChooserCell ChooserCellOf(int top, int left, int fg, int bg);

// Runs the chooser from the cursor position. `attribute` comes in as the
// starting choice (the blink bit ignored) and goes out as the accepted one
// (background * 16 + foreground). Keys: Left/Right move through the
// foregrounds, Up/Down through the backgrounds (both wrapping), Home and End
// go to the first and last foreground, PgUp and PgDn to the first and last
// background; Enter accepts (exitCode 0), Esc cancels (exitCode 2,
// `attribute` unchanged). A click on a cell accepts that cell. What the
// chooser covers is restored when it closes.
void ChooseColor(Program& program, int& attribute, int frameAttr, int& exitCode);

}  // namespace klvd
