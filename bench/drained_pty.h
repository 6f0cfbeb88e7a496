// A pseudo-terminal of the program's screen size whose far end a thread
// drains as a terminal emulator would read it, counting the bytes, for
// benchmarks of what the terminal back end writes.
#pragma once

#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "platform/terminal.h"

namespace klvd::bench {

class DrainedPty {
 public:
  // `term` is the TERM the terminal back end is opened for.
  explicit DrainedPty(const char* term = "xterm-256color") : term_(term) {
    setenv("LC_ALL", "C.UTF-8", 1);
    winsize size{};
    size.ws_row = kScreenRows;
    size.ws_col = kScreenCols;
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) std::abort();
    drainer_ = std::thread([this] { Drain(); });
  }
  ~DrainedPty() {
    stop_ = true;
    drainer_.join();
    close(slave_);
    close(master_);
  }
  DrainedPty(const DrainedPty&) = delete;
  DrainedPty& operator=(const DrainedPty&) = delete;

  int slave() const { return slave_; }

  // The terminal back end on the near end; a benchmark cannot run without it.
  std::unique_ptr<Terminal> OpenTerminal() const {
    std::string error;
    std::unique_ptr<Terminal> terminal =
        Terminal::OpenOn(slave_, false, TerminalSettings{term_, false, ""}, &error);
    if (terminal == nullptr) {
      std::fprintf(stderr, "cannot open the terminal: %s\n", error.c_str());
      std::abort();
    }
    return terminal;
  }

  // Bytes read from the far end so far, once it is quiet.
  long long SettledBytes() {
    long long last = -1;
    for (;;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
      int waiting = 0;
      ioctl(master_, FIONREAD, &waiting);
      const long long now = bytes_.load();
      if (waiting == 0 && now == last) return now;
      last = now;
    }
  }

 private:
  void Drain() {
    char buffer[65536];
    while (!stop_) {
      pollfd pfd{master_, POLLIN, 0};
      if (poll(&pfd, 1, 20) <= 0) continue;
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n > 0) bytes_ += n;
    }
  }

  std::string term_;
  int master_ = -1;
  int slave_ = -1;
  std::atomic<bool> stop_{false};
  std::atomic<long long> bytes_{0};
  std::thread drainer_;
};

}  // namespace klvd::bench
