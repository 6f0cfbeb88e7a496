#include "platform/cell_writer.h"

#include <algorithm>

namespace klvd {

namespace {

std::size_t At(int row, int col = 0) { return static_cast<std::size_t>(row * kScreenCols + col); }

// "ESC [ params m" and nothing else.
bool IsSgr(std::string_view text) {
  if (text.size() < 3 || text[0] != '\x1b' || text[1] != '[' || text.back() != 'm') return false;
  return text.substr(2, text.size() - 3).find_first_not_of("0123456789;") == std::string_view::npos;
}

// Appends `sequence`; one that is an SGR right after another of the same
// look switch (`joinable`) joins it: "ESC [ a ; b m" for "ESC [ a m ESC [ b m".
void AppendJoined(std::string& out, bool& joinable, const std::string& sequence) {
  if (joinable && IsSgr(sequence)) {
    out.pop_back();
    if (out.back() == '[') out += '0';
    out += ';';
    out.append(sequence, 2, std::string::npos);
    return;
  }
  out += sequence;
  const std::size_t csi = sequence.rfind("\x1b[");
  joinable = csi != std::string::npos && IsSgr(std::string_view(sequence).substr(csi));
}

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
  bool joinable = false;
  if (!lookKnown_ || (shownLook_.bold && !want.bold) || (shownLook_.blink && !want.blink) ||
      (shownLook_.reverse && !want.reverse) || (shownLook_.invisible && !want.invisible)) {
    AppendJoined(out_, joinable, caps_.resetAttributes);
    shownLook_ = CellLook{};
    lookKnown_ = true;
  }
  if (want.bold && !shownLook_.bold) AppendJoined(out_, joinable, caps_.boldOn);
  if (want.blink && !shownLook_.blink) AppendJoined(out_, joinable, caps_.blinkOn);
  if (want.reverse && !shownLook_.reverse) AppendJoined(out_, joinable, caps_.reverseOn);
  if (want.invisible && !shownLook_.invisible) AppendJoined(out_, joinable, caps_.invisibleOn);
  if (want.fg >= 0 && want.fg != shownLook_.fg)
    AppendJoined(out_, joinable, caps_.foreground[want.fg]);
  if (want.bg >= 0 && want.bg != shownLook_.bg)
    AppendJoined(out_, joinable, caps_.background[want.bg]);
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
    // The delete brings a blank in at the end, in the background of the
    // moment: where the screen has a blank there, it waits for its look.
    const Cell incoming = now[kScreenCols - 1];
    const CellLook& fillLook = caps_.looks[incoming.attr];
    const bool fillable = caps_.eraseWithBackground && fillLook.bg >= 0 && !fillLook.reverse &&
                          (incoming.ch == ' ' || caps_.blankGlyph[incoming.attr]);
    const bool tailAlike = tailChanges <= 2 && !fillable;
    MoveTo(row, first);
    out_ += caps_.insertChar;
    const Cell lastOld = old[kScreenCols - 1];
    std::copy_backward(old + first, old + kScreenCols - 1, old + kScreenCols);
    old[first] = Cell{static_cast<std::uint8_t>(now[first].ch ^ 0xff), now[first].attr};  // unknown
    if (fillable && last + 1 < kScreenCols) {
      deletes_.push_back({row, last + 1, incoming});
    } else if (!tailAlike && last + 1 < kScreenCols) {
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
  if (!cellsKnown_) {
    for (int row = 0; row < kScreenRows; ++row)
      for (int col = 0; col < kScreenCols;) col = WriteRun(cells, row, col);
    return;
  }
  for (;;) {
    DeleteWhereFilledRight();
    if (WriteCellsInShownLook(cells)) continue;
    // The next look: the first cell's still to write, else a delete's.
    bool found = false;
    for (int row = 0; row < kScreenRows && !found; ++row) {
      for (int col = 0; col < kScreenCols && !found; ++col) {
        if (!Changed(cells, row, col) || HeldBack(row, col)) continue;
        const CellLook& look = caps_.looks[cells[At(row, col)].attr];
        // A delete waiting for this look goes first, from wherever the
        // cursor is.
        const bool deleteFirst = std::any_of(deletes_.begin(), deletes_.end(), [&](const auto& d) {
          return caps_.looks[d.fill.attr] == look;
        });
        if (!deleteFirst) MoveTo(row, col);
        SetAttribute(cells[At(row, col)].attr);
        found = true;
      }
    }
    if (found) continue;
    if (deletes_.empty()) return;
    SetAttribute(deletes_.front().fill.attr);
  }
}

bool CellWriter::Changed(const CellGrid& cells, int row, int col) const {
  return !(cells[At(row, col)] == shown_[At(row, col)]);
}

bool CellWriter::HeldBack(int row, int col) const {
  return std::any_of(deletes_.begin(), deletes_.end(),
                     [&](const WaitingDelete& d) { return d.row == row && col >= d.col; });
}

bool CellWriter::WriteCellsInShownLook(const CellGrid& cells) {
  if (!lookKnown_) return false;
  bool wrote = false;
  for (int row = 0; row < kScreenRows; ++row) {
    for (int col = 0; col < kScreenCols;) {
      if (Changed(cells, row, col) && !HeldBack(row, col) &&
          caps_.looks[cells[At(row, col)].attr] == shownLook_) {
        col = WriteRun(cells, row, col, true);
        wrote = true;
      } else {
        ++col;
      }
    }
  }
  return wrote;
}

void CellWriter::DeleteWhereFilledRight() {
  for (auto d = deletes_.begin(); d != deletes_.end();) {
    if (lookKnown_ && caps_.looks[d->fill.attr] == shownLook_) {
      DeleteChar(d->row, d->col, d->fill);
      d = deletes_.erase(d);
    } else {
      ++d;
    }
  }
}

// Deletes the cell at `col`; the rest of the row moves left and `fill`
// comes in at its end.
void CellWriter::DeleteChar(int row, int col, const Cell& fill) {
  MoveTo(row, col);
  out_ += caps_.deleteChar;
  Cell* cells = &shown_[At(row)];
  std::copy(cells + col + 1, cells + kScreenCols, cells + col);
  cells[kScreenCols - 1] = fill;
}

// The cells of one row from `col` on that differ from the shown ones (all
// of them when those are not known), after one cursor move. Returns the
// column after the run.
int CellWriter::WriteRun(const CellGrid& cells, int row, int col, bool oneLook) {
  MoveTo(row, col);
  for (; col < kScreenCols; ++col) {
    const std::size_t i = At(row, col);
    if (cellsKnown_ && cells[i] == shown_[i]) break;
    if (oneLook && (HeldBack(row, col) || !(caps_.looks[cells[i].attr] == shownLook_))) break;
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
