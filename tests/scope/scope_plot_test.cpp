/*
 * Tests the scope plot from its arithmetic up to whole runs driven by keys. The first tests call
 * the scale and text functions directly. The ScopePlotPicture tests start a ScopePlotView and read
 * single pixels or text cells from its frame. The ScopePlotKeys tests queue keys on a test bench,
 * let the plot run to its end and often compare the last picture with one from a second view on
 * which the matching methods were called. Keys must be queued before the run starts, and a run
 * that reaches the key loop needs a last key that leaves it. ScopePlotPictureKey adds a temporary
 * working directory for the tests that save a picture.
 */
#include "scope/scope_plot.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <filesystem>
#include <limits>
#include <unistd.h>
#include <vector>

#include "base/numbers.h"
#include "editor/editor_buffer.h"
#include "kit/test_platform.h"
#include "platform/png_file.h"
#include "screen/keys.h"

namespace klvd {
namespace {

namespace fs = std::filesystem;

// The plot area spans 158 pixels, from y 11 to y 169, so pixelsPerDiv is unitsPerDiv x 158 /
// range, rounded. For 0.7 to 0 that is 0.1 x 158 / 0.7 = 22.57, giving 23; for 0 to -40 it is 5 x
// 158 / 40 = 19.75, giving 20.
TEST(ComputePlotScale, OneTwoFiveStepsGridSpacingAndZeroRow) {
  const struct {
    float max, min;
    float unitsPerDiv;
    int pixelsPerDiv, zeroRow;
  } cases[] = {
      {300, 0, 50, 26, 169},        // nearest(26.33); all positive: 0 at the bottom
      {100, 0, 20, 32, 169},        // a power of ten: f = 0, mantissa 2
      {0, 0, 0.2f, 32, 90},         // all zero: -0.5 to 0.5
      {1000, 0, 200, 32, 169},
      {0.7f, 0, 0.1f, 23, 169},
      {150, -150, 50, 26, 90},      // 169 - 150 x 158 / 300
      {0, -40, 5, 20, 11},          // all negative: 0 at the top
      {2000, -2000, 500, 20, 90},
      {5, 0, 0.5f, 16, 169},
      {20, 0, 5, 40, 169},          // just above log10(2): mantissa 5
  };
  for (const auto& c : cases) {
    const PlotScale s = ComputePlotScale(c.max, c.min);
    SCOPED_TRACE(::testing::Message() << "max " << c.max << " min " << c.min);
    EXPECT_FLOAT_EQ(s.unitsPerDiv, c.unitsPerDiv);
    EXPECT_EQ(s.pixelsPerDiv, c.pixelsPerDiv);
    EXPECT_EQ(s.zeroRow, c.zeroRow);
  }
  // An all-zero channel has no range to divide by, so it gets one of exactly 1 around zero, and
  // pixelsPerUnit is then 158 / 1.
  const PlotScale zero = ComputePlotScale(0, 0);
  EXPECT_EQ(zero.rangeMax, 0.5f);
  EXPECT_EQ(zero.rangeMin, -0.5f);
  EXPECT_EQ(zero.pixelsPerUnit, 158.0f);
  const PlotScale s300 = ComputePlotScale(300, 0);
  EXPECT_EQ(s300.pixelsPerUnit, 158.0f / 300.0f);
}

TEST(ComputePlotScale, RangesAtTheEndsOfTheFloatsStayFiniteAndUsable) {
  // big minus -big overflows a float to infinity, and the smallest denormal is the least step
  // above zero. Either could turn the division by the range into infinity or zero.
  const float big = FLT_MAX, tiny = std::numeric_limits<float>::denorm_min();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    const char* what;
    float max, min;
  } cases[] = {
      {"difference overflows", big, -big}, {"largest only", big, 0},     {"smallest step", tiny, 0},
      {"tiny negative", 0, -tiny},         {"NaN", nan, 0},             {"both NaN", nan, nan},
      {"a selection not spanning zero", -1, 1},
  };
  for (const auto& c : cases) {
    const PlotScale s = ComputePlotScale(c.max, c.min);
    EXPECT_TRUE(std::isfinite(s.range) && s.range > 0) << c.what;
    EXPECT_TRUE(std::isfinite(s.pixelsPerUnit) && s.pixelsPerUnit > 0) << c.what;
    EXPECT_TRUE(std::isfinite(s.unitsPerDiv)) << c.what;
    // A spacing of 0 would give the grid no step from one row to the next, so at least one pixel
    // must remain even for these ranges.
    EXPECT_GE(s.pixelsPerDiv, 1) << c.what;
    EXPECT_GE(s.zeroRow, plot::yTop) << c.what;
    EXPECT_LE(s.zeroRow, plot::yBottom) << c.what;
  }
  const PlotScale wide = ComputePlotScale(big, -big);
  // Where the difference overflows, the range is held at the largest float instead of becoming
  // infinite.
  EXPECT_EQ(wide.range, big);
  EXPECT_NEAR(wide.zeroRow, 169 - 158 / 2, 80);  // the minimum's share of a range held at FLT_MAX
}

// The total time is samples x interval / 2000 seconds, and a division is a tenth of it: 1000 x 40
// / 2000 = 20 seconds, so 2 per division. The texts keep a leading space on a positive number and
// drop the zero before the point, as in " .1 SEC".
TEST(PlotTexts, SecondsPerDivisionAndTotalTimeWithoutOverflow) {
  const PlotScale s = ComputePlotScale(300, 0);
  EXPECT_EQ(PlotScaleText(s, 1000, 40), "Y= 50 Units/Div    X= 2 Sec/Div");
  EXPECT_EQ(PlotTotalText(1000, 40), " 20 SEC");
  EXPECT_EQ(PlotScaleText(ComputePlotScale(0, 0), 200, 1), "Y= .2 Units/Div    X= .01 Sec/Div");
  EXPECT_EQ(PlotTotalText(200, 1), " .1 SEC");
  // Both factors are the largest 16-bit values, and their product, 1073676289, is far outside 16
  // bits. The multiplication has to be done in a wider type to reach 536838.1.
  EXPECT_EQ(PlotTotalText(32767, 32767), RealText(32767.0f * 32767.0f / 2000.0f) + " SEC");
  EXPECT_EQ(PlotTotalText(32767, 32767), " 536838.1 SEC");
}

// A font whose glyphs all differ, so a text on the picture can be told
// from any other.
GraphicsFont PatternFont() {
  GraphicsFont font;
  font.loaded = true;
  font.searched = true;
  for (int c = 0; c < 256; ++c)
    for (int r = 0; r < 8; ++r)
      font.glyphs[static_cast<std::size_t>(c)][static_cast<std::size_t>(r)] =
          static_cast<std::uint8_t>((c * 37 + r * 11) ^ (c >> 3));
  // The formula gives the space lit pixels too. It is blanked so that padding in a text must match
  // dark cells.
  font.glyphs[' '] = {};
  return font;
}

// Channels as columns of values; max and min as the parser keeps them.
ScopeDataSet MakeData(const std::vector<std::vector<float>>& channels, int interval = 4,
                      std::vector<std::string> names = {"PFB", "VCMD", "ICMD", "IFB", "VBUS"}) {
  // The maxima and minima start from what a new ScopeDataSet holds, not from the first sample, so
  // those starting values take part in the range.
  ScopeDataSet data;
  data.channelCount = static_cast<std::int16_t>(channels.size());
  data.interval = static_cast<std::int16_t>(interval);
  data.sampleCount = static_cast<std::int16_t>(channels.front().size());
  for (std::size_t k = 0; k < names.size() && k < 5; ++k) data.names[k] = names[k];
  // The first channel sets the number of rows. At least one channel is needed, and none may be
  // longer than the first, because the loop below writes values[i] for each of its samples.
  data.values.resize(channels.front().size());
  for (std::size_t k = 0; k < channels.size() && k < 5; ++k)
    for (std::size_t i = 0; i < channels[k].size(); ++i) {
      const float v = channels[k][i];
      data.values[i][k] = v;
      data.max[k] = std::max(data.max[k], v);
      data.min[k] = std::min(data.min[k], v);
    }
  return data;
}

std::vector<float> Ramp(int count, float from, float step) {
  std::vector<float> values;
  // Each value is computed from the start instead of adding the step repeatedly, so rounding
  // errors don't pile up. The last is from + step x (count - 1): Ramp(1000, -50, 0.25) ends at
  // 199.75.
  for (int i = 0; i < count; ++i) values.push_back(from + step * static_cast<float>(i));
  return values;
}

// The cells of `text` at (row, column) hold exactly the glyphs PutText
// draws there.
::testing::AssertionResult HasText(const FrameBuffer& frame, int row, int column, const std::string& text,
                                   const GraphicsFont& font) {
  // The text is drawn alone into an empty buffer, in the frame's own foreground colour, and its
  // cells are compared pixel by pixel. Stray pixels between the strokes therefore fail too. Rows
  // and columns count from 1 in cells of 8 pixels, so row 24 covers y 184 to 191. Cells past
  // column 80 are left out of the comparison.
  FrameBuffer expected;
  expected.foreground = frame.foreground;
  expected.PutText(row, column, text, font);
  for (int y = (row - 1) * 8; y < row * 8; ++y)
    for (int x = (column - 1) * 8; x < std::min<int>(column - 1 + static_cast<int>(text.size()), 80) * 8; ++x)
      if (frame.Pixel(x, y) != expected.Pixel(x, y))
        return ::testing::AssertionFailure() << "\"" << text << "\" at row " << row << " column " << column
                                             << " differs at pixel " << x << "," << y;
  return ::testing::AssertionSuccess();
}

class ScopePlotPicture : public ::testing::Test {
 protected:
  GraphicsFont font_ = PatternFont();
};

TEST_F(ScopePlotPicture, TheFrameTheAxesAndTheTraceEnds) {
  ScopePlotView view(MakeData({{0, 300}}), "T", font_);
  view.Start();
  const FrameBuffer& f = view.Frame();
  for (int x : {0, 1, 320, 638, 639}) {
    EXPECT_EQ(f.Pixel(x, 9), 15) << x;
    EXPECT_EQ(f.Pixel(x, 173), 15) << x;
  }
  for (int y : {9, 100, 173})
    for (int x : {0, 1, 638, 639}) EXPECT_EQ(f.Pixel(x, y), 15) << x << "," << y;
  // The pixels just inside the side lines are dark, which holds those lines to a width of two.
  EXPECT_EQ(f.Pixel(2, 100), 0);
  EXPECT_EQ(f.Pixel(637, 100), 0);
  for (int y = 11; y <= 169; ++y) {
    EXPECT_EQ(f.Pixel(13, y), 15) << y;
    EXPECT_EQ(f.Pixel(14, y), 15) << y;
  }
  // All positive: the zero line on y 169 from x 4 to 632, ticks every 26
  // pixels above it, the time ticks two pixels wide.
  EXPECT_EQ(f.Pixel(4, 169), 15);
  EXPECT_EQ(f.Pixel(632, 169), 15);
  EXPECT_EQ(f.Pixel(635, 169), 0);
  EXPECT_EQ(f.Pixel(3, 169), 0);
  // The ticks go up from the zero row in steps of pixelsPerDiv: 169, 169 - 26 = 143, and so on to
  // 169 - 6 x 26 = 13. The row 150 below lies between two of them and must be dark.
  for (int y : {169, 143, 117, 91, 65, 39, 13}) EXPECT_EQ(f.Pixel(4, y), 15) << y;
  EXPECT_EQ(f.Pixel(4, 150), 0);
  // A time division is 62 pixels. The right pixel of each tick is at 14 + 62n: 76, 138 and, for
  // the tenth, 634.
  for (int x : {75, 76, 137, 138, 633, 634}) EXPECT_EQ(f.Pixel(x, 167), 15) << x;
  // Two samples: 14 + 622 / 2 = 325; 0 on y 169, 300 (the maximum) on y 11.
  EXPECT_EQ(f.Pixel(14, 169), 15);
  EXPECT_EQ(f.Pixel(325, 11), 15);
  // The step between samples is 622 divided by the number of samples, not by the gaps between
  // them, so the trace ends one step short of the right end of the plot.
  EXPECT_EQ(f.Pixel(326, 11), 0);
  EXPECT_EQ(f.Pixel(170, 90), 15);  // the middle of the line between them
}

TEST_F(ScopePlotPicture, TracePointsFollowTheScale) {
  // Five samples: dx = 124.4; values against the range -100..400.
  const std::vector<float> values{400, -100, 0, 250, 37.5f};
  ScopePlotView view(MakeData({values}), "", font_);
  view.Start();
  const PlotScale& s = view.Scale();
  EXPECT_EQ(s.rangeMax, 400);
  EXPECT_EQ(s.rangeMin, -100);
  // Samples count from 1 and the first lies at x 14. The fifth is at 14 + 4 x 124.4 = 511.6, so x
  // 512; its value 37.5 is 137.5 above the minimum, so y = 169 - 137.5 x 158 / 500 = 125.55,
  // giving 126.
  const int expected[][2] = {{14, 11}, {138, 169}, {263, 137}, {387, 58}, {512, 126}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(RoundHalfEven(TraceX(i + 1, TraceStep(5))), expected[i][0]) << i;
    EXPECT_EQ(RoundHalfEven(TraceY(values[static_cast<std::size_t>(i)], s)), expected[i][1]) << i;
    EXPECT_EQ(view.Frame().Pixel(expected[i][0], expected[i][1]), 15) << i;
  }
}

TEST_F(ScopePlotPicture, RowTextsOfTheFrameAndOfTheSelection) {
  // Both channels are selected at the start, so the range joins them: the least value, -50, comes
  // from the first and the greatest, 999, from the second. The two names show that a label is cut
  // or padded to 8 characters.
  ScopePlotView view(MakeData({Ramp(1000, -50, 0.25f), Ramp(1000, 0, 1)}, 40, {"POSITION_FEEDBACK", "V"}),
                     "FROM HX", font_);
  view.Start();
  const FrameBuffer& f = view.Frame();
  // Title of 7: column nearest(40 - 3.5) = 36 (halves to even).
  EXPECT_TRUE(HasText(f, 1, 1, " 999 ", font_));
  EXPECT_TRUE(HasText(f, 1, 36, " FROM HX", font_));
  // The right-hand texts are set flush with column 80: 10 characters from column 71 here, 7 from
  // column 74 for the total time.
  EXPECT_TRUE(HasText(f, 1, 71, " # VAR = 2", font_));
  const std::string scale = "Y= 200 Units/Div    X= 2 Sec/Div";
  EXPECT_TRUE(HasText(f, 23, 1, "-50", font_));
  EXPECT_TRUE(HasText(f, 23, 24, scale, font_));  // nearest(40 - 16)
  EXPECT_TRUE(HasText(f, 23, 74, " 20 SEC", font_));
  EXPECT_TRUE(HasText(f, 24, 1, "<F1> = POSITION", font_));
  EXPECT_TRUE(HasText(f, 24, 17, "<F2> = V       ", font_));
  const std::string keys = "<F1>-1 <F2>-2 <F3>-3 <F4>-4 <F5>-5 <F6>V <F7>-All <F8>-Grid <F10>-Clr <Esc>-Exit";
  // Checks the expected string itself. HasText stops at column 80, so the tail of a longer string
  // would go unnoticed.
  EXPECT_EQ(keys.size(), 80u);
  EXPECT_TRUE(HasText(f, 25, 1, keys, font_));
}

TEST_F(ScopePlotPicture, LabelsOfFiveChannelsInTheirColumns) {
  ScopePlotView view(MakeData({{1}, {2}, {3}, {4}, {5}}), "", font_);
  view.Start();
  // Each label takes 15 characters, 7 for the key and 8 for the name, which leaves one blank
  // column before the next.
  const int columns[] = {1, 17, 33, 49, 65};
  const char* names[] = {"PFB     ", "VCMD    ", "ICMD    ", "IFB     ", "VBUS    "};
  for (int k = 0; k < 5; ++k)
    EXPECT_TRUE(HasText(view.Frame(), 24, columns[k], "<F" + std::to_string(k + 1) + "> = " + names[k], font_));
}

TEST_F(ScopePlotPicture, SixteenColourModeDrawsInTheForegroundOnTheBackground) {
  ScopePlotView view(MakeData({{0, 300}}), "T", font_);
  // The mode is set before Start, because Start already draws the picture whose colours are
  // checked.
  view.SetMode(true, 14, 1);
  view.Start();
  const FrameBuffer& f = view.Frame();
  EXPECT_EQ(f.Pixel(0, 9), 14);
  EXPECT_EQ(f.Pixel(325, 11), 14);
  // The dot is one time division right of the axis, 14 + 62, and one grid step above the zero row,
  // 169 - 26.
  EXPECT_EQ(f.Pixel(76, 143), 15);  // a grid dot keeps colour 15
  // The background isn't written into the pixels. An unlit pixel stays 0, and ShownColor turns it
  // into the background colour.
  EXPECT_EQ(ShownColor(f, f.Pixel(300, 100)), PaletteColor(1));
}

// The plot run from the key loop on the test bench.
class ScopePlotKeys : public ::testing::Test {
 protected:
  void SetUp() override { bench.program.scope.plotFont = PatternFont(); }

