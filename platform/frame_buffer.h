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
  // The search for a font file has run (it runs once; `loaded` tells
  // whether it found one).
  bool searched = false;
};

class FrameBuffer {
 public:
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 200;

  FrameBuffer();

  // Mode: two-colour (index 0 shows black, every other index white) or
  // sixteen colours.
  bool sixteenColors = false;
  // The current foreground colour (index) and the background colour. As in
  // the PC's graphics modes, setting the background re-colours index 0: in
  // the sixteen-colour mode index 0 shows in the background's palette
  // colour, so whatever is drawn in colour 0 is erased to the background.
  int foreground = 15;
  int background = 0;

  // Every pixel to index 0 (the background).
  void Clear();
  // Pixels outside the screen are ignored.
  void SetPixel(int x, int y, int colour);
  int Pixel(int x, int y) const;
  // A straight line between two points, both ends included; real
  // coordinates are rounded to whole pixels (halves to even) first. Pixels
  // off the screen are skipped; a NaN coordinate draws nothing.
  void Line(double x0, double y0, double x1, double y1, int colour);
  void Line(double x0, double y0, double x1, double y1) { Line(x0, y0, x1, y1, foreground); }

  // Text over the graphics in 8 x 8 cells: row 1..25, column 1..80; each
  // glyph's set pixels in the foreground colour and its clear pixels in
  // index 0 (the background). Cells off the screen are cut. Without a
  // loaded font every character is a blank cell.
  void PutText(int row, int column, const std::string& text, const GraphicsFont& font);

  // The palette index of every pixel, row by row.
  const std::vector<std::uint8_t>& Pixels() const { return pixels_; }

  // What PutText wrote into text cell (row, column), 1-based: the
  // character code and its colour, or 0 / -1 where no text was put since
  // the last Clear. A display that cannot show the pixels finely enough
  // (braille cells) shows these characters instead, so the texts stay
  // readable.
  struct TextCell {
    std::uint8_t code = 0;
    int colour = -1;
  };
  static constexpr int kTextRows = kHeight / 8;
  static constexpr int kTextCols = kWidth / 8;
  TextCell TextAt(int row, int column) const;

 private:
  std::vector<std::uint8_t> pixels_;
  std::vector<TextCell> text_;
};

// The red, green and blue of palette index 0-15 (the PC's 16 colours).
struct Rgb {
  std::uint8_t r, g, b;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};
Rgb PaletteColor(int index);

// The colour pixel index `index` shows in on `frame`: in the two-colour
// mode 0 is black and every other index white; in the sixteen-colour mode
// 0 is the background's colour and every other index its palette colour.
Rgb ShownColor(const FrameBuffer& frame, int index);

}  // namespace klvd
