/*
 * Draws lines, single pixels and text into a FrameBuffer and compares the colour indices it then
 * holds with hand-worked or separately drawn results. Most checks go through SetPixels, which
 * turns the whole screen into a set of points, so stray pixels fail a test as surely as missing
 * ones. Pixel coordinates count from 0, text rows and columns from 1. The last test leaves the
 * stored indices aside and checks which RGB colour an index is shown as in each mode.
 */
#include "platform/frame_buffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <utility>
#include <vector>

namespace klvd {
namespace {

using Points = std::set<std::pair<int, int>>;

// Only non-zero indices count, so anything drawn in colour 0 is invisible here and has to be
// checked with Pixel. The set orders points by x and then by y, whatever order they were drawn in.
Points SetPixels(const FrameBuffer& frame) {
  Points points;
  for (int y = 0; y < FrameBuffer::kHeight; ++y)
    for (int x = 0; x < FrameBuffer::kWidth; ++x)
      if (frame.Pixel(x, y) != 0) points.insert({x, y});
  return points;
}

struct LineCase {
  const char* what;
  double x0, y0, x1, y1;
  Points expected;
};

TEST(FrameBufferLine, DrawsTheBresenhamPixelsWithBothEnds) {
  const LineCase cases[] = {
      {"one point", 5, 5, 5, 5, {{5, 5}}},
      {"horizontal", 2, 3, 6, 3, {{2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}}},
      {"vertical upwards", 7, 4, 7, 1, {{7, 1}, {7, 2}, {7, 3}, {7, 4}}},
      {"shallow", 0, 0, 5, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
      {"steep", 0, 0, 2, 5, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}}},
      {"diagonal right to left", 4, 0, 0, 4, {{4, 0}, {3, 1}, {2, 2}, {1, 3}, {0, 4}}},
      // Halves go to the even neighbour: 0.5 -> 0, 1.5 -> 2, 2.5 -> 2, 3.5 -> 4.
      {"halves to even", 0.5, 1.5, 2.5, 1.5, {{0, 2}, {1, 2}, {2, 2}}},
      {"halves to even upwards", 3.5, 2.5, 3.5, 0.5, {{4, 0}, {4, 1}, {4, 2}}},
      {"other fractions to nearest", 1.4, 0.6, 1.6, 0.6, {{1, 1}, {2, 1}}},
      {"off the left edge", -3, 0, 2, 0, {{0, 0}, {1, 0}, {2, 0}}},
      {"corner pixels", 639, 199, 639, 199, {{639, 199}}},
  };
  for (const LineCase& c : cases) {
    FrameBuffer frame;
    frame.Line(c.x0, c.y0, c.x1, c.y1, 7);
    EXPECT_EQ(SetPixels(frame), c.expected) << c.what;
  }
}

TEST(FrameBufferLine, ShallowLinesHaveOnePixelPerColumnAndMeetTheirEnds) {
  const int ends[][4] = {{0, 0, 639, 199}, {639, 0, 0, 199}, {10, 150, 600, 20}, {14, 169, 636, 11}, {3, 3, 400, 4}};
  for (const auto& e : ends) {
    FrameBuffer frame;
    frame.Line(e[0], e[1], e[2], e[3], 15);
    const Points points = SetPixels(frame);
    // Both ends are drawn, hence the extra one: from x = 14 to x = 636 there are 623 columns.
    const int columns = std::abs(e[2] - e[0]) + 1;
    EXPECT_EQ(points.size(), static_cast<std::size_t>(columns)) << e[0] << "," << e[1] << " to " << e[2] << "," << e[3];
    EXPECT_TRUE(points.count({e[0], e[1]}));
    EXPECT_TRUE(points.count({e[2], e[3]}));
    // Neighbouring pixels touch: the line has no gaps.
    std::vector<std::pair<int, int>> ordered(points.begin(), points.end());
    // The points are sorted by x first, so a step of exactly 1 in x means that no column is
    // skipped and none holds two pixels.
    for (std::size_t i = 1; i < ordered.size(); ++i) {
      EXPECT_EQ(ordered[i].first - ordered[i - 1].first, 1);
      EXPECT_LE(std::abs(ordered[i].second - ordered[i - 1].second), 1);
    }
  }
}

TEST(FrameBufferLine, UsesTheForegroundWhenNoColourIsGivenAndDrawsColourZero) {
  FrameBuffer frame;
  frame.foreground = 12;
  frame.Line(0, 0, 3, 0);
  EXPECT_EQ(frame.Pixel(2, 0), 12);
  // An explicit 0 is a colour to draw with and must not be mistaken for a missing argument, which
  // would give the foreground 12.
  frame.Line(1, 0, 2, 0, 0);
  EXPECT_EQ(frame.Pixel(0, 0), 12);
  EXPECT_EQ(frame.Pixel(1, 0), 0);
  EXPECT_EQ(frame.Pixel(3, 0), 12);
}

TEST(FrameBufferLine, UnusableCoordinatesNeitherCrashNorHang) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  FrameBuffer frame;
  // One NaN in either end is enough to drop the whole line.
  frame.Line(nan, 0, 10, 10, 15);
  frame.Line(0, 0, 10, nan, 15);
  EXPECT_TRUE(SetPixels(frame).empty());
  // Far-off ends are held at a 16-bit range: the visible part is drawn.
  frame.Line(-inf, 100, inf, 100, 15);
  frame.Line(5, 1e300, 5, -1e300, 15);
  EXPECT_EQ(frame.Pixel(0, 100), 15);
  EXPECT_EQ(frame.Pixel(639, 100), 15);
  EXPECT_EQ(frame.Pixel(5, 0), 15);
  EXPECT_EQ(frame.Pixel(5, 199), 15);
}

