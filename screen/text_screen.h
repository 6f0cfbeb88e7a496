// The 80 x 25 text screen: the cell model every drawing operation writes and
// the rectangle operations the menus, dialogs and viewers are built on.
//
// Rows and columns are 1-based. Operations clip to the screen: a cell outside
// 1..25 x 1..80 is never touched.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/cell.h"

namespace klvd {

// Attribute byte from colour numbers: foreground 16-31 sets the blink bit,
// the background keeps its low three bits only.
int MakeAttr(int fg, int bg);

// A saved rectangle's cells, row by row.
using SaveBuffer = std::vector<Cell>;

// Box border characters of DrawBox styles 1-4.
inline constexpr int kSingleBox = 1;
inline constexpr int kDoubleBox = 2;

class TextScreen {
 public:
  TextScreen();

  // Writes `text` from (row, col) on, wrapping past column 80 onto the next
  // row; stops at the end of row 25. attr -1 keeps each cell's attribute.
  void PutTextAt(std::string_view text, int row, int col, int attr);
  // The same at the cursor; the cursor does not move.
  void PutText(std::string_view text, int attr);

  void PaintRect(int top, int left, int bottom, int right, int attr);
  void FillRect(int top, int left, int bottom, int right, int attr, int ch);
  SaveBuffer SaveRect(int top, int left, int bottom, int right) const;
  void RestoreRect(int top, int left, int bottom, int right,
                   const SaveBuffer& buffer);
  SaveBuffer SaveAll() const { return SaveRect(1, 1, kScreenRows, kScreenCols); }
  void RestoreAll(const SaveBuffer& buffer) {
    RestoreRect(1, 1, kScreenRows, kScreenCols, buffer);
  }

  // Border only; the interior is untouched. Style 1 single, 2 double, 3
  // double horizontal / single vertical, 4 single horizontal / double
  // vertical; any other value draws the border with that character code.
  void DrawBox(int top, int left, int bottom, int right, int style, int attr);

  // The standard dialog window: shadow (clipped at column 80, which pulls
  // the frame in to column 78), double frame, blank interior.
  void DrawWindow(int top, int left, int bottom, int right, int normalAttr,
                  int boxAttr);

  int CharAt(int row, int col) const;
  int AttrAt(int row, int col) const;
  Cell& At(int row, int col) { return cells_[Index(row, col)]; }
  const Cell& At(int row, int col) const { return cells_[Index(row, col)]; }

  // The characters of a row (or of columns first..last of it) as text.
  std::string RowText(int row, int first = 1, int last = kScreenCols) const;

  // Clears the screen in the current colours and homes the cursor.
  void Clear();

  // Prints at the cursor in the current colours and moves the cursor past the
  // text (no wrapping beyond row 25, no scrolling).
  void Print(std::string_view text);

  // Cursor: position, visibility and shape.
  void Locate(int row, int col) {
    cursor_.row = row;
    cursor_.col = col;
  }
  void Locate(int row, int col, bool visible) {
    Locate(row, col);
    cursor_.visible = visible;
  }
  void ShowCursor(bool visible) { cursor_.visible = visible; }
  void SetCursorShape(int startLine, int endLine) {
    cursor_.startLine = startLine;
    cursor_.endLine = endLine;
  }
  int CursorRow() const { return cursor_.row; }
  int CursorCol() const { return cursor_.col; }
  const CursorState& Cursor() const { return cursor_; }
  CursorState& Cursor() { return cursor_; }

  // The colours Print and Clear use (QuickBASIC's COLOR statement).
  void SetTextColors(int fg, int bg) {
    textFg_ = fg;
    textBg_ = bg;
  }
  int TextAttr() const { return MakeAttr(textFg_, textBg_); }

  const CellGrid& Cells() const { return cells_; }

  static bool OnScreen(int row, int col) {
    return row >= 1 && row <= kScreenRows && col >= 1 && col <= kScreenCols;
  }

 private:
  static int Index(int row, int col) { return (row - 1) * kScreenCols + (col - 1); }

  CellGrid cells_;
  CursorState cursor_;
  int textFg_ = 7;
  int textBg_ = 0;
};

}  // namespace klvd
