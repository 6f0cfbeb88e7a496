// Encoding the plot's frame for the terminal: a 2000-sample five-trace plot
// in sixel at the sizes terminals ask for, and as braille cells. A plot
// is drawn again on every key, so a frame must encode in well under 10 ms.
#include <benchmark/benchmark.h>

#include <cmath>

#include "platform/braille.h"
#include "platform/frame_buffer.h"
#include "platform/sixel.h"

namespace {

klvd::FrameBuffer BusyPlot() {
  klvd::FrameBuffer frame;
  frame.sixteenColors = true;
  frame.background = 1;
  frame.Line(0, 9, 639, 9, 15);
  frame.Line(0, 173, 639, 173, 15);
  for (int y = 11; y <= 169; y += 16) {
    for (int x = 14; x <= 636; x += 62) frame.SetPixel(x, y, 15);
  }
  const double dx = 622.0 / 2000;
  for (int trace = 0; trace < 5; ++trace) {
    double lastX = 14, lastY = 90;
    for (int i = 0; i < 2000; ++i) {
      double x = 14 + i * dx;
      double y = 90 - 70 * std::sin(i * (0.01 + 0.007 * trace) + trace) * std::cos(i * 0.0013);
      frame.Line(lastX, lastY, x, y, 10 + trace);
      lastX = x;
      lastY = y;
    }
  }
  return frame;
}

void BM_SixelFrame(benchmark::State& state) {
  const klvd::FrameBuffer frame = BusyPlot();
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string text = klvd::EncodeSixel(frame, width, height);
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
// 8 x 16 cells (the default), xterm's 6 x 13, a 10 x 20 and a 12 x 24 cell.
BENCHMARK(BM_SixelFrame)->Args({640, 400})->Args({480, 325})->Args({800, 500})->Args({960, 600})
    ->Unit(benchmark::kMillisecond);

void BM_BrailleFrame(benchmark::State& state) {
  const klvd::FrameBuffer frame = BusyPlot();
  const int cols = static_cast<int>(state.range(0));
  const int rows = static_cast<int>(state.range(1));
  for (auto _ : state) {
    auto cells = klvd::DotCells(frame, cols, rows);
    benchmark::DoNotOptimize(cells.data());
  }
}
BENCHMARK(BM_BrailleFrame)->Args({80, 25})->Args({200, 60})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
