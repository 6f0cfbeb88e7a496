// The scope: a recording of 2000 samples of five channels in the editor
// buffer, parsed and drawn on the 640 x 200 picture as the plot first
// appears (frame, every channel, grid), and that frame encoded as sixel at
// the default picture size. The editor holds 2000 lines, so the parse keeps
// the samples that fit after the three header lines.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "editor/editor_buffer.h"
#include "platform/console_font.h"
#include "platform/frame_buffer.h"
#include "platform/sixel.h"
#include "scope/scope_data.h"
#include "scope/scope_plot.h"

namespace {

constexpr int kSamples = 2000;

// The drive's listing of a recording: title, count and interval, the
// channel names, then one line of five values a sample.
klvd::EditorBuffer Recording() {
  klvd::EditorBuffer editor;
  auto& lines = editor.Lines;
  lines[0] = "HX RECORDING";
  lines[1] = std::to_string(kSamples) + ",4";
  lines[2] = "\"PFB\",\"VFB\",\"ICMD\",\"IFB\",\"PE\"";
  int count = 3;
  for (int i = 0; i < kSamples && count < static_cast<int>(lines.size()); ++i, ++count) {
    std::string line;
    for (int c = 0; c < 5; ++c) {
      const double value = 1000 * (c + 1) * std::sin(i * (0.01 + 0.004 * c) + c) + 37 * c;
      if (c > 0) line += ',';
      line += std::to_string(static_cast<int>(std::lround(value)));
    }
    lines[static_cast<std::size_t>(count)] = line;
  }
  editor.EditorLineCount = count;
  editor.DocumentType = klvd::DocumentKind::ScopeData;
  return editor;
}

const klvd::GraphicsFont& Font() {
  static klvd::GraphicsFont font;
  static bool searched = klvd::FindPlotFont(font, nullptr) || true;
  (void)searched;
  return font;
}

klvd::ScopePlotView DrawnPlot(const klvd::EditorBuffer& editor) {
  klvd::ScopePlotView view(klvd::ParseScopeData(editor), "SCOPE", Font());
  view.SetMode(true, 15, 1);
  view.Start();
  return view;
}

void BM_ParseAndDrawScope(benchmark::State& state) {
  const klvd::EditorBuffer editor = Recording();
  int kept = 0;
  for (auto _ : state) {
    klvd::ScopePlotView view = DrawnPlot(editor);
    kept = static_cast<int>(view.Data().values.size());
    benchmark::DoNotOptimize(view.Frame());
  }
  if (kept < kSamples - 3) state.SkipWithError("samples were lost in the parse");
  state.counters["samples"] = kept;
  state.counters["font"] = Font().loaded ? 1 : 0;
}
BENCHMARK(BM_ParseAndDrawScope)->Unit(benchmark::kMillisecond);

void BM_EncodeScopeSixel(benchmark::State& state) {
  const klvd::EditorBuffer editor = Recording();
  const klvd::ScopePlotView view = DrawnPlot(editor);
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string text = klvd::EncodeSixel(view.Frame(), 640, 400);
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["sixel_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_EncodeScopeSixel)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
