#include "platform/cell_writer.h"

#include <algorithm>

namespace klvd {

namespace {

std::size_t At(int row, int col = 0) { return static_cast<std::size_t>(row * kScreenCols + col); }

}  // namespace

void CellWriter::WriteScreen(const CellGrid& cells, const CursorState& cursor) {
  if (!cellsKnown_) StartOver();
  const int shape = ShapeOf(cursor, !caps_.setCursorShape.empty());
  // Hidden before the cells are drawn, shown once it is in place.
  if (shape == 0 && shownShape_ != 0) out_ += caps_.hideCursor;
  if (cellsKnown_) {
    ScrollMovedBand(cells);
    ShiftMovedRuns(cells);
  }
  WriteChangedCells(cells);
  cellsKnown_ = true;
  if (shape != 0) PlaceCursor(cursor, shape);
  shownShape_ = shape;
}

void CellWriter::WriteNotice(std::string_view notice) {
  StartOver();
  if (static_cast<int>(notice.size()) >= cols_)
    notice = notice.substr(0, cols_ > 1 ? cols_ - 1 : 0);
  const int col = (cols_ - static_cast<int>(notice.size())) / 2;
  MoveTo(rows_ / 2, col < 0 ? 0 : col);
  out_ += notice;
  ForgetCursorPlace();
  out_ += caps_.hideCursor;
  shownShape_ = 0;
}

void CellWriter::StartOver() {
  ResetLook();
  out_ += caps_.clearScreen;
  ForgetCursorPlace();
  cellsKnown_ = false;
}

void CellWriter::ForgetAll() {
  cellsKnown_ = false;
  lookKnown_ = false;
  ForgetCursorPlace();
  shownShape_ = -1;
}

void CellWriter::HideCursor() {
  if (shownShape_ == 0) return;
  out_ += caps_.hideCursor;
  shownShape_ = 0;
}

// Attributes off and the terminal's own colours.
void CellWriter::ResetLook() {
  out_ += caps_.resetAttributes;
  out_ += caps_.defaultColors;
  shownLook_ = CellLook{};
  lookKnown_ = true;
}

// Switches to `want`, sending only what differs from what is shown. Modes
// can only be switched off all together, by sgr0.
void CellWriter::SetLook(const CellLook& want) {
  if (lookKnown_ && want == shownLook_) return;
  if (!lookKnown_ || (shownLook_.bold && !want.bold) || (shownLook_.blink && !want.blink) ||
      (shownLook_.reverse && !want.reverse) || (shownLook_.invisible && !want.invisible)) {
    out_ += caps_.resetAttributes;
    shownLook_ = CellLook{};
    lookKnown_ = true;
  }
  if (want.bold && !shownLook_.bold) out_ += caps_.boldOn;
  if (want.blink && !shownLook_.blink) out_ += caps_.blinkOn;
  if (want.reverse && !shownLook_.reverse) out_ += caps_.reverseOn;
  if (want.invisible && !shownLook_.invisible) out_ += caps_.invisibleOn;
  if (want.fg >= 0 && want.fg != shownLook_.fg) out_ += caps_.foreground[want.fg];
  if (want.bg >= 0 && want.bg != shownLook_.bg) out_ += caps_.background[want.bg];
  shownLook_ = want;
}

void CellWriter::PutGlyph(int row, int col, const std::string& glyph) {
  if (caps_.lastCellScrolls && row == rows_ - 1 && col == cols_ - 1) {
    if (caps_.autoMarginsOff.empty() || caps_.autoMarginsOn.empty()) return;
    out_ += caps_.autoMarginsOff;
    out_ += glyph;
    out_ += caps_.autoMarginsOn;
  } else {
    out_ += glyph;
  }
}

void CellWriter::MoveTo(int row, int col) {
  if (row == cursorRow_ && col == cursorCol_) return;
  if (row == cursorRow_ && cursorCol_ >= 0) {
    // Along the row: carriage return, backspaces or the column alone are
    // shorter than the full address.
    if (col == 0) {
      out_ += '\r';
    } else if (col < cursorCol_ && cursorCol_ - col <= 3 && !caps_.cursorLeft.empty()) {
      for (int i = col; i < cursorCol_; ++i) out_ += caps_.cursorLeft;
    } else if (!caps_.columnAddress.empty()) {
      out_ += CapabilityWith(caps_.columnAddress, col);
    } else {
      out_ += CapabilityWith(caps_.cursorAddress, row, col);
    }
    cursorCol_ = col;
    return;
  }
  out_ += CapabilityWith(caps_.cursorAddress, row, col);
  cursorRow_ = row;
  cursorCol_ = col;
}

bool CellWriter::RowsEqual(const CellGrid& cells, int newRow, int oldRow) const {
  const Cell* a = &cells[At(newRow)];
  const Cell* b = &shown_[At(oldRow)];
  return std::equal(a, a + kScreenCols, b);
}

// A band of rows moved up by one (a window that scrolled): the terminal
// scrolls it in a scroll region, so only the new bottom row is written.
// Only on a terminal exactly as wide as the screen: the new row is blanked
// in the screen's colours across the terminal's whole width.
void CellWriter::ScrollMovedBand(const CellGrid& cells) {
  const bool lineEdits = !caps_.deleteLine.empty() && !caps_.insertLine.empty();
  if ((caps_.scrollRegion.empty() && !lineEdits) || !caps_.eraseWithBackground ||
      cols_ != kScreenCols)
    return;
  int bestTop = -1, bestBottom = -1, bestChanged = 0;
  for (int top = 0; top < kScreenRows - 1; ++top) {
    int bottom = top, changed = 0;
    while (bottom < kScreenRows - 1 && RowsEqual(cells, bottom, bottom + 1)) {
      if (!RowsEqual(cells, bottom, bottom)) ++changed;
      ++bottom;
    }
    if (changed > bestChanged) {
      bestTop = top;
      bestBottom = bottom;
      bestChanged = changed;
    }
    if (bottom > top) top = bottom - 1;
  }
  if (bestChanged < 3) return;
  const Cell fill = cells[At(bestBottom, kScreenCols - 1)];
  SetAttribute(fill.attr);
  if (lineEdits) {
    // The top row out, everything below up by one; then a blank row in at
    // the bottom, which puts the rows under the band back where they were.
    MoveTo(bestTop, 0);
    out_ += caps_.deleteLine;
    cursorCol_ = -1;
    MoveTo(bestBottom, 0);
    out_ += caps_.insertLine;  // the cursor stays in the first column
  } else {
    out_ += CapabilityWith(caps_.scrollRegion, bestTop, bestBottom);
    out_ += CapabilityWith(caps_.cursorAddress, bestBottom, 0);
    out_ += "\n";
    out_ += CapabilityWith(caps_.scrollRegion, 0, rows_ - 1);
    // Setting the region homes the cursor on some terminals: its place is
    // not known.
    ForgetCursorPlace();
  }
  const auto band = shown_.begin();
  std::copy(band + static_cast<std::ptrdiff_t>(At(bestTop + 1)),
            band + static_cast<std::ptrdiff_t>(At(bestBottom + 1)),
            band + static_cast<std::ptrdiff_t>(At(bestTop)));
  std::fill(band + static_cast<std::ptrdiff_t>(At(bestBottom)),
            band + static_cast<std::ptrdiff_t>(At(bestBottom + 1)), Cell{' ', fill.attr});
}

// A row whose cells from `first` on moved right by one (a character typed
// into the middle of a line): the terminal inserts a cell there and deletes
// one after the moved part, so only the new character is written. The shown
// cells are changed as the terminal changes the row; the writer then sends
// whatever still differs.
void CellWriter::ShiftMovedRuns(const CellGrid& cells) {
  if (caps_.insertChar.empty() || caps_.deleteChar.empty() || cols_ != kScreenCols) return;
  for (int row = 0; row < kScreenRows; ++row) {
    const Cell* now = &cells[At(row)];
    Cell* old = &shown_[At(row)];
    int first = 0;
    while (first < kScreenCols && now[first] == old[first]) ++first;
    if (first == kScreenCols) continue;
    int last = kScreenCols - 1;
    while (now[last] == old[last]) --last;
    constexpr int kWorthIt = 6;  // shorter runs are cheaper written out
    if (last - first < kWorthIt) continue;
    bool moved = true;
    for (int col = first + 1; col <= last && moved; ++col) moved = now[col] == old[col - 1];
    if (!moved) continue;
    // After the moved part the row must stay as it was. The insert moves
    // those cells too; where only a cell or two then differ (a window's
    // border at the end), writing them again is cheaper than a delete.
    int tailChanges = 0;
    for (int col = last + 1; col < kScreenCols; ++col)
      tailChanges += old[col - 1] == old[col] ? 0 : 1;
    const bool tailAlike = tailChanges <= 2;
    MoveTo(row, first);
    out_ += caps_.insertChar;
    const Cell lastOld = old[kScreenCols - 1];
    std::copy_backward(old + first, old + kScreenCols - 1, old + kScreenCols);
    old[first] = Cell{static_cast<std::uint8_t>(now[first].ch ^ 0xff), now[first].attr};  // unknown
    if (!tailAlike && last + 1 < kScreenCols) {
      MoveTo(row, last + 1);
      out_ += caps_.deleteChar;
      std::copy(old + last + 2, old + kScreenCols, old + last + 1);
      // The cell that comes in at the end shows what the terminal fills
      // with: not known for sure, so it is written again.
      old[kScreenCols - 1] = Cell{static_cast<std::uint8_t>(lastOld.ch ^ 0xff), lastOld.attr};
    }
  }
}

void CellWriter::WriteChangedCells(const CellGrid& cells) {
  for (int row = 0; row < kScreenRows; ++row) {
    int col = 0;
    while (col < kScreenCols) {
      const std::size_t i = At(row, col);
      if (cellsKnown_ && cells[i] == shown_[i]) {
        ++col;
        continue;
      }
      col = WriteRun(cells, row, col);
    }
  }
}

// The cells of one row from `col` on that differ from the shown ones (all
// of them when those are not known), after one cursor move. Returns the
// column after the run.
int CellWriter::WriteRun(const CellGrid& cells, int row, int col) {
  MoveTo(row, col);
  for (; col < kScreenCols; ++col) {
    const std::size_t i = At(row, col);
    if (cellsKnown_ && cells[i] == shown_[i]) break;
    const Cell& cell = cells[i];
    shown_[i] = cell;
    SetAttribute(cell.attr);
    PutGlyph(row, col, caps_.blankGlyph[cell.attr] ? caps_.glyphs[' '] : caps_.glyphs[cell.ch]);
  }
  // Where the cursor is after the last column is up to the terminal.
  cursorCol_ = col < kScreenCols ? col : -1;
  if (cursorCol_ < 0) cursorRow_ = -1;
  return col;
}

// The insert-mode cursor is a block (scan lines 0-7), the normal one a line
// (6-7). Shapes are DECSCUSR values where the terminal has them, else
// curs_set's levels (1 normal, 2 very visible); 0 is hidden.
int CellWriter::ShapeOf(const CursorState& cursor, bool decscusr) {
  const bool block = cursor.endLine - cursor.startLine >= 2;
  if (!cursor.visible) return 0;
  if (decscusr) return block ? 1 : 3;
  return block ? 2 : 1;
}

void CellWriter::PlaceCursor(const CursorState& cursor, int shape) {
  const int row = std::clamp(cursor.row, 1, kScreenRows);
  const int col = std::clamp(cursor.col, 1, kScreenCols);
  MoveTo(row - 1, col - 1);
  if (shape == shownShape_) return;
  if (!caps_.setCursorShape.empty()) {
    if (shownShape_ <= 0) out_ += caps_.normalCursor;
    out_ += CapabilityWith(caps_.setCursorShape, shape);
  } else if (shape == 2 && !caps_.visibleCursor.empty()) {
    out_ += caps_.visibleCursor;
  } else {
    out_ += caps_.normalCursor;
  }
}

}  // namespace klvd
