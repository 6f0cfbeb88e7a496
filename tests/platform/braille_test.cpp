// The plot's frame buffer as braille cells: which dot each pixel lands on,
// that nothing lit is lost at any terminal size, the cell colours and the
// ASCII fall-back.
#include "platform/braille.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/frame_buffer.h"

namespace klvd {
namespace {

TEST(DotCells, EachPixelLandsOnItsDot) {
  // 80 x 25 cells: 160 x 100 dots, a dot is 4 x 2 pixels.
  struct Case {
    int x, y;
    int cell;
    std::uint8_t dots;
  };
  const Case cases[] = {
      {0, 0, 0, 0x01},   {3, 1, 0, 0x01},   {0, 2, 0, 0x02},    {0, 5, 0, 0x04},
      {0, 6, 0, 0x40},   {4, 0, 0, 0x08},   {7, 3, 0, 0x10},    {5, 4, 0, 0x20},
      {6, 7, 0, 0x80},   {8, 0, 1, 0x01},   {0, 8, 80, 0x01},   {639, 199, 1999, 0x80},
      {639, 0, 79, 0x08}, {0, 199, 1920, 0x40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "pixel " << c.x << "," << c.y);
    FrameBuffer frame;
    frame.SetPixel(c.x, c.y, 15);
    std::vector<DotCell> cells = DotCells(frame, 80, 25);
    ASSERT_EQ(cells.size(), 2000u);
    for (std::size_t i = 0; i < cells.size(); ++i) {
      if (static_cast<int>(i) == c.cell) {
        EXPECT_EQ(cells[i].dots, c.dots);
        EXPECT_EQ(cells[i].colour, 15);
      } else if (cells[i].dots != 0 || cells[i].colour != -1) {
        ADD_FAILURE() << "cell " << i << " lit too";
      }
    }
  }
}

TEST(DotCells, NoLitPixelIsLostAtAnySize) {
  struct Size {
    int cols, rows;
  };
  // Smaller, uneven and larger than the frame in dots.
  const Size sizes[] = {{80, 25}, {83, 31}, {132, 43}, {400, 60}, {97, 26}};
  for (Size size : sizes) {
    SCOPED_TRACE(::testing::Message() << size.cols << " x " << size.rows);
    // One-pixel lines at every position cost too long: a sample of rows and
    // columns, odd and even.
    for (int y : {0, 1, 2, 3, 50, 77, 101, 198, 199}) {
      FrameBuffer frame;
      frame.Line(0, y, 639, y, 15);
      std::vector<DotCell> cells = DotCells(frame, size.cols, size.rows);
      for (int col = 0; col < size.cols; ++col) {
        bool any = false;
        for (int row = 0; row < size.rows; ++row) any = any || cells[row * size.cols + col].dots != 0;
        if (!any) ADD_FAILURE() << "row " << y << " missing in column " << col;
      }
    }
    for (int x : {0, 1, 2, 5, 99, 320, 333, 638, 639}) {
      FrameBuffer frame;
      frame.Line(x, 0, x, 199, 15);
      std::vector<DotCell> cells = DotCells(frame, size.cols, size.rows);
      for (int row = 0; row < size.rows; ++row) {
        bool any = false;
        for (int col = 0; col < size.cols; ++col) any = any || cells[row * size.cols + col].dots != 0;
        if (!any) ADD_FAILURE() << "column " << x << " missing in row " << row;
      }
    }
  }
}

TEST(DotCells, AllLitFillsEveryDot) {
  FrameBuffer frame;
  for (int y = 0; y < 200; ++y) frame.Line(0, y, 639, y, 1);
  for (const DotCell& cell : DotCells(frame, 81, 27)) {
    ASSERT_EQ(cell.dots, 0xff);
  }
}

TEST(DotCells, CellColourIsTheMostCommonLitColour) {
  struct Case {
    const char* name;
    bool sixteen;
    int background;
    std::vector<int> colours;  // pixels (0..n-1, 0) of the first cell
    int want;
  };
  const Case cases[] = {
      {"most common wins", true, 0, {2, 2, 2, 14}, 2},
      {"a tie goes to the brighter", true, 0, {2, 14, 2, 14}, 14},
      {"two colours show white", false, 0, {2, 2, 4}, 15},
      {"the background's colour is not lit", true, 4, {4, 4, 4, 3}, 3},
      {"nothing lit", true, 4, {4, 4}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameBuffer frame;
    frame.sixteenColors = c.sixteen;
    frame.background = c.background;
    for (std::size_t i = 0; i < c.colours.size(); ++i) frame.SetPixel(static_cast<int>(i), 0, c.colours[i]);
    EXPECT_EQ(DotCells(frame, 80, 25)[0].colour, c.want);
  }
}

// The plot's texts are characters, not squeezed glyph dots, on every
// terminal size; a line through a text row's other cells keeps its dots.
TEST(DotCells, TextCellsShowTheirCharactersOnTheFirstRowTheyCover) {
  struct Case {
    int cols, rows;
    int textRow, terminalRow;  // text row 1-25 and the terminal row (0-based) it lands on
  };
  const Case cases[] = {{80, 25, 1, 0}, {80, 25, 24, 23}, {100, 30, 24, 27}, {80, 50, 25, 48}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.cols << "x" << c.rows << " text row " << c.textRow);
    FrameBuffer frame;
    frame.sixteenColors = true;
    frame.foreground = 14;
    GraphicsFont font;  // no glyphs: the characters come from the text layer alone
    frame.PutText(c.textRow, 3, "F1", font);
    frame.Line(0, (c.textRow - 1) * 8, 639, (c.textRow - 1) * 8, 15);
    std::vector<DotCell> cells = DotCells(frame, c.cols, c.rows);
    const auto at = [&](int row, int col) { return cells[static_cast<std::size_t>(row * c.cols + col)]; };
    EXPECT_EQ(at(c.terminalRow, 2).text, 'F');
    EXPECT_EQ(at(c.terminalRow, 3).text, '1');
    EXPECT_EQ(at(c.terminalRow, 2).colour, 14);
    EXPECT_EQ(CellGlyph(at(c.terminalRow, 2), true), "F");
    EXPECT_EQ(at(c.terminalRow, 0).text, 0);
    EXPECT_NE(at(c.terminalRow, 0).dots, 0);
  }
  FrameBuffer frame;
  GraphicsFont font;
  frame.PutText(1, 1, "\xb3", font);  // a box character
  std::vector<DotCell> cells = DotCells(frame, 80, 25);
  EXPECT_EQ(CellGlyph(cells[0], true), "\u2502");
  EXPECT_EQ(CellGlyph(cells[0], false), "|");
  frame.Clear();
  EXPECT_EQ(DotCells(frame, 80, 25)[0].text, 0);
}

TEST(DotGlyph, BrailleCharactersAndAsciiByDensity) {
  struct Case {
    std::uint8_t dots;
    const char* utf8;
    char ascii;
  };
  const Case cases[] = {
      {0x00, "\u2800", ' '}, {0x01, "\u2801", '.'}, {0x41, "\u2841", '.'}, {0x07, "\u2807", ':'},
      {0x1f, "\u281f", ':'}, {0x3f, "\u283f", '#'}, {0xff, "\u28ff", '#'}, {0x80, "\u2880", '.'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.dots));
    EXPECT_EQ(DotGlyph(c.dots, true), c.utf8);
    EXPECT_EQ(DotGlyph(c.dots, false), std::string(1, c.ascii));
  }
}

}  // namespace
}  // namespace klvd
