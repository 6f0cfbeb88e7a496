#include "scope/watch_chart.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kit/frame_text.h"
#include "platform/frame_buffer.h"

namespace klvd {
namespace {

using test::FrameTextRow;

// Lit pixels of colour `colour` inside the chart area.
int PixelsOf(const FrameBuffer& frame, int colour) {
  int count = 0;
  // Both bounds are inclusive. Row 133, where the silence band is looked for, lies just outside,
  // so the band never adds to a trace's count.
  for (int y = 12; y <= 132; ++y)
    for (int x = 14; x <= 636; ++x)
      if (frame.Pixel(x, y) == colour) ++count;
  return count;
}

// Values go in by position, in the order of the chart's names. Nothing checks their number, so it
// must not exceed what sample.values holds.
WatchSample Sample(double time, std::vector<double> values) {
  WatchSample sample;
  sample.time = time;
  sample.answered = true;
  for (std::size_t k = 0; k < values.size(); ++k) sample.values[k] = values[k];
  return sample;
}

// A poll without an answer: only the time is set, and answered keeps its default.
WatchSample Silence(double time) {
  WatchSample sample;
  sample.time = time;
  return sample;
}

TEST(WatchScaleTest, StepsAreOneTwoFiveAndTheScaleHoldsEveryValue) {
  struct Case {
    double min, max;
    double step;
  };
  const Case cases[] = {
      {0, 1, 0.2}, {0, 1000, 200},   {1234, 1253, 5}, {-3, 7, 5},         {0.4, 0.4, 0.1},
      {0, 0, 0.2}, {-1e6, 1e6, 5e5}, {99, 101, 0.5},  {1e-6, 3e-6, 5e-7}, {-0.7, -0.2, 0.1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.min) + ".." + std::to_string(c.max));
    const TraceScale scale = ChooseTraceScale(c.min, c.max);
    EXPECT_NEAR(scale.step, c.step, c.step * 1e-9);
    EXPECT_LE(scale.low, c.min + 1e-9 * scale.step);
    EXPECT_GE(scale.Top(), c.max - 1e-9 * scale.step);
    // The bottom of the scale is a whole number of steps.
    EXPECT_NEAR(scale.low / scale.step, std::round(scale.low / scale.step), 1e-6);
  }
}

TEST(WatchScaleTest, OneTwoFiveAtLeast) {
  // Exact members of the series stay as they are, and anything just above goes to the next: 5
  // stays 5, but 5.1 becomes 10. Zero has no such neighbour and gives 1.
  const std::pair<double, double> cases[] = {
      {1, 1}, {1.01, 2}, {2, 2}, {2.5, 5}, {5, 5}, {5.1, 10}, {0.03, 0.05}, {4e7, 5e7}, {0, 1},
  };
  for (const auto& [x, expected] : cases) EXPECT_DOUBLE_EQ(OneTwoFiveAtLeast(x), expected) << x;
}

TEST(WatchScaleTest, TheTimeAxisHoldsAboutAScreenfulOfSamples) {
  // Argument times result gives 20, 30 and 15 for the first three cases, so a division holds a
  // similar number of samples at very different rates. Zero would have no such quotient and gets
  // one second.
  EXPECT_DOUBLE_EQ(WatchSecondsPerDiv(10), 2);
  EXPECT_DOUBLE_EQ(WatchSecondsPerDiv(60), 0.5);
  EXPECT_DOUBLE_EQ(WatchSecondsPerDiv(0.3), 50);
  EXPECT_DOUBLE_EQ(WatchSecondsPerDiv(0), 1);
}

TEST(WatchChartTest, ItHoldsOnlyWhatTheWindowShows) {
  WatchChart chart({"PFB"}, 1, false);
  for (int i = 0; i < 100000; ++i) chart.Add(Sample(i * 0.01, {static_cast<double>(i)}));
  // Ten seconds of 100 a second, and one before them.
  EXPECT_LE(chart.Held(), 1002u);
  EXPECT_GE(chart.Held(), 1000u);
  // These samples span 100 seconds, all within the window at 50 seconds a division, so none is
  // dropped for age and the limit on the count decides.
  WatchChart fast({"PFB"}, 50, false);
  for (int i = 0; i < 100000; ++i) fast.Add(Sample(i * 0.001, {0}));
  EXPECT_EQ(fast.Held(), WatchChart::kMostHeld);
}

// Once the chart scrolls, the sample just before the window's start stays
// held, so the traces run in from the left edge instead of starting at the
// first poll inside the window. Poll periods that do not divide the window
// leave that sample a fraction of a poll before the start.
TEST(WatchChartTest, AScrolledChartsTracesReachItsLeftEdge) {
  for (double period : {0.3, 0.7, 0.13}) {
    SCOPED_TRACE(period);
    WatchChart chart({"PFB"}, 1, false);
    for (int i = 0; i <= static_cast<int>(40 / period); ++i) chart.Add(Sample(i * period, {5}));
    FrameBuffer frame;
    frame.sixteenColors = true;
    frame.foreground = 15;
    frame.background = 1;
    chart.Draw(frame, GraphicsFont{}, {});
    const int colour = TraceColour(0, 1);
    int litAtTheLeftEdge = 0;
    for (int y = 12; y <= 132; ++y) litAtTheLeftEdge += frame.Pixel(14, y) == colour;
    EXPECT_GT(litAtTheLeftEdge, 0) << "a blank strip at the chart's left edge";
  }
}

TEST(WatchChartTest, TheRateCountsAnswersOverTheLastSeconds) {
  WatchChart chart({"PFB"}, 1, false);
  EXPECT_EQ(chart.SampleRate(), 0);
  // Samples 0.05 seconds apart up to second 10 make 20 a second. The silences then reach second
  // 20, ten seconds after the last answer.
  for (int i = 0; i <= 200; ++i) chart.Add(Sample(i * 0.05, {0}));
  EXPECT_NEAR(chart.SampleRate(), 20, 0.5);
  // A silence: the rate falls to nothing once the answers are older than
  // the rate's seconds.
  for (int i = 1; i <= 10; ++i) chart.Add(Silence(10 + i));
  EXPECT_EQ(chart.SampleRate(), 0);
}

TEST(WatchChartTest, EachTraceHasItsOwnScaleUnlessAllShareOne) {
  for (bool same : {false, true}) {
    SCOPED_TRACE(same ? "same scale" : "own scales");
    WatchChart chart({"PFB", "IMON"}, 1, same);
    // The first trace runs from 1000 to 2000 and the second from 0.4 to 0.5. A shared scale must
    // therefore reach from 0.4 or lower up to 2000 or higher.
    for (int i = 0; i <= 100; ++i) chart.Add(Sample(i * 0.1, {1000.0 + 10 * i, 0.4 + 0.001 * i}));
    const TraceScale pfb = chart.ScaleOf(0), imon = chart.ScaleOf(1);
    if (same) {
      EXPECT_EQ(pfb.step, imon.step);
      EXPECT_EQ(pfb.low, imon.low);
    } else {
      EXPECT_EQ(pfb.step, 200);
      EXPECT_NEAR(imon.step, 0.02, 1e-12);
    }
    EXPECT_LE(imon.low, 0.4);
    EXPECT_GE(pfb.Top(), 2000);
  }
}

TEST(WatchChartTest, TheTextsTellNowLeastGreatestRateAndState) {
  WatchChart chart({"PFB", "VFB"}, 1, false);
  chart.Add(Sample(0, {5, -1}));
  chart.Add(Sample(0.5, {-20, 3}));
  chart.Add(Sample(1, {7, 2}));
  FrameBuffer frame;
  GraphicsFont font;
  font.loaded = true;
  for (auto& glyph : font.glyphs) glyph.fill(0xff);
  WatchStatus status;
  status.line = "COM1 AT 9600 BAUD";
  chart.Draw(frame, font, status);
  EXPECT_NE(FrameTextRow(frame, 1).find("COM1 AT 9600 BAUD"), std::string::npos);
  EXPECT_NE(FrameTextRow(frame, 1).find("2.0 SAMPLES/S"), std::string::npos)
      << FrameTextRow(frame, 1);
  EXPECT_EQ(FrameTextRow(frame, 19).substr(0, 63),
            "PFB      NOW            7  MIN          -20  MAX            7  ");
  EXPECT_EQ(FrameTextRow(frame, 20).substr(0, 63),
            "VFB      NOW            2  MIN           -1  MAX            3  ");
  EXPECT_EQ(FrameTextRow(frame, 1).find("NO ANSWER"), std::string::npos);

  chart.Add(Silence(2));
  status.noAnswer = true;
  status.paused = true;
  chart.Draw(frame, font, status);
  EXPECT_NE(FrameTextRow(frame, 1).find("PAUSED  NO ANSWER"), std::string::npos)
      << FrameTextRow(frame, 1);
  // The newest value is the last answered one.
  EXPECT_EQ(FrameTextRow(frame, 19).substr(0, 25), "PFB      NOW            7");
}

TEST(WatchChartTest, ASilenceBreaksTheTracesAndIsMarkedUnderTheChart) {
  WatchChart chart({"PFB"}, 1, false);
  for (int i = 0; i < 20; ++i) chart.Add(Sample(i * 0.1, {static_cast<double>(i % 2)}));
  FrameBuffer frame;
  frame.sixteenColors = true;
  frame.foreground = 15;
  frame.background = 1;
  GraphicsFont font;
  chart.Draw(frame, font, {});
  const int traced = PixelsOf(frame, TraceColour(0, 1));
  EXPECT_GT(traced, 0);
  auto bandPixels = [&frame] {
    int count = 0;
    // The band is colour 12 on the row directly below the chart area.
    for (int x = 14; x <= 636; ++x) count += frame.Pixel(x, 133) == 12;
    return count;
  };
  EXPECT_EQ(bandPixels(), 0);

  // The last answer was at 1.9 and the newest silence is at 6, so the band covers about 4.1
  // seconds. A one-second division is about 62 pixels wide, hence the bound of four divisions less
  // 10 pixels.
  for (int i = 0; i < 5; ++i) chart.Add(Silence(2 + i));
  chart.Draw(frame, font, {});
  // Nothing is drawn across the silence: the trace has the same pixels as
  // before, the band runs from the last answer to now.
  EXPECT_EQ(PixelsOf(frame, TraceColour(0, 1)), traced);
  EXPECT_GT(bandPixels(), 4 * 62 - 10);

  // Two answers in a row give the trace a new piece to draw after the gap.
  chart.Add(Sample(7.5, {1}));
  chart.Add(Sample(7.6, {0}));
  chart.Draw(frame, font, {});
  EXPECT_GT(PixelsOf(frame, TraceColour(0, 1)), traced);
}

TEST(WatchChartTest, TraceColoursStandOutFromTheBackground) {
  for (int background = 0; background < 16; ++background)
    for (std::size_t k = 0; k < kMostWatched; ++k)
      EXPECT_NE(TraceColour(k, background), background);
}

}  // namespace
}  // namespace klvd