TEST(FrameBufferPixels, OffScreenIsIgnoredAndClearGoesToIndexZero) {
  FrameBuffer frame;
  frame.SetPixel(-1, 0, 15);
  frame.SetPixel(640, 0, 15);
  frame.SetPixel(0, 200, 15);
  EXPECT_TRUE(SetPixels(frame).empty());
  EXPECT_EQ(frame.Pixel(-1, -1), 0);
  frame.SetPixel(3, 4, 9);
  // Clear stores index 0 and not the background's number. The background only matters when an
  // index is turned into a shown colour.
  frame.background = 1;
  frame.Clear();
  EXPECT_TRUE(SetPixels(frame).empty());
}

// Gives each row of a glyph its own bits, so that a swapped character or row shows up. The cast
// keeps the low eight bits: row 0 of 'A' is 65 * 7 = 455, stored as 199, and row 0 of 'B' is 462,
// stored as 206.
GraphicsFont PatternFont() {
  GraphicsFont font;
  font.loaded = true;
  for (int c = 0; c < 256; ++c)
    for (int r = 0; r < 8; ++r)
      font.glyphs[static_cast<std::size_t>(c)][static_cast<std::size_t>(r)] = static_cast<std::uint8_t>(c * 7 + r * 31);
  font.glyphs[' '] = {};
  return font;
}

TEST(FrameBufferText, GlyphBitsInTheForegroundAndClearBitsInIndexZero) {
  const GraphicsFont font = PatternFont();
  FrameBuffer frame;
  frame.Line(0, 12, 639, 12, 4);  // something under and beside the text
  frame.foreground = 14;
  frame.PutText(2, 3, "AB", font);
  for (int i = 0; i < 2; ++i) {
    const auto& glyph = font.glyphs[static_cast<std::size_t>('A' + i)];
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 8; ++c) {
        // Row 2 covers y = 8 to 15. 'A' in column 3 covers x = 16 to 23 and 'B' x = 24 to 31,
        // which makes x = 15 and x = 32 the nearest pixels outside the text. The top bit of a
        // glyph byte is the leftmost pixel.
        const int x = (3 + i - 1) * 8 + c, y = 8 + r;
        EXPECT_EQ(frame.Pixel(x, y), (glyph[static_cast<std::size_t>(r)] & (0x80 >> c)) ? 14 : 0) << x << "," << y;
      }
  }
  // Cells around the text are untouched.
  EXPECT_EQ(frame.Pixel(15, 12), 4);
  EXPECT_EQ(frame.Pixel(32, 12), 4);
}

TEST(FrameBufferText, TextPastTheScreenIsCutAndNoFontDrawsBlanks) {
  const GraphicsFont font = PatternFont();
  FrameBuffer frame;
  frame.PutText(25, 79, "XYZ", font);  // Z would be column 81
  frame.PutText(26, 1, "XYZ", font);
  frame.PutText(0, 1, "XYZ", font);
  frame.PutText(3, -1, "XYZ", font);  // only Z lands, in column 1
  // The reference frame is drawn with text that fits, so the strings put in rows 26 and 0 must
  // have left nothing at all.
  FrameBuffer expected;
  expected.PutText(25, 79, "XY", font);
  expected.PutText(3, 1, "Z", font);
  EXPECT_EQ(frame.Pixels(), expected.Pixels());

  GraphicsFont none;
  FrameBuffer blanked;
  blanked.Line(0, 0, 639, 0, 15);
  blanked.PutText(1, 2, "HELLO", none);
  // Without a loaded font the five cells are still cleared. They start in column 2, so x = 8 to 47
  // turn to 0 and the line survives on both sides.
  for (int x = 0; x < 640; ++x) EXPECT_EQ(blanked.Pixel(x, 0), (x < 8 || x >= 48) ? 15 : 0) << x;
}

TEST(FrameBufferColours, ThePcPaletteAndWhatEachModeShows) {
  const struct {
    int index;
    Rgb rgb;
  } palette[] = {{0, {0, 0, 0}},        {1, {0, 0, 0xAA}},       {2, {0, 0xAA, 0}},       {3, {0, 0xAA, 0xAA}},
                 {4, {0xAA, 0, 0}},     {5, {0xAA, 0, 0xAA}},    {6, {0xAA, 0x55, 0}},    {7, {0xAA, 0xAA, 0xAA}},
                 {8, {0x55, 0x55, 0x55}}, {9, {0x55, 0x55, 0xFF}}, {10, {0x55, 0xFF, 0x55}}, {11, {0x55, 0xFF, 0xFF}},
                 {12, {0xFF, 0x55, 0x55}}, {13, {0xFF, 0x55, 0xFF}}, {14, {0xFF, 0xFF, 0x55}}, {15, {0xFF, 0xFF, 0xFF}}};
  FrameBuffer two;
  FrameBuffer sixteen;
  sixteen.sixteenColors = true;
  sixteen.background = 1;
  for (const auto& p : palette) {
    EXPECT_EQ(PaletteColor(p.index), p.rgb) << p.index;
    const Rgb black{0, 0, 0}, white{0xFF, 0xFF, 0xFF};
    EXPECT_EQ(ShownColor(two, p.index), p.index == 0 ? black : white) << p.index;
    // Index 0 takes the background's colour, so colour 0 erases to it.
    EXPECT_EQ(ShownColor(sixteen, p.index), p.index == 0 ? PaletteColor(1) : p.rgb) << p.index;
  }
}

}  // namespace
}  // namespace klvd
