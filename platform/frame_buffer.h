// FrameBuffer: the 640 x 200 graphics screen of the plot, as colour indices
// of the 16-colour palette (0 black ... 15 bright white). The drawing
// operations are the ones the plot is specified in; a Display shows the
// buffer (sixel or braille) and a PNG file can be written from it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace klvd {

// The 8 x 8 glyphs used for text over the graphics, by character code; a
// code without a glyph draws as a blank.
struct GraphicsFont {
  std::array<std::array<std::uint8_t, 8>, 256> glyphs{};  // row bytes, bit 7 = left pixel
  bool loaded = false;
};

class FrameBuffer {
 public:
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 200;

  FrameBuffer();

  // Mode: two-colour (index 15 shows as the foreground, 0 as the
  // background) or sixteen colours.
  bool sixteenColors = false;
  // The current foreground and background colours (indices); Clear fills
  // with the background.
  int foreground = 15;
  int background = 0;

  void Clear();
  // Pixels outside the screen are ignored.
  void SetPixel(int x, int y, int colour);
  int Pixel(int x, int y) const;
  // A straight line between two points, both ends included; real
  // coordinates are rounded to whole pixels (halves to even) first.
  void Line(double x0, double y0, double x1, double y1, int colour);
  void Line(double x0, double y0, double x1, double y1) { Line(x0, y0, x1, y1, foreground); }

  // Text over the graphics in 8 x 8 cells: row 1..25, column 1..80; each
  // glyph's set pixels in the foreground colour and its clear pixels in the
  // background colour. Text past column 80 is cut.
  void PutText(int row, int column, const std::string& text, const GraphicsFont& font);

  // The palette index of every pixel, row by row.
  const std::vector<std::uint8_t>& Pixels() const { return pixels_; }

 private:
  std::vector<std::uint8_t> pixels_;
};

// The red, green and blue of palette index 0-15 (the PC's 16 colours).
struct Rgb {
  std::uint8_t r, g, b;
};
Rgb PaletteColor(int index);

// The colour a pixel shows in: in the two-colour mode every non-zero index
// is the foreground (white) and 0 is black.
Rgb ShownColor(const FrameBuffer& frame, int index);

}  // namespace klvd
