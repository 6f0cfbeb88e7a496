// The cell-diff writer: the bytes that make a terminal show the screen's
// cells, sending only the cells that changed since those it wrote before,
// and attribute changes only where they differ from the last ones sent. The
// changed cells go out grouped by their look, the one the terminal has
// first, so a change that touches a few places in two looks switches once.
// Cells are written by this writer, not by ncurses: ncurses resets the
// attributes at the end of every update, which costs more than the change
// itself when one cell changes.
//
// It only builds text (Output); the caller writes it to the terminal, and
// tells the writer when the terminal lost what it showed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cell.h"
#include "platform/terminal_caps.h"

namespace klvd {

class CellWriter {
 public:
  // `caps` must outlive the writer.
  explicit CellWriter(const TerminalCaps& caps) : caps_(caps) {}
  explicit CellWriter(TerminalCaps&&) = delete;

  // The terminal's size in cells; the screen is shown at its top left.
  void SetSize(int rows, int cols) {
    rows_ = rows;
    cols_ = cols;
  }
  int Rows() const { return rows_; }
  int Cols() const { return cols_; }

  // The cells that differ from what the terminal shows (all of them after
  // StartOver, when none are known), then the cursor in its place and
  // shape. The insert-mode cursor (more than two scan lines) is a block.
  void WriteScreen(const CellGrid& cells, const CursorState& cursor);
  // `notice` alone on a cleared screen, centred, cut to the width, with the
  // cursor hidden.
  void WriteNotice(std::string_view notice);
  // Attributes off, the screen cleared; no cells are known after.
  void StartOver();

  // The pieces pictures are drawn with, over the cells.
  void MoveTo(int row, int col);
  void SetAttribute(std::uint8_t attr) { SetLook(caps_.looks[attr]); }
  // One glyph at the cursor; the bottom right cell where writing there
  // scrolls goes with the automatic margins off, or is left out.
  void PutGlyph(int row, int col, const std::string& glyph);
  void HideCursor();
  void Append(std::string_view text) { out_ += text; }
  // The cursor is somewhere the writer cannot tell (after an image).
  void ForgetCursorPlace() {
    cursorRow_ = -1;
    cursorCol_ = -1;
  }

  // What the terminal shows stops being known: its cells; its cursor's
  // shape; everything (a failed write, a terminal given back and taken).
  void ForgetCells() { cellsKnown_ = false; }
  void ForgetCursorShape() { shownShape_ = -1; }
  void ForgetAll();

  // What was built up since ClearOutput.
  const std::string& Output() const { return out_; }
  void ClearOutput() { out_.clear(); }

 private:
  void ResetLook();
  void SetLook(const CellLook& want);
  bool RowsEqual(const CellGrid& cells, int newRow, int oldRow) const;
  void ScrollMovedBand(const CellGrid& cells);
  void ShiftMovedRuns(const CellGrid& cells);
  void WriteChangedCells(const CellGrid& cells);
  // Writes every changed cell in the look the terminal has (that no
  // waiting delete holds back); true when it wrote any.
  bool WriteCellsInShownLook(const CellGrid& cells);
  bool Changed(const CellGrid& cells, int row, int col) const;
  bool HeldBack(int row, int col) const;
  void DeleteWhereFilledRight();
  void DeleteChar(int row, int col, const Cell& fill);
  // The cells of a row from `col` on that differ from the shown ones; with
  // `oneLook`, only those in the shown look that nothing holds back.
  int WriteRun(const CellGrid& cells, int row, int col, bool oneLook = false);
  static int ShapeOf(const CursorState& cursor, bool decscusr);
  void PlaceCursor(const CursorState& cursor, int shape);

  const TerminalCaps& caps_;
  int rows_ = 0;
  int cols_ = 0;
  // What the terminal shows, to send only changes.
  CellGrid shown_{};
  bool cellsKnown_ = false;
  int shownShape_ = -1;  // DECSCUSR value or cursor visibility level last sent
  // The terminal's attributes and cursor position after what was written;
  // -1 where not known.
  bool lookKnown_ = false;
  CellLook shownLook_;
  int cursorRow_ = -1;
  int cursorCol_ = -1;
  std::string out_;
  // Deletes of a shifted row waiting for the look that fills the cell they
  // bring in at the row's end as the screen has it.
  struct WaitingDelete {
    int row;
    int col;
    Cell fill;
  };
  std::vector<WaitingDelete> deletes_;
};

}  // namespace klvd