  // Runs the plot of `data` with the keys given, then Esc.
  void Run(const ScopeDataSet& data, std::initializer_list<int> keys, int videoCode = 7) {
    // RunScopePlot returns only when the plot is left, so the keys and the closing Esc are queued
    // ahead of it.
    for (int k : keys) bench.Key(k);
    bench.Key(27);
    RunScopePlot(bench.program, bench.program.scope.plotFont, data, "TITLE", videoCode);
  }
  // The picture a fresh view makes with `steps` run on it.
  template <typename Steps>
  FrameBuffer Expected(const ScopeDataSet& data, int videoCode, Steps steps) {
    // Start isn't called here: steps must do it when the expected picture needs it, which lets a
    // test ask for the bare frame. The frame is returned by value because the view ends with this
    // method.
    ScopePlotView view(data, "TITLE", bench.program.scope.plotFont);
    const bool sixteen = videoCode == 5 || videoCode == 7;
    view.SetMode(sixteen, bench.program.colors.NormalFg, bench.program.colors.NormalBg);
    steps(view);
    return view.Frame();
  }

  test::TestBench bench;
};

TEST_F(ScopePlotKeys, FunctionKeysDrawTheirSelections) {
  const ScopeDataSet data = MakeData({Ramp(50, 0, 2), Ramp(50, 10, -3), Ramp(50, -5, 0.5f)});
  const struct {
    const char* what;
    // Extended keys are given as the negated scan code, while plain keys keep their positive
    // character code, such as 27 for Esc.
    int key;
    void (*steps)(ScopePlotView&);
  } cases[] = {
      {"F1", -scan::F1, [](ScopePlotView& v) { v.DisplaySelection(1, 1); }},
      {"F2", -scan::F2, [](ScopePlotView& v) { v.DisplaySelection(2, 2); }},
      {"F3", -scan::F3, [](ScopePlotView& v) { v.DisplaySelection(3, 3); }},
      {"F6", -scan::F6, [](ScopePlotView& v) { v.DisplaySelection(1, 3); }},
      {"F7", -scan::F7, [](ScopePlotView& v) { v.DisplaySelection(1, 3); }},
      {"F8", -scan::F8, [](ScopePlotView& v) { v.ToggleGrid(); }},
      {"F10", -scan::F10, [](ScopePlotView& v) { v.ClearAndFrame(); }},
  };
  for (const auto& c : cases) {
    // A new bench for each case keeps keys, counters and screen from leaking into the next.
    // Expected takes its colours from the fixture's bench, so the two benches must have the same
    // colours for the pictures to match.
    test::TestBench fresh;
    fresh.program.scope.plotFont = bench.program.scope.plotFont;
    fresh.Keys({c.key, 27});
    RunScopePlot(fresh.program, fresh.program.scope.plotFont, data, "TITLE", 7);
    const FrameBuffer expected = Expected(data, 7, [&](ScopePlotView& v) {
      v.Start();
      c.steps(v);
    });
    EXPECT_EQ(fresh.display.picture.Pixels(), expected.Pixels()) << c.what;
    // One picture is shown at the start and one after the key; Esc shows none.
    EXPECT_EQ(fresh.display.pictureCount, 2) << c.what;
    EXPECT_EQ(fresh.display.tones, 0) << c.what;
  }
}

TEST_F(ScopePlotKeys, F1ThenF2KeepsBothTracesAndBothLabels) {
  const ScopeDataSet data = MakeData({Ramp(40, 0, 5), Ramp(40, 0, -1)});
  Run(data, {-scan::F1, -scan::F2});
  const FrameBuffer& f = bench.display.picture;
  // These two views are never compared as pictures. Each displays one channel so that its Scale()
  // gives the scale that channel had when its key was pressed.
  ScopePlotView one(data, "TITLE", bench.program.scope.plotFont);
  one.SetMode(true, bench.program.colors.NormalFg, bench.program.colors.NormalBg);
  one.DisplaySelection(1, 1);
  ScopePlotView two(data, "TITLE", bench.program.scope.plotFont);
  two.SetMode(true, bench.program.colors.NormalFg, bench.program.colors.NormalBg);
  two.DisplaySelection(2, 2);
  // Each trace with the scale of its own selection; points on the grid's
  // columns lose their dot to the grid's erasing when F2 is displayed.
  const float dx = TraceStep(40);
  for (int i = 1; i <= 40; ++i) {
    const double x = TraceX(i, dx);
    // With 40 samples dx is 15.55, so sample 5 lies at 14 + 62.2, which rounds to 76, a grid
    // column, and is skipped. Sample 1, on the axis at x 14, is skipped as well.
    if ((RoundHalfEven(x) - 14) % 62 == 0) continue;
    EXPECT_NE(f.Pixel(static_cast<int>(RoundHalfEven(x)),
                      static_cast<int>(RoundHalfEven(TraceY(data.values[static_cast<std::size_t>(i - 1)][0], one.Scale())))),
              0)
        << "channel 1 sample " << i;
    EXPECT_NE(f.Pixel(static_cast<int>(RoundHalfEven(x)),
                      static_cast<int>(RoundHalfEven(TraceY(data.values[static_cast<std::size_t>(i - 1)][1], two.Scale())))),
              0)
        << "channel 2 sample " << i;
  }
  EXPECT_TRUE(HasText(f, 24, 1, "<F1> = PFB     ", bench.program.scope.plotFont));
  EXPECT_TRUE(HasText(f, 24, 17, "<F2> = VCMD    ", bench.program.scope.plotFont));
  // Rows 1 and 23 belong to the last selection: 0 down to -39.
  EXPECT_TRUE(HasText(f, 1, 1, " 0 ", bench.program.scope.plotFont));
  EXPECT_TRUE(HasText(f, 23, 1, "-39 ", bench.program.scope.plotFont));
}

TEST_F(ScopePlotKeys, MissingChannelsAndOtherExtendedKeysSoundTheToneAndChangeNothing) {
  const struct {
    const char* what;
    int channels;
    int key;
  } cases[] = {
      {"F2 on one channel", 1, -scan::F2}, {"F5 on four channels", 4, -scan::F5},
      {"F6 on two channels", 2, -scan::F6}, {"F9", 5, -scan::F9},
      {"Up", 5, -scan::Up},                 {"Alt-F10", 5, -scan::AltF10},
  };
  for (const auto& c : cases) {
    test::TestBench fresh;
    fresh.program.scope.plotFont = bench.program.scope.plotFont;
    std::vector<std::vector<float>> channels(static_cast<std::size_t>(c.channels), Ramp(10, 1, 1));
    const ScopeDataSet data = MakeData(channels);
    fresh.Keys({c.key, 27});
    RunScopePlot(fresh.program, fresh.program.scope.plotFont, data, "TITLE", 7);
    EXPECT_EQ(fresh.display.tones, 1) << c.what;
    // The count stays at the picture shown at the start: a refused key doesn't even show the same
    // picture again.
    EXPECT_EQ(fresh.display.pictureCount, 1) << c.what;
    EXPECT_EQ(fresh.display.picture.Pixels(), Expected(data, 7, [](ScopePlotView& v) { v.Start(); }).Pixels())
        << c.what;
  }
}

TEST_F(ScopePlotKeys, PlainKeysAreIgnored) {
  const ScopeDataSet data = MakeData({Ramp(10, 1, 1)});
  // Unlike an extended key without a function, a plain one is passed over without a tone. Space
  // and P aren't among these keys because they do act: Space leaves the plot and P saves the
  // picture.
  Run(data, {'a', 13, '1', 0x7F});
  EXPECT_EQ(bench.display.tones, 0);
  EXPECT_EQ(bench.display.bells, 0);
  EXPECT_EQ(bench.display.pictureCount, 1);
}

TEST_F(ScopePlotKeys, GridTwiceLeavesThePictureAsBeforeButWhereDotsMetTraces) {
  // A trace through grid rows: the dots it crossed are erased by the
  // second F8, nothing else changes.
  const ScopeDataSet data = MakeData({Ramp(100, -500, 10)});
  const FrameBuffer before = Expected(data, 7, [](ScopePlotView& v) { v.Start(); });
  Run(data, {-scan::F8});
  const FrameBuffer gridOff = bench.display.picture;
  const PlotScale s = ComputePlotScale(data.max[0], data.min[0]);
  auto isGridDot = [&](int x, int y) {
    // The remainder works on both sides of the zero row: a row above it gives a negative
    // difference, but an exact multiple still leaves 0.
    return (x - 14) % 62 == 0 && x >= 14 && x <= 636 && ((y - s.zeroRow) % s.pixelsPerDiv) == 0 && y >= 11 && y <= 169;
  };
  for (int y = 0; y < 200; ++y)
    for (int x = 15; x < 640; ++x)
      if (isGridDot(x, y)) {
        EXPECT_EQ(gridOff.Pixel(x, y), 0) << x << "," << y;
      }

  test::TestBench twice;
  twice.program.scope.plotFont = bench.program.scope.plotFont;
  twice.Keys({-scan::F8, -scan::F8, 27});
  RunScopePlot(twice.program, twice.program.scope.plotFont, data, "TITLE", 7);
  int differing = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 640; ++x)
      if (twice.display.picture.Pixel(x, y) != before.Pixel(x, y)) {
        ++differing;
        EXPECT_TRUE(isGridDot(x, y)) << x << "," << y;
      }
  // The axis at x 14 is redrawn after every grid drawing: it stays.
  for (int y = 11; y <= 169; ++y) EXPECT_NE(twice.display.picture.Pixel(14, y), 0) << y;
  // Each dot of a grid that failed to come back would pass the isGridDot check above. The limit on
  // their number is what catches that.
  EXPECT_LT(differing, 20);
}

