/*
 * Draws points, lines and text into a buffer of palette indices, and turns indices into colours
 * when they are shown. Line and PutText both write through SetPixel, which does the clipping and
 * masking. PutText also records its characters in a parallel grid of text cells, and Clear resets
 * both.
 */
#include "platform/frame_buffer.h"

#include <cmath>
#include <cstdlib>

namespace klvd {

namespace {

// Coordinates far off the screen are held at the range of the PC's 16-bit
// graphics coordinates, so a line to them stays a bounded amount of work.
constexpr double kCoordinateLimit = 32767;

// Halves to even: nearbyint under the default rounding mode.
int RoundCoordinate(double value) {
  // Limiting comes before the cast, because converting a double outside int's range is undefined.
  // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4.
  if (value > kCoordinateLimit) value = kCoordinateLimit;
  if (value < -kCoordinateLimit) value = -kCoordinateLimit;
  return static_cast<int>(std::nearbyint(value));
}

constexpr std::array<Rgb, 16> kPalette{{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};

}  // namespace

FrameBuffer::FrameBuffer()
    : pixels_(static_cast<std::size_t>(kWidth * kHeight), 0),
      text_(static_cast<std::size_t>(kTextRows * kTextCols)) {}

void FrameBuffer::Clear() {
  pixels_.assign(pixels_.size(), 0);
  text_.assign(text_.size(), TextCell{});
}

FrameBuffer::TextCell FrameBuffer::TextAt(int row, int column) const {
  if (row < 1 || row > kTextRows || column < 1 || column > kTextCols) return {};
  return text_[static_cast<std::size_t>((row - 1) * kTextCols + column - 1)];
}

void FrameBuffer::SetPixel(int x, int y, int colour) {
  if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return;
  pixels_[static_cast<std::size_t>(y * kWidth + x)] = static_cast<std::uint8_t>(colour & 15);
}

int FrameBuffer::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return 0;
  return pixels_[static_cast<std::size_t>(y * kWidth + x)];
}

void FrameBuffer::Line(double x0, double y0, double x1, double y1, int colour) {
  // NaN fails both limit comparisons in RoundCoordinate and would reach the cast, so it is stopped
  // here.
  if (std::isnan(x0) || std::isnan(y0) || std::isnan(x1) || std::isnan(y1)) return;
  int x = RoundCoordinate(x0), y = RoundCoordinate(y0);
  const int xEnd = RoundCoordinate(x1), yEnd = RoundCoordinate(y1);
  // Bresenham's algorithm with dy held negative, which serves all directions. From (0,0) to (3,1),
  // dx = 3, dy = -1 and error starts at 2; the pixels are (0,0), (1,0), (2,1), (3,1).
  const int dx = std::abs(xEnd - x), dy = -std::abs(yEnd - y);
  const int stepX = x < xEnd ? 1 : -1, stepY = y < yEnd ? 1 : -1;
  int error = dx + dy;
  for (;;) {
    SetPixel(x, y, colour);
    if (x == xEnd && y == yEnd) break;
    // Taken once, before either step changes `error`, so both tests see the same value and one
    // pass can move diagonally.
    const int twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x += stepX;
    }
    if (twice <= dx) {
      error += dx;
      y += stepY;
    }
  }
}

void FrameBuffer::PutText(int row, int column, const std::string& text, const GraphicsFont& font) {
  if (row < 1 || row > kHeight / 8) return;
  const int top = (row - 1) * 8;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const long cell = static_cast<long>(column) + static_cast<long>(i);
    // Cells left of the screen are skipped rather than ending the loop: "ABCD" at column -1 shows
    // C in column 1 and D in column 2.
    if (cell < 1) continue;
    if (cell > kWidth / 8) break;
    const int left = static_cast<int>(cell - 1) * 8;
    text_[static_cast<std::size_t>((row - 1) * kTextCols + cell - 1)] = {static_cast<std::uint8_t>(text[i]),
                                                                         foreground};
    const auto& glyph = font.glyphs[static_cast<unsigned char>(text[i])];
    for (int r = 0; r < 8; ++r) {
      // Without a font the cell is still blanked, and its character is already recorded for
      // TextAt.
      const std::uint8_t bits = font.loaded ? glyph[static_cast<std::size_t>(r)] : 0;
      for (int c = 0; c < 8; ++c) SetPixel(left + c, top + r, (bits & (0x80 >> c)) ? foreground : 0);
    }
  }
}

Rgb PaletteColor(int index) { return kPalette[static_cast<std::size_t>(index & 15)]; }

Rgb ShownColor(const FrameBuffer& frame, int index) {
  // The two-colour mode ignores `background`.
  if (!frame.sixteenColors) return index == 0 ? kPalette[0] : kPalette[15];
  return PaletteColor(index == 0 ? frame.background : index);
}

}  // namespace klvd
