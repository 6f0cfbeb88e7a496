// The plot's frame buffer as text cells for a terminal without graphics:
// each cell holds 2 x 4 dots (a Unicode braille character), or one ASCII
// character by how many of its dots are set where the locale is not UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace klvd {

class FrameBuffer;

// One cell of the picture.
struct DotCell {
  // Braille dot bits: bit 0-2 dots 1-3 (left column, top down), bit 3-5
  // dots 4-6 (right column), bit 6 dot 7 and bit 7 dot 8 (bottom row, left
  // and right).
  std::uint8_t dots = 0;
  // The colour the cell's dots show in: the palette index most frame
  // pixels of the cell are lit in (the brighter index on a tie; 15 for
  // everything lit in the two-colour mode); -1 when nothing is lit.
  int colour = -1;
  // A character the frame's text layer puts here (CP437 code; 0: none),
  // shown in place of the dots: an 8 x 8 glyph squeezed into 2 x 4 dots
  // cannot be read.
  std::uint8_t text = 0;
  friend bool operator==(const DotCell&, const DotCell&) = default;
};

// The frame over `cols` x `rows` cells (row by row), its 640 x 200 pixels
// spread over (cols * 2) x (rows * 4) dots. A dot is set when any frame
// pixel it covers is lit (shows in another colour than the background), so
// a one-pixel line never falls between dots; when there are more dots than
// pixels, each dot shows the pixel it falls on.
std::vector<DotCell> DotCells(const FrameBuffer& frame, int cols, int rows);

// Each text row of the frame (8 pixel rows) lands on the first terminal row
// of the rows its pixels cover, one character a cell from the left, in the
// text's colour; the other rows it covers are blank under its characters.

// The text of a cell with `dots`: U+2800 + dots in UTF-8, or in ASCII ' '
// (no dot), '.' (1-2 dots), ':' (3-5) or '#' (6-8).
std::string DotGlyph(std::uint8_t dots, bool utf8);

// The text of a cell: its character where it has one (UTF-8 or the ASCII
// stand-in), else its dots.
std::string CellGlyph(const DotCell& cell, bool utf8);

}  // namespace klvd
