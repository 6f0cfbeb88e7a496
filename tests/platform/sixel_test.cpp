// Sixel encoding of the plot's frame buffer, read back by a small decoder,
// and the reading of the terminal's answers about its graphics.
#include "platform/sixel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <vector>

#include "platform/frame_buffer.h"

namespace klvd {
namespace {

// What a sixel string paints: the colour (r, g, b in percent) of every
// pixel, -1 where nothing was painted. Fails the test on anything a
// terminal would not take: a pixel outside the raster, an unknown
// register, a missing introducer or terminator.
struct Decoded {
  int width = 0;
  int height = 0;
  std::map<int, std::array<int, 3>> registers;
  // Stored row by row, so the pixel at x, y is element y * width + x. The size is fixed when the
  // raster attributes are read.
  std::vector<std::array<int, 3>> pixels;  // {-1,-1,-1} not painted
  int bands = 0;

  // The position is not checked, so callers must stay inside width and height.
  std::array<int, 3> At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

// One pass over the text, with the register in use, the column x and the top row of the band as
// its state. Most mismatches are recorded and decoding goes on; a byte outside the sixel range or
// a pixel outside the raster ends it early and returns what was painted so far.
Decoded Decode(const std::string& text) {
  Decoded d;
  EXPECT_EQ(text.rfind("\033Pq", 0), 0u) << "no DCS sixel introducer";
  EXPECT_GE(text.size(), 5u);
  EXPECT_EQ(text.substr(text.size() - 2), "\033\\") << "no string terminator";
  // Skips the three introducer bytes, and `end` leaves out the two bytes of the terminator, so the
  // loop sees only the picture data.
  std::size_t i = 3;
  const std::size_t end = text.size() - 2;
  // Moves `i` past the digits it reads. With no digit at `i` it returns 0 and stays where it is.
  auto number = [&]() {
    int value = 0;
    while (i < end && text[i] >= '0' && text[i] <= '9') value = value * 10 + (text[i++] - '0');
    return value;
  };
  // Always gives at least one value, and a left-out value counts as 0: "1;;3" gives 1, 0, 3.
  auto numbers = [&]() {
    std::vector<int> values{number()};
    while (i < end && text[i] == ';') {
      ++i;
      values.push_back(number());
    }
    return values;
  };
  int current = -1;
  int x = 0, top = 0;
  // The first band has no '-' in front of it, so the count starts at one.
  d.bands = 1;
  while (i < end) {
    char c = text[i];
    if (c == '"') {
      ++i;
      std::vector<int> raster = numbers();
      EXPECT_EQ(raster.size(), 4u);
      // The first two values are the pixel aspect ratio and are not kept; the last two are width
      // and height. Every pixel starts as not painted, so gaps left by the encoder can be found
      // later.
      if (raster.size() == 4) {
        d.width = raster[2];
        d.height = raster[3];
        d.pixels.assign(static_cast<std::size_t>(d.width * d.height), {-1, -1, -1});
      }
    } else if (c == '#') {
      ++i;
      std::vector<int> values = numbers();
      // Five values set a register and select it, as in "#1;2;67;0;0"; a single value, as in "#1",
      // only selects one that was set before.
      if (values.size() == 5) {
        EXPECT_EQ(values[1], 2) << "colours are given as RGB";
        d.registers[values[0]] = {values[2], values[3], values[4]};
      } else {
        EXPECT_EQ(values.size(), 1u);
        EXPECT_TRUE(d.registers.count(values[0])) << "register " << values[0] << " used before it is set";
      }
      current = values[0];
    } else if (c == '$') {
      // Back to the left edge of the same band, so that another colour can be painted over the
      // columns already passed.
      ++i;
      x = 0;
    } else if (c == '-') {
      ++i;
      x = 0;
      // A band is six pixel rows high, so the next one starts six rows further down, again at the
      // left edge.
      top += 6;
      ++d.bands;
    } else {
      // A data byte paints one column unless a repeat count stands before it: "!640~" paints 640
      // columns with the pattern of '~'.
      int count = 1;
      if (c == '!') {
        ++i;
        count = number();
        EXPECT_GT(count, 0);
        c = text[i];
      }
      ++i;
      if (c < 63 || c > 126) {
        ADD_FAILURE() << "unexpected byte " << static_cast<int>(c) << " at " << i - 1;
        return d;
      }
      // Bit 0 is the top row of the band. '@' is 64, which leaves 1: the top row alone. 'N' is 78,
      // which leaves 15: rows 0 to 3. '?' leaves 0 and only moves on by one column.
      const int bits = c - 63;
      for (int k = 0; k < count; ++k, ++x) {
        for (int r = 0; r < 6; ++r) {
          // A clear bit leaves the pixel as it is, so what an earlier colour painted in this band
          // survives the later passes.
          if ((bits & (1 << r)) == 0) continue;
          // Only set bits are checked. A last band of fewer than six rows is therefore accepted as
          // long as the bits below the raster are clear.
          if (x >= d.width || top + r >= d.height) {
            ADD_FAILURE() << "pixel outside the raster at " << x << "," << top + r;
            return d;
          }
          d.pixels[static_cast<std::size_t>((top + r) * d.width + x)] = d.registers[current];
        }
      }
    }
  }
  return d;
}

// Scales 0-255 to whole percent, rounded to nearest: 170 gives (17000 + 127) / 255 = 67, and 255
// gives 100.
std::array<int, 3> PercentOf(Rgb rgb) {
  auto p = [](int v) { return (v * 100 + 127) / 255; };
  return {p(rgb.r), p(rgb.g), p(rgb.b)};
}

// Every pixel of a picture scaled by whole factors shows its frame pixel.
void ExpectScaledCopy(const FrameBuffer& frame, const Decoded& d, int xFactor, int yFactor) {
  // The pixel loop divides by the factors to find the frame pixel, so the size has to be an exact
  // multiple before any pixel is compared.
  ASSERT_EQ(d.width, FrameBuffer::kWidth * xFactor);
  ASSERT_EQ(d.height, FrameBuffer::kHeight * yFactor);
  // Stops after five wrong pixels, because one mistake in the encoder could otherwise report many
  // thousands.
  int wrong = 0;
  for (int y = 0; y < d.height && wrong < 5; ++y) {
    for (int x = 0; x < d.width && wrong < 5; ++x) {
      // Whole-number division: with a factor of 2, columns 2 and 3 both have to show frame column
      // 1.
      auto want = PercentOf(ShownColor(frame, frame.Pixel(x / xFactor, y / yFactor)));
      if (d.At(x, y) != want) {
        ++wrong;
        ADD_FAILURE() << "pixel " << x << "," << y << " is " << d.At(x, y)[0] << ";" << d.At(x, y)[1] << ";"
                      << d.At(x, y)[2];
      }
    }
  }
}

// A frame with something of everything: colours, lines, single pixels in
// the last row and column.
FrameBuffer Sample(bool sixteen) {
  FrameBuffer frame;
  frame.sixteenColors = sixteen;
  frame.Line(0, 9, 639, 9, 15);
  frame.Line(14, 11, 14, 169, 14);
  frame.Line(14, 169, 636, 20, 10);
  frame.Line(0, 0, 639, 199, 4);
  // The single pixels come after the lines, so that no line is drawn over them.
  frame.SetPixel(639, 199, 9);
  frame.SetPixel(0, 199, 1);
  frame.SetPixel(639, 0, 7);
  return frame;
}

TEST(EncodeSixel, DecodesBackToTheFrameAtItsOwnSizeAndDoubled) {
  // Both colour modes go through the same three sizes; 640 by 400 doubles the rows only.
  for (bool sixteen : {false, true}) {
    SCOPED_TRACE(sixteen ? "16 colours" : "2 colours");
    FrameBuffer frame = Sample(sixteen);
    ExpectScaledCopy(frame, Decode(EncodeSixel(frame, 640, 200)), 1, 1);
    ExpectScaledCopy(frame, Decode(EncodeSixel(frame, 640, 400)), 1, 2);
    ExpectScaledCopy(frame, Decode(EncodeSixel(frame, 1280, 400)), 2, 2);
  }
}

TEST(EncodeSixel, PaletteHoldsOnlyTheColoursShown) {
  FrameBuffer two = Sample(false);
  Decoded d = Decode(EncodeSixel(two, 640, 200));
  // The sample draws with seven colour indices, yet in this mode every lit pixel looks the same,
  // so two registers are enough.
  ASSERT_EQ(d.registers.size(), 2u) << "two-colour mode: black and white only";
  std::vector<std::array<int, 3>> colours;
  for (auto& [n, rgb] : d.registers) colours.push_back(rgb);
  // Sorted because the test does not care which register number holds which colour.
  std::sort(colours.begin(), colours.end());
  EXPECT_EQ(colours[0], (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(colours[1], (std::array<int, 3>{100, 100, 100}));

  FrameBuffer sixteen = Sample(true);
  d = Decode(EncodeSixel(sixteen, 640, 200));
  EXPECT_EQ(d.registers.size(), 8u) << "background and the 7 drawing colours";
  bool hasRed = false;
  for (auto& [n, rgb] : d.registers) hasRed = hasRed || rgb == std::array<int, 3>{67, 0, 0};
  EXPECT_TRUE(hasRed) << "index 4 is AA0000: 67% red";
}

TEST(EncodeSixel, BackgroundColourFillsTheUnlitPixels) {
  FrameBuffer frame;
  frame.sixteenColors = true;
  frame.background = 1;
  frame.SetPixel(10, 10, 15);
  // Pixels (11, 10) and (0, 0) look the same although only one of them was drawn, so the palette
  // needs two registers, not three.
  frame.SetPixel(11, 10, 1);  // the background's own colour: not a colour of its own
  Decoded d = Decode(EncodeSixel(frame, 640, 200));
  EXPECT_EQ(d.registers.size(), 2u);
  EXPECT_EQ(d.At(0, 0), PercentOf(PaletteColor(1)));
  EXPECT_EQ(d.At(11, 10), PercentOf(PaletteColor(1)));
  EXPECT_EQ(d.At(10, 10), PercentOf(PaletteColor(15)));
}

TEST(EncodeSixel, RunsAreCompressedAndBandsAreSixRows) {
  FrameBuffer blank;
  std::string text = EncodeSixel(blank, 640, 400);
  // 400 rows: 66 full bands and one of 4 rows, each one run of 640.
  EXPECT_EQ(std::count(text.begin(), text.end(), '-'), 66);
  // '-' stands between bands and not after the last, so 67 bands have 66 of them but 67 runs.
  EXPECT_EQ(std::count(text.begin(), text.end(), '!'), 67);
  EXPECT_NE(text.find("#0!640~"), std::string::npos);
  EXPECT_NE(text.find("#0!640N"), std::string::npos) << "the last band has rows 0-3 only";
  EXPECT_EQ(text.find('$'), std::string::npos) << "one colour: no second pass";
  EXPECT_LT(text.size(), 1000u);

  // Runs of up to three are written out.
  FrameBuffer dots;
  // Three columns lit in the top row only, each written as '@', which is 63 plus bit 0. "!3@"
  // would be no shorter than "@@@".
  dots.SetPixel(0, 0, 15);
  dots.SetPixel(1, 0, 15);
  dots.SetPixel(2, 0, 15);
  text = EncodeSixel(dots, 640, 200);
  EXPECT_NE(text.find("@@@"), std::string::npos) << text.substr(0, 80);
}

TEST(EncodeSixel, ScalingDownKeepsOnePixelLines) {
  // A 6 x 13 cell: the 80 x 25 area is 480 x 325 pixels.
  FrameBuffer frame;
  // Columns shrink from 640 to 480, four into three, so picking single source columns could skip
  // this line altogether. Rows grow from 200 to 325.
  frame.Line(101, 0, 101, 199, 15);
  frame.Line(0, 57, 639, 57, 15);
  frame.Line(0, 58, 639, 58, 2);  // a dimmer colour next to it loses
  Decoded d = Decode(EncodeSixel(frame, 480, 325));
  ASSERT_EQ(d.width, 480);
  ASSERT_EQ(d.height, 325);
  const auto white = PercentOf(PaletteColor(15));
  const auto black = PercentOf(PaletteColor(0));
  for (int y = 0; y < 325; y += 7) {
    // At least one white pixel is asked for, not exactly one: a sampled row or column may cross
    // both lines, and a frame row can cover two picture rows.
    int lit = 0;
    for (int x = 0; x < 480; ++x) lit += d.At(x, y) == white;
    EXPECT_GE(lit, 1) << "the vertical line is missing in row " << y;
  }
  for (int x = 0; x < 480; x += 5) {
    int lit = 0;
    for (int y = 0; y < 325; ++y) lit += d.At(x, y) == white;
    EXPECT_GE(lit, 1) << "the horizontal line is missing in column " << x;
  }
  int painted = 0;
  for (int y = 0; y < 325; ++y) {
    // Decode leaves -1 in pixels nobody painted, so black that was painted counts here and a gap
    // does not.
    for (int x = 0; x < 480; ++x) painted += d.At(x, y)[0] >= 0;
  }
  EXPECT_EQ(painted, 480 * 325) << "every pixel painted";
  // This is about frame pixel (400, 6), away from all the lines: keeping thin lines must not light
  // the background.
  EXPECT_EQ(d.At(300, 10), black);
}

TEST(EncodeSixel, SizesBelowOneArePainted) {
  FrameBuffer frame;
  frame.SetPixel(5, 5, 15);
  // Both sizes are raised to 1, so the whole frame falls into one pixel, where the single lit
  // pixel wins over 127,999 unlit ones.
  Decoded d = Decode(EncodeSixel(frame, 0, -3));
  EXPECT_EQ(d.width, 1);
  EXPECT_EQ(d.height, 1);
  EXPECT_EQ(d.At(0, 0), PercentOf(PaletteColor(15)));
}

TEST(TakeGraphicsAnswers, ReadsAnswersAndKeepsEverythingElse) {
  struct Case {
    const char* name;
    std::string input;
    std::string kept;
    bool sixel;
    bool attributes;
    int gw, gh, cw, ch;
  };
  // A 4 in the attributes answer means sixel only after the first value, which is the terminal's
  // class. In the graphics answer the second value is the status, and anything but 0 leaves the
  // size at zero. The cell answer gives height before width: "6;16;8t" is a cell 8 wide and 16
  // high.
  const Case cases[] = {
      {"vt340", "\033[?63;1;2;4;6;9;15;22c", "", true, true, 0, 0, 0, 0},
      {"tmux", "\033[?1;2c", "", false, true, 0, 0, 0, 0},
      {"4 as the class only", "\033[?4;6c", "", false, true, 0, 0, 0, 0},
      {"all three, keys around", "a\033[?2;0;800;480S\033[6;16;8tb\033[?62;4c\r", "ab\r", true, true, 800, 480,
       8, 16},
      {"geometry refused", "\033[?2;3;0S\033[?62c", "", false, true, 0, 0, 0, 0},
      {"key sequences stay", "\033[A\033[1;5D\033[?62;c\033OP", "\033[A\033[1;5D\033OP", false, true, 0, 0, 0, 0},
      {"no answer", "xyz\033[15~", "xyz\033[15~", false, false, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A copy, because the call takes the answers out of the string in place.
    std::string input = c.input;
    GraphicsAnswers answers;
    // True means that nothing was cut short, not that an answer was found: "no answer" gives true
    // as well.
    EXPECT_TRUE(TakeGraphicsAnswers(input, answers));
    EXPECT_EQ(input, c.kept);
    EXPECT_EQ(answers.sixel, c.sixel);
    EXPECT_EQ(answers.deviceAttributes, c.attributes);
    EXPECT_EQ(answers.graphicsWidth, c.gw);
    EXPECT_EQ(answers.graphicsHeight, c.gh);
    EXPECT_EQ(answers.cellWidth, c.cw);
    EXPECT_EQ(answers.cellHeight, c.ch);
  }
}

TEST(TakeGraphicsAnswers, AnAnswerCutShortWaitsForTheRest) {
  GraphicsAnswers answers;
  std::string input = "x\033[?63;1";
  // Until the final letter arrives, nothing is taken from the input and nothing is recorded, so
  // the caller can append the next bytes and call again.
  EXPECT_FALSE(TakeGraphicsAnswers(input, answers));
  EXPECT_FALSE(answers.deviceAttributes);
  EXPECT_EQ(input, "x\033[?63;1");
  // Completes the answer to "63;1;4", whose 4 means sixel; the x before it and the y after it are
  // kept as keys.
  input += ";4cy";
  EXPECT_TRUE(TakeGraphicsAnswers(input, answers));
  EXPECT_TRUE(answers.sixel);
  EXPECT_EQ(input, "xy");

  // A lone escape at the end may be the start of an answer, so it waits too.
  input = "q\033";
  EXPECT_FALSE(TakeGraphicsAnswers(input, answers));
  EXPECT_EQ(input, "q\033");
}

TEST(SixelPictureSize, TextAreaInPixelsFromWhatTheTerminalTells) {
  struct Case {
    const char* name;
    GraphicsAnswers answers;
    int xPixels, yPixels, cols, rows;
    PictureSize want;
  };
  GraphicsAnswers none;
  GraphicsAnswers cell6x13;
  cell6x13.cellWidth = 6;
  cell6x13.cellHeight = 13;
  GraphicsAnswers geometry;
  geometry.graphicsWidth = 960;
  geometry.graphicsHeight = 650;
  GraphicsAnswers small = cell6x13;
  small.graphicsWidth = 400;
  small.graphicsHeight = 300;
  // The picture covers 80 by 25 cells however large the terminal is. 1000 x 600 pixels over 100 x
  // 30 cells make a cell of 10 x 20, so 800 x 500; 960 x 650 over 120 x 50 make 8 x 13, so 640 x
  // 325. Window pixels win over the cell answer. In the last case 80 x 25 cells of 6 x 13 would be
  // 480 x 325, which is cut to the 400 x 300 the terminal allows.
  const Case cases[] = {
      {"nothing known", none, 0, 0, 80, 25, {640, 400}},
      {"window pixels", none, 800, 500, 80, 25, {800, 500}},
      {"window pixels, bigger terminal", none, 1000, 600, 100, 30, {800, 500}},
      {"cell size answer", cell6x13, 0, 0, 80, 25, {480, 325}},
      {"window pixels before the answer", cell6x13, 800, 400, 80, 25, {800, 400}},
      {"geometry over the grid", geometry, 0, 0, 120, 50, {640, 325}},
      {"never beyond the geometry", small, 0, 0, 80, 25, {400, 300}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PictureSize got = SixelPictureSize(c.answers, c.xPixels, c.yPixels, c.cols, c.rows);
    EXPECT_EQ(got.width, c.want.width);
    EXPECT_EQ(got.height, c.want.height);
  }
}

}  // namespace
}  // namespace klvd
