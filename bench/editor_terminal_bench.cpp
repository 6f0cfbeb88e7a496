// The editor on the real terminal back end, whose far end (a pseudo-terminal)
// is drained by a thread as a terminal emulator would: the bytes one typed
// character costs, the bytes of a full redraw of the 21 text rows, and the
// time of a keystroke on a 100 000-character line, shown.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/drained_pty.h"
#include "bench/headless_program.h"
#include "editor/editor_keys.h"
#include "editor/editor_view.h"
#include "platform/terminal.h"
#include "screen/keys.h"
#include "shell/program.h"

namespace {

using klvd::bench::DrainedPty;

// A Program whose display is the terminal on the pty.
struct TerminalProgram {
  TerminalProgram() {
    terminal = pty.OpenTerminal();
    platform =
        std::make_unique<klvd::Platform>(*terminal, keyboard, mouse, clock, serial, settings);
    program = std::make_unique<klvd::Program>(*platform);
  }
  ~TerminalProgram() {
    program.reset();
    terminal.reset();
  }

  DrainedPty pty;
  std::unique_ptr<klvd::Terminal> terminal;
  klvd::NoKeys keyboard;
  klvd::NoMouse mouse;
  klvd::bench::StillClock clock;
  klvd::NoSerialPorts serial;
  const klvd::Settings settings{};
  std::unique_ptr<klvd::Platform> platform;
  std::unique_ptr<klvd::Program> program;
};

// A 2000-line variables file in the editor, drawn once and shown. `wide`:
// every line runs past the window's right edge.
void LoadVariables(klvd::Program& program, klvd::EditorView& view, bool wide = false) {
  klvd::EditorBuffer& editor = program.editor;
  for (int i = 0; i < 2000; ++i) {
    std::string& line = editor.Lines[static_cast<std::size_t>(i)];
    line = "VAR" + std::to_string(i) + "=" + std::to_string(i * 37 % 100000) + "\t; variable " +
           std::to_string(i);
    if (wide) line += " of the drive, with a comment that runs on past the edge of the window";
  }
  editor.EditorLineCount = 2000;
  view.CursorLine = 1000;
  view.CursorColumn = 5;
  klvd::DrawEditorFrame(program, "BRAXEN AUTOMATION", "HX Kelvadrome");
  klvd::FullRedraw(program, view);
  klvd::RefreshScreen(program);
}

// Typed characters: each the key, the cursor line's redraw and the Show.
// Thirty typed in a row, at the end of a line (new text) or in the middle of
// it (the rest of the line moves over by one each time); only those are
// counted, the Backspaces that put the line back are not.
constexpr int kTypedInARow = 30;

void EditorTypedBytes(benchmark::State& state, bool atLineEnd) {
  TerminalProgram t;
  klvd::EditorView view;
  LoadVariables(*t.program, view);
  if (atLineEnd) view.CursorColumn = static_cast<int>(t.program->editor.Lines[1000].size()) + 1;
  klvd::LineRedraw(*t.program, view);
  klvd::RefreshScreen(*t.program);
  auto key = [&](int code) {
    klvd::ApplyEditorKey(*t.program, view, code);
    klvd::LineRedraw(*t.program, view);
    klvd::RefreshScreen(*t.program);
  };
  long long written = 0, typed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const long long before = t.pty.SettledBytes();
    state.ResumeTiming();
    for (int i = 0; i < kTypedInARow; ++i) key('a' + i % 26);
    state.PauseTiming();
    written += t.pty.SettledBytes() - before;
    typed += kTypedInARow;
    for (int i = 0; i < kTypedInARow; ++i) key(8);
    state.ResumeTiming();
  }
  state.counters["bytes_per_key"] = static_cast<double>(written) / static_cast<double>(typed);
  state.SetItemsProcessed(typed);
}
BENCHMARK_CAPTURE(EditorTypedBytes, at_line_end, true)->Iterations(100)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(EditorTypedBytes, mid_line, false)->Iterations(100)->Unit(benchmark::kMicrosecond);

// A full redraw of other lines: the view jumps a page and back, so every
// text row changes each time.
void BM_EditorFullRedrawBytes(benchmark::State& state) {
  TerminalProgram t;
  klvd::EditorView view;
  LoadVariables(*t.program, view, true);
  const long long before = t.pty.SettledBytes();
  long long redraws = 0;
  for (auto _ : state) {
    view.CursorLine = redraws % 2 == 0 ? 1500 : 1000;
    klvd::FullRedraw(*t.program, view);
    klvd::RefreshScreen(*t.program);
    ++redraws;
  }
  const long long written = t.pty.SettledBytes() - before;
  state.counters["bytes_per_redraw"] = static_cast<double>(written) / static_cast<double>(redraws);
}
BENCHMARK(BM_EditorFullRedrawBytes)->Unit(benchmark::kMicrosecond);

// A keystroke in the middle of a 100 000-character line, shown on the
// terminal.
void BM_EditorKeystrokeLongLine(benchmark::State& state) {
  TerminalProgram t;
  klvd::EditorBuffer& editor = t.program->editor;
  editor.Lines[0] = std::string(100000, 'a');
  editor.EditorLineCount = 1;
  klvd::EditorView view;
  view.CursorColumn = 50000;
  view.FirstShownColumn = 50000;
  klvd::DrawEditorFrame(*t.program, "BRAXEN AUTOMATION", "HX Kelvadrome");
  klvd::FullRedraw(*t.program, view);
  klvd::RefreshScreen(*t.program);
  long long keys = 0;
  for (auto _ : state) {
    klvd::ApplyEditorKey(*t.program, view, keys % 2 == 0 ? 'z' : 8);
    klvd::LineRedraw(*t.program, view);
    klvd::RefreshScreen(*t.program);
    ++keys;
  }
  if (editor.Lines[0].size() < 100000) state.SkipWithError("the line lost characters");
}
BENCHMARK(BM_EditorKeystrokeLongLine)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