TEST_F(ScopePlotKeys, F10ClearsToTheFrameAndF7ThenRedrawsEverything) {
  const ScopeDataSet data = MakeData({Ramp(30, 0, 1), Ramp(30, 0, -2)});
  Run(data, {-scan::F1, -scan::F10});
  // The expected view has only its frame drawn and was never started, so F10 must leave no trace,
  // axis, grid or text behind.
  EXPECT_EQ(bench.display.picture.Pixels(), Expected(data, 7, [](ScopePlotView& v) { v.DrawFrame(); }).Pixels());

  test::TestBench again;
  again.program.scope.plotFont = bench.program.scope.plotFont;
  again.Keys({-scan::F1, -scan::F10, -scan::F7, 27});
  RunScopePlot(again.program, again.program.scope.plotFont, data, "TITLE", 7);
  EXPECT_EQ(again.display.picture.Pixels(), Expected(data, 7, [](ScopePlotView& v) { v.Start(); }).Pixels());
}

TEST_F(ScopePlotKeys, LeavingRestoresTheTextScreenAndTheCursor) {
  const ScopeDataSet data = MakeData({Ramp(10, 1, 1)});
  const struct {
    const char* what;
    int key;
  } cases[] = {{"Esc", 27}, {"Space", ' '}, {"Alt-X", -scan::AltX}};
  for (const auto& c : cases) {
    test::TestBench fresh;
    fresh.program.scope.plotFont = bench.program.scope.plotFont;
    // The pattern puts the cursor at row 7, column 33, the position that must be found again after
    // the plot.
    test::FillWithPattern(fresh.program, 7, 33, false);
    const SaveBuffer before = fresh.program.screen.SaveAll();
    fresh.Keys({-scan::F1, -scan::F10, c.key});
    RunScopePlot(fresh.program, fresh.program.scope.plotFont, data, "TITLE", 7);
    EXPECT_EQ(fresh.program.screen.SaveAll(), before) << c.what;
    EXPECT_EQ(fresh.program.screen.CursorRow(), 7) << c.what;
    EXPECT_EQ(fresh.program.screen.CursorCol(), 33) << c.what;
    EXPECT_TRUE(fresh.program.screen.Cursor().visible) << c.what;
    EXPECT_FALSE(fresh.display.pictureShown) << c.what;
    // The key that leaves the plot is itself taken from the queue, so the caller doesn't receive
    // it as input.
    EXPECT_EQ(fresh.keyboard.Remaining(), 0u) << c.what;
  }
}

