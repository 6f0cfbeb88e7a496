// The editor's drawing cost: a full redraw of the 21 text rows, and one
// typed character (command plus line redraw) in the middle of a line of
// 100 000 characters.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/headless_program.h"
#include "editor/editor_keys.h"
#include "editor/editor_view.h"
#include "shell/program.h"

namespace {

using Bench = klvd::bench::HeadlessProgram;

void BM_FullRedraw(benchmark::State& state) {
  Bench b;
  klvd::EditorBuffer& editor = b.program.editor;
  for (int i = 0; i < 2000; ++i)
    editor.Lines[static_cast<std::size_t>(i)] = "X" + std::to_string(i) + std::string(90, 'v');
  editor.EditorLineCount = 2000;
  klvd::EditorView view;
  view.CursorLine = 1000;
  klvd::DrawEditorFrame(b.program, "ACME", "HX SUITE");
  for (auto _ : state) {
    klvd::FullRedraw(b.program, view);
    benchmark::DoNotOptimize(b.program.screen.Cells().data());
  }
}
BENCHMARK(BM_FullRedraw);

void BM_TypeIntoLongLine(benchmark::State& state) {
  Bench b;
  klvd::EditorBuffer& editor = b.program.editor;
  editor.Lines[0] = std::string(100000, 'a');
  klvd::EditorView view;
  view.CursorColumn = 50000;
  view.FirstShownColumn = 50000;
  klvd::DrawEditorFrame(b.program, "ACME", "HX SUITE");
  klvd::FullRedraw(b.program, view);
  for (auto _ : state) {
    // A character in, then out again, so the line keeps its length.
    klvd::ApplyEditorKey(b.program, view, 'z');
    klvd::LineRedraw(b.program, view);
    klvd::ApplyEditorKey(b.program, view, 8);
    klvd::LineRedraw(b.program, view);
  }
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_TypeIntoLongLine);

}  // namespace

BENCHMARK_MAIN();
