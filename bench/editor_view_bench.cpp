// The editor's drawing cost: a full redraw of the 21 text rows, and one
// typed character (command plus line redraw) in the middle of a line of
// 100 000 characters.
#include <benchmark/benchmark.h>

#include <string>

#include "editor/editor_keys.h"
#include "editor/editor_view.h"
#include "shell/program.h"

namespace {

// Stand-ins that do nothing: only the cell model is measured.
class NullDisplay : public klvd::Display {
 public:
  void Show(const klvd::CellGrid&, const klvd::CursorState&) override {}
  void Bell() override {}
  void Tone(int, double) override {}
  bool HasColor() const override { return true; }
};
class NullKeyboard : public klvd::Keyboard {
 public:
  int Poll() override { return 0; }
  bool KeyWaiting() override { return false; }
};
class NullMouse : public klvd::MouseDevice {
 public:
  bool Present() override { return false; }
  void Reset() override {}
  void ShowPointer(bool) override {}
  void MovePointer(int, int) override {}
  klvd::MousePress Presses(int) override { return {}; }
};
class NullClock : public klvd::Clock {
 public:
  double Now() override { return 0; }
  void WaitUntil(double) override {}
};
class NullPorts : public klvd::SerialPorts {
 public:
  klvd::SerialOpenResult Open(const std::string&, int) override { return {}; }
};

struct Bench {
  NullDisplay display;
  NullKeyboard keyboard;
  NullMouse mouse;
  NullClock clock;
  NullPorts ports;
  klvd::Platform platform{display, keyboard, mouse, clock, ports};
  klvd::Program program{platform};
};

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