TEST_F(ScopePlotKeys, VideoCodesChooseNoPlotTwoOrSixteenColours) {
  const ScopeDataSet data = MakeData({Ramp(10, 1, 1)});
  for (int code : {1, 2}) {
    test::TestBench fresh;
    fresh.program.scope.plotFont = bench.program.scope.plotFont;
    test::FillWithPattern(fresh.program, 3, 4, true);
    const SaveBuffer before = fresh.program.screen.SaveAll();
    // No key is read.
    RunScopePlot(fresh.program, fresh.program.scope.plotFont, data, "TITLE", code);
    EXPECT_EQ(fresh.display.tones, 1) << code;
    EXPECT_EQ(fresh.display.pictureCount, 0) << code;
    EXPECT_EQ(fresh.program.screen.SaveAll(), before) << code;
  }
  bench.program.colors.NormalFg = 14;
  bench.program.colors.NormalBg = 1;
  for (int code : {3, 4, 5, 6, 7, 8, 9, 10}) {
    test::TestBench fresh;
    fresh.program.scope.plotFont = bench.program.scope.plotFont;
    fresh.program.colors.NormalFg = 14;
    fresh.program.colors.NormalBg = 1;
    fresh.Key(27);
    RunScopePlot(fresh.program, fresh.program.scope.plotFont, data, "TITLE", code);
    // Only codes 5 and 7 of this list use the program's colours, here 14 on 1. The others draw in
    // 15 on palette colour 0, whatever the program's colours are.
    const bool sixteen = code == 5 || code == 7;
    EXPECT_EQ(fresh.display.picture.sixteenColors, sixteen) << code;
    EXPECT_EQ(fresh.display.picture.Pixel(0, 9), sixteen ? 14 : 15) << code;
    EXPECT_EQ(ShownColor(fresh.display.picture, 0), sixteen ? PaletteColor(1) : PaletteColor(0)) << code;
  }
}

