// What the terminal back end writes: bytes and time of a Show for a one-cell
// change and for a full-screen change, on a pseudo-terminal whose other end
// is drained by a thread (as a terminal emulator would read it).
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "platform/terminal.h"

namespace {

using klvd::Cell;
using klvd::CellGrid;
using klvd::CursorState;

// Owns the pty pair, the thread that empties the master end and the Terminal that writes to the
// slave end. The thread and the caller share only the two atomics and the master descriptor.
class PtyTerminal {
 public:
  explicit PtyTerminal(const char* term) {
    setenv("LC_ALL", "C.UTF-8", 1);
    winsize size{};
    size.ws_row = klvd::kScreenRows;
    size.ws_col = klvd::kScreenCols;
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) std::abort();
    // Started before the terminal is opened: a pty holds a limited amount of unread output, and a
    // write to a full one blocks until the other end is read.
    drainer_ = std::thread([this] { Drain(); });
    std::string error;
    terminal_ =
        klvd::Terminal::OpenOn(slave_, false, klvd::TerminalSettings{term, false, ""}, &error);
    if (terminal_ == nullptr) {
      fprintf(stderr, "cannot open the terminal: %s\n", error.c_str());
      std::abort();
    }
  }
  ~PtyTerminal() {
    // The terminal goes first, while the slave is still open and the drainer still reads, so
    // whatever it writes on closing has a reader. The join comes before the closes because Drain
    // polls and reads master_.
    terminal_.reset();
    stop_ = true;
    drainer_.join();
    close(slave_);
    close(master_);
  }

  klvd::Terminal& terminal() { return *terminal_; }

  // Bytes read from the terminal's far end so far, once it is quiet.
  long long SettledBytes() {
    // No byte count equals -1, so at least two passes are made. An empty queue alone does not
    // prove quiet: the drainer may have read a block and not yet added it to bytes_, hence the
    // second test that the count stood still over a sleep.
    long long last = -1;
    for (;;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
      int waiting = 0;
      ioctl(master_, FIONREAD, &waiting);
      long long now = bytes_.load();
      if (waiting == 0 && now == last) return now;
      last = now;
    }
  }

 private:
  void Drain() {
    char buffer[65536];
    while (!stop_) {
      pollfd pfd{master_, POLLIN, 0};
      // The 20 ms timeout lets the loop look at stop_ again on a silent line; with an endless poll
      // the destructor's join could hang.
      if (poll(&pfd, 1, 20) <= 0) continue;
      ssize_t n = read(master_, buffer, sizeof buffer);
      if (n > 0) bytes_ += n;
    }
  }

  int master_ = -1;
  int slave_ = -1;
  std::atomic<bool> stop_{false};
  std::atomic<long long> bytes_{0};
  std::thread drainer_;
  std::unique_ptr<klvd::Terminal> terminal_;
};

// A screen of the kind the program draws: a menu bar, text, a framed box.
CellGrid TypicalScreen(int variant) {
  CellGrid cells;
  for (int i = 0; i < klvd::kScreenRows * klvd::kScreenCols; ++i) {
    int row = i / klvd::kScreenCols;
    int col = i % klvd::kScreenCols;
    std::uint8_t attr = row == 0 || row == 24 ? 0x70 : 0x1F;
    // Changing variant from 0 to 1 moves each letter on by one (cell 0 goes from 'A' to 'B'). The
    // box's border keeps its characters but changes colour, so no cell is the same in both
    // screens.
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
  // The first full paint is shown and settled before the count is taken, so neither it nor the
  // opening output enters bytes_per_show.
  pty.terminal().Show(screens[0], cursor);
  long long before = pty.SettledBytes();
  long long shows = 0;
  for (auto _ : state) {
    CellGrid& next = screens[(shows + 1) % 2];
    if (!fullScreen) {
      // Starts from the screen shown last, so just one cell differs. That cell, row 10 column 5,
      // lies left of the box; it starts as a capital letter, becomes 'x' on the first pass and
      // then alternates between 'y' and 'x'.
      next = screens[shows % 2];
      Cell& cell = next[10 * klvd::kScreenCols + 5];
      cell.ch = cell.ch == 'x' ? 'y' : 'x';
    }
    pty.terminal().Show(next, cursor);
    if (!fullScreen) screens[(shows + 1) % 2] = next;
    ++shows;
  }
  // Settling again waits for output still in the pty; reading the counter straight after the loop
  // could miss the last shows.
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
