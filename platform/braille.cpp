/*
 * Reduces the plot's frame to a grid of terminal cells and turns each cell into the bytes to
 * print. DotCells goes through the grid one cell row at a time, finds the pixels behind each dot,
 * sets the dots that cover something lit and picks one colour per cell from pixel counts.
 * PutTextLayer then replaces cells that lie under the frame's text. CellGlyph works on a finished
 * cell alone, so the frame is not needed once the grid is built.
 */
#include "platform/braille.h"

#include <algorithm>
#include <array>
#include <bit>

#include "platform/cp437.h"
#include "platform/frame_buffer.h"

namespace klvd {

namespace {

// Dot bit of the dot at (column 0-1, row 0-3) of a cell.
constexpr std::uint8_t kDotBit[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};

// The frame pixels [first, last) that dot `i` of `count` covers on an axis
// of `length` pixels.
void CoveredRange(int i, int count, int length, int& first, int& last) {
  // Neighbouring dots share their boundary, so no pixel is skipped: with 640 pixels on 160 dots,
  // dot 1 covers [4, 8) and dot 2 starts at 8. The product is taken in long long so that it cannot
  // overflow int.
  first = static_cast<int>(static_cast<long long>(i) * length / count);
  last = static_cast<int>(static_cast<long long>(i + 1) * length / count);
  // With more dots than pixels a range can come out empty: dot 0 of 240 on 200 pixels gives [0,
  // 0), widened here to [0, 1).
  if (last <= first) last = first + 1;
}

void PutTextLayer(const FrameBuffer& frame, int cols, int rows, std::vector<DotCell>& cells) {
  constexpr int kTextRows = FrameBuffer::kTextRows;
  for (int textRow = 1; textRow <= kTextRows; ++textRow) {
    // On 50 terminal rows, text row 2 of 25 takes rows 2 and 3. On fewer rows than text rows
    // several share one, and the later text row wins where both have a character.
    const int first = (textRow - 1) * rows / kTextRows;
    const int end = std::max(first + 1, textRow * rows / kTextRows);
    for (int column = 1; column <= FrameBuffer::kTextCols && column <= cols; ++column) {
      const FrameBuffer::TextCell text = frame.TextAt(textRow, column);
      if (text.colour < 0) continue;
      for (int row = first; row < end && row < rows; ++row) {
        DotCell& cell = cells[static_cast<std::size_t>(row) * cols + column - 1];
        // Clears the dots as well, so the plot does not show through beside or below the
        // character.
        cell = DotCell{};
        if (row == first) {
          // In a DotCell text 0 means no character, so code 0 is stored as a space to keep the
          // cell blank.
          cell.text = text.code == 0 ? ' ' : text.code;
          cell.colour = frame.sixteenColors ? text.colour : 15;
        }
      }
    }
  }
}

// Three bytes is the longest form built, which is enough for CP437's characters: U+2588 becomes E2
// 96 88.
std::string Utf8(char32_t ch) {
  std::string out;
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    out += static_cast<char>(0xc0 | (ch >> 6));
    out += static_cast<char>(0x80 | (ch & 0x3f));
  } else {
    out += static_cast<char>(0xe0 | (ch >> 12));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (ch & 0x3f));
  }
  return out;
}

}  // namespace

std::vector<DotCell> DotCells(const FrameBuffer& frame, int cols, int rows) {
  cols = std::max(cols, 1);
  rows = std::max(rows, 1);
  constexpr int kW = FrameBuffer::kWidth;
  constexpr int kH = FrameBuffer::kHeight;
  const std::vector<std::uint8_t>& pixels = frame.Pixels();
  const Rgb background = ShownColor(frame, 0);
  std::array<bool, 16> lit{};
  // Compared by shown colour, not by index: an index that looks the same as index 0 counts as
  // unlit.
  for (int i = 0; i < 16; ++i) lit[i] = !(ShownColor(frame, i) == background);

  const int dotCols = cols * 2;
  const int dotRows = rows * 4;
  std::vector<int> xFirst(static_cast<std::size_t>(dotCols)), xLast(static_cast<std::size_t>(dotCols));
  for (int x = 0; x < dotCols; ++x) CoveredRange(x, dotCols, kW, xFirst[x], xLast[x]);

  std::vector<DotCell> cells(static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows));
  // Lit pixels of each palette index in the cells of one row.
  std::vector<std::array<int, 16>> counts(static_cast<std::size_t>(cols));
  for (int row = 0; row < rows; ++row) {
    for (auto& c : counts) c.fill(0);
    DotCell* line = cells.data() + static_cast<std::size_t>(row) * cols;
    for (int dy = 0; dy < 4; ++dy) {
      int yFirst, yLast;
      CoveredRange(row * 4 + dy, dotRows, kH, yFirst, yLast);
      for (int y = yFirst; y < yLast && y < kH; ++y) {
        const std::uint8_t* source = pixels.data() + static_cast<std::size_t>(y) * kW;
        for (int dx = 0; dx < dotCols; ++dx) {
          const int col = dx / 2;
          for (int x = xFirst[dx]; x < xLast[dx] && x < kW; ++x) {
            // Indexes both lit and counts, so pixels must hold 0-15.
            const std::uint8_t index = source[x];
            if (!lit[index]) continue;
            line[col].dots |= kDotBit[dy][dx & 1];
            ++counts[static_cast<std::size_t>(col)][index];
          }
        }
      }
    }
    for (int col = 0; col < cols; ++col) {
      const auto& count = counts[static_cast<std::size_t>(col)];
      int best = -1;
      for (int i = 0; i < 16; ++i) {
        if (count[i] > 0 && (best < 0 || count[i] >= count[best])) best = i;
      }
      if (best >= 0 && !frame.sixteenColors) best = 15;
      line[col].colour = best;
    }
  }
  // Last, because it overwrites whole cells, dots and colour included.
  PutTextLayer(frame, cols, rows, cells);
  return cells;
}

std::string DotGlyph(std::uint8_t dots, bool utf8) {
  if (!utf8) {
    const int n = std::popcount(static_cast<unsigned>(dots));
    return std::string(1, n == 0 ? ' ' : n <= 2 ? '.' : n <= 5 ? ':' : '#');
  }
  // U+2800 + dots: E2 A0..A3 80..BF.
  const unsigned code = 0x2800u + dots;
  std::string glyph;
  glyph += static_cast<char>(0xe0 | (code >> 12));
  glyph += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
  glyph += static_cast<char>(0x80 | (code & 0x3f));
  return glyph;
}

std::string CellGlyph(const DotCell& cell, bool utf8) {
  if (cell.text == 0) return DotGlyph(cell.dots, utf8);
  if (!utf8) return std::string(1, Cp437ToAscii(cell.text));
  return Utf8(Cp437ToUnicode(cell.text));
}

}  // namespace klvd