TEST_F(ScopePlotKeys, NoSamplesIsNotValidDataAndDrawsNothing) {
  bench.display.Watch("SCOPE DATA NOT VALID");
  ScopeDataSet empty;
  empty.sampleCount = 0;
  ScopeDataSet negative = MakeData({Ramp(3, 1, 1)});
  // The three samples stay in values, so it is the stated count, not the stored rows, that makes
  // the data invalid.
  negative.sampleCount = -5;
  for (const ScopeDataSet& data : {empty, negative}) {
    test::TestBench fresh;
    // The text screen is back to its earlier contents when the run ends, so the message can't be
    // found there. The display has to be told beforehand to count how often the text is shown.
    fresh.display.Watch("SCOPE DATA NOT VALID");
    test::FillWithPattern(fresh.program, 3, 4, true);
    const SaveBuffer before = fresh.program.screen.SaveAll();
    fresh.Key(13);
    RunScopePlot(fresh.program, fresh.program.scope.plotFont, data, "TITLE", 7);
    EXPECT_GT(fresh.display.TimesShown("SCOPE DATA NOT VALID"), 0);
    EXPECT_EQ(fresh.display.tones, 1);
    EXPECT_EQ(fresh.display.pictureCount, 0);
    EXPECT_EQ(fresh.program.screen.SaveAll(), before);
  }
}

