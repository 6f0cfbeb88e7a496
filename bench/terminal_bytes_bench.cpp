// What the terminal back end writes: bytes and time of a Show for a one-cell
// change and for a full-screen change, on a pseudo-terminal whose other end
// is drained by a thread (as a terminal emulator would read it).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "bench/drained_pty.h"
#include "platform/terminal.h"

namespace {

using klvd::Cell;
using klvd::CellGrid;
using klvd::CursorState;

// The terminal back end on a drained pseudo-terminal; the terminal goes first,
// so what it writes as it restores is read.
class PtyTerminal {
 public:
  explicit PtyTerminal(const char* term) : pty_(term), terminal_(pty_.OpenTerminal()) {}

  klvd::Terminal& terminal() { return *terminal_; }
  long long SettledBytes() { return pty_.SettledBytes(); }

 private:
  klvd::bench::DrainedPty pty_;
  std::unique_ptr<klvd::Terminal> terminal_;
};

// A screen of the kind the program draws: a menu bar, text, a framed box.
CellGrid TypicalScreen(int variant) {
  CellGrid cells;
  for (int i = 0; i < klvd::kScreenRows * klvd::kScreenCols; ++i) {
    int row = i / klvd::kScreenCols;
    int col = i % klvd::kScreenCols;
    std::uint8_t attr = row == 0 || row == 24 ? 0x70 : 0x1F;
    std::uint8_t ch = static_cast<std::uint8_t>('A' + (i + variant) % 26);
    if (row >= 8 && row <= 14 && col >= 20 && col <= 60) {
      attr = variant % 2 ? 0x4E : 0x30;
      ch = row == 8 || row == 14 ? 205 : col == 20 || col == 60 ? 186 : ch;
    }
    cells[i] = Cell{ch, attr};
  }
  return cells;
}

void RunShows(benchmark::State& state, const char* term, bool fullScreen, bool cursorShown = true) {
  PtyTerminal pty(term);
  CursorState cursor;
  cursor.visible = cursorShown;
  cursor.row = 12;
  cursor.col = 40;
  CellGrid screens[2] = {TypicalScreen(0), TypicalScreen(1)};
  pty.terminal().Show(screens[0], cursor);
  long long before = pty.SettledBytes();
  long long shows = 0;
  for (auto _ : state) {
    CellGrid& next = screens[(shows + 1) % 2];
    if (!fullScreen) {
      next = screens[shows % 2];
      Cell& cell = next[10 * klvd::kScreenCols + 5];
      cell.ch = cell.ch == 'x' ? 'y' : 'x';
    }
    pty.terminal().Show(next, cursor);
    if (!fullScreen) screens[(shows + 1) % 2] = next;
    ++shows;
  }
  long long written = pty.SettledBytes() - before;
  state.counters["bytes_per_show"] = static_cast<double>(written) / static_cast<double>(shows);
}

void BM_ShowOneCellChange(benchmark::State& state) { RunShows(state, "xterm-256color", false); }
void BM_ShowOneCellChangeCursorHidden(benchmark::State& state) {
  RunShows(state, "xterm-256color", false, false);
}
void BM_ShowFullScreenChange(benchmark::State& state) { RunShows(state, "xterm-256color", true); }
void BM_ShowOneCellChangeTmux(benchmark::State& state) { RunShows(state, "tmux-256color", false); }
void BM_ShowOneCellChangeTmuxCursorHidden(benchmark::State& state) {
  RunShows(state, "tmux-256color", false, false);
}
void BM_ShowFullScreenChangeTmux(benchmark::State& state) { RunShows(state, "tmux-256color", true); }

BENCHMARK(BM_ShowOneCellChange)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShowOneCellChangeCursorHidden)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShowFullScreenChange)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShowOneCellChangeTmux)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShowOneCellChangeTmuxCursorHidden)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShowFullScreenChangeTmux)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