TEST_F(ScopePlotKeys, WithoutAFontThePlotDrawsAndSaysSoAfterwards) {
  bench.program.scope.plotFont = GraphicsFont{};
  bench.program.scope.plotFont.searched = true;
  const ScopeDataSet data = MakeData({Ramp(10, 1, 1)});
  Run(data, {});
  EXPECT_EQ(bench.display.pictureCount, 1);
  EXPECT_NE(bench.display.picture.Pixel(0, 9), 0);
  // Row 196 runs through the cells of text row 25, y 192 to 199, where the key line would be.
  for (int x = 0; x < 640; ++x) EXPECT_EQ(bench.display.picture.Pixel(x, 196), 0) << x;  // no key line text
  // The notice is looked for on the text screen, which is back once the plot has been left.
  EXPECT_NE(bench.ScreenText().find(std::string("** ") + kNoPlotFontNotice + " **"), std::string::npos)
      << bench.ScreenText();
}

TEST_F(ScopePlotKeys, ShowScopePlotParsesTheEditorFirstWithItsProgressDots) {
  // After the title come the sample count and interval, the channel names, and one line for each
  // sample. Here 4 x 40 / 2000 gives the .08 seconds checked at the end.
  const char* lines[] = {"HX RECORDING", "4,40", "\"PFB\",\"VCMD\"", "0,5", "100,-5", "300,0", "50,2.5"};
  EditorBuffer& editor = bench.program.editor;
  editor.EditorLineCount = 7;
  for (int i = 0; i < 7; ++i) editor.Lines[static_cast<std::size_t>(i)] = lines[i];
  bench.Keys({-scan::F2, 27});
  ShowScopePlot(bench.program, bench.program.scope.plotFont, "FROM HX", 7);
  EXPECT_NE(bench.ScreenText().find("CONVERTING DATA ....."), std::string::npos) << bench.ScreenText();
  // The expected picture uses the same parser, so comparing pictures alone wouldn't reveal a
  // wrongly read value. The text "-5 " below checks one against the typed lines: the least value
  // of the second channel.
  ScopePlotView view(ParseScopeData(editor), "FROM HX", bench.program.scope.plotFont);
  view.SetMode(true, bench.program.colors.NormalFg, bench.program.colors.NormalBg);
  view.Start();
  view.DisplaySelection(2, 2);
  EXPECT_EQ(bench.display.picture.Pixels(), view.Frame().Pixels());
  EXPECT_TRUE(HasText(bench.display.picture, 23, 1, "-5 ", bench.program.scope.plotFont));
  EXPECT_TRUE(HasText(bench.display.picture, 23, 73, " .08 SEC", bench.program.scope.plotFont));
}

class ScopePlotPictureKey : public ScopePlotKeys {
 protected:
  void SetUp() override {
    // The base set-up is overridden here and must be called, or the bench would be left without
    // the pattern font.
    ScopePlotKeys::SetUp();
    home_ = fs::current_path();
    // The picture is saved under a bare name in the current directory, so the test moves to a
    // directory of its own. The process id keeps test processes running side by side apart.
    dir_ = fs::temp_directory_path() / ("klvd_plot_key_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    fs::current_path(dir_);
  }
  void TearDown() override {
    // The directory is left before it is removed; otherwise the process would be standing in one
    // that no longer exists, and some systems refuse to remove it.
    fs::current_path(home_);
    fs::remove_all(dir_);
  }
  fs::path home_, dir_;
};

TEST_F(ScopePlotPictureKey, PWritesTheCurrentPictureNamedAfterTheFile) {
  bench.program.editor.CurrentFileName = "RUN7.CSV";
  const ScopeDataSet data = MakeData({Ramp(20, 0, 1), Ramp(20, 5, -1)});
  // F2 comes first so that the saved picture must be the selection on display, not the one from
  // the start.
  Run(data, {-scan::F2, 'P'});
  EXPECT_EQ(bench.display.bells, 1);
  EXPECT_EQ(bench.display.tones, 0);
  PngPicture written;
  std::string error;
  // The checks below read the decoded picture, so the test stops here if the file is absent or
  // can't be decoded.
  ASSERT_TRUE(ReadPng((dir_ / "RUN7.PNG").string(), written, error)) << error;
  const PngPicture shown = ShownPicture(bench.display.picture);
  EXPECT_EQ(written.width, 640);
  EXPECT_EQ(written.height, 200);
  EXPECT_TRUE(written.pixels == shown.pixels);
  EXPECT_NE(bench.ScreenText().find("** PLOT SAVED TO RUN7.PNG **"), std::string::npos) << bench.ScreenText();
}

// Folders are dropped, then everything from the first dot on, so A.B.CSV becomes A.PNG and not
// A.B.PNG. If nothing is left, as with an empty name or "dir/", the name is PLOT.
TEST_F(ScopePlotPictureKey, TheNameOfThePicture) {
  const struct {
    const char* current;
    const char* expected;
  } cases[] = {{"SAMPLE", "SAMPLE.PNG"},     {"RUN7.CSV", "RUN7.PNG"}, {"/data/scope/AXIS2.CSV", "AXIS2.PNG"},
               {"A.B.CSV", "A.PNG"},          {"", "PLOT.PNG"},         {"dir/", "PLOT.PNG"}};
  for (const auto& c : cases) EXPECT_EQ(PlotPictureName(c.current), c.expected) << c.current;
}

TEST_F(ScopePlotPictureKey, AFailedSaveSoundsTheToneAndSaysWhy) {
  bench.program.editor.CurrentFileName = "BUSY";
  // A folder under the target name makes the write fail whatever rights the test runs with, which
  // a read-only directory wouldn't ensure. It must still be there afterwards.
  fs::create_directories(dir_ / "BUSY.PNG");  // a folder where the file would go
  Run(MakeData({Ramp(5, 1, 1)}), {'p'});
  EXPECT_EQ(bench.display.tones, 1);
  EXPECT_EQ(bench.display.bells, 0);
  EXPECT_TRUE(fs::is_directory(dir_ / "BUSY.PNG"));
  EXPECT_NE(bench.ScreenText().find("** ERROR - THE PLOT WAS NOT SAVED TO BUSY.PNG **"), std::string::npos)
      << bench.ScreenText();
}

}  // namespace
}  // namespace klvd
