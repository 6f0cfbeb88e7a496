// The real terminal and clock, run on a pseudo-terminal.
#include "platform/terminal.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/real_clock.h"

namespace klvd {
namespace {

class PtyFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TERM", "xterm-256color", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    unsetenv("NO_COLOR");
    winsize size{};
    size.ws_row = kScreenRows;
    size.ws_col = kScreenCols;
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
  }
  void TearDown() override {
    terminal_.reset();
    close(slave_);
    close(master_);
  }

  Terminal& Open() {
    std::string error;
    terminal_ = Terminal::OpenOn(slave_, false, &error);
    EXPECT_NE(terminal_, nullptr) << error;
    clock_.AddWakeSource(terminal_.get());
    Output();
    return *terminal_;
  }

  // What the terminal wrote since the last call.
  std::string Output() {
    std::string text;
    char buffer[65536];
    for (;;) {
      pollfd pfd{master_, POLLIN, 0};
      if (poll(&pfd, 1, 50) <= 0) return text;
      ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) return text;
      text.append(buffer, static_cast<std::size_t>(n));
    }
  }

  void Type(const std::string& bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // Waits (at most 5 s) for the next key.
  int NextKey() {
    double giveUp = clock_.Now() + 5;
    while (clock_.Now() < giveUp) {
      if (int key = terminal_->Poll()) return key;
      clock_.WaitUntil(giveUp);
    }
    return 0;
  }

  void Resize(int rows, int cols) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(cols);
    ioctl(master_, TIOCSWINSZ, &size);
  }

  int master_ = -1;
  int slave_ = -1;
  RealClock clock_;
  std::unique_ptr<Terminal> terminal_;
};

TEST_F(PtyFixture, KeysArriveDecoded) {
  Terminal& terminal = Open();
  Type("\x1b[A\x1bOP\x7f" "a\x03");
  EXPECT_EQ(NextKey(), -72);
  EXPECT_EQ(NextKey(), -59);
  EXPECT_EQ(NextKey(), 8);
  EXPECT_EQ(NextKey(), 'a');
  EXPECT_EQ(NextKey(), 3);
  EXPECT_FALSE(terminal.KeyWaiting());
}

TEST_F(PtyFixture, LoneEscapeBecomesEscAfterTheWait) {
  Open();
  Type("\x1b");
  EXPECT_EQ(NextKey(), 27);
}

TEST_F(PtyFixture, LeftPressIsAClickInPixels) {
  Terminal& terminal = Open();
  EXPECT_TRUE(terminal.Present());
  Type("\x1b[<0;10;5M\x1b[<0;10;5m\x1b[<2;3;3M");
  clock_.WaitUntil(clock_.Now() + 5);
  MousePress press = terminal.Presses(1);
  EXPECT_EQ(press.count, 1);
  EXPECT_EQ(press.x, 72);
  EXPECT_EQ(press.y, 32);
  EXPECT_EQ(terminal.Presses(1).count, 0) << "reading clears the count";
}

TEST_F(PtyFixture, ShowsGlyphsAndOnlyChangedCells) {
  Terminal& terminal = Open();
  CellGrid cells;
  cells[0] = Cell{201, 0x1F};
  cells[1] = Cell{'H', 0x1F};
  CursorState cursor;
  terminal.Show(cells, cursor);
  std::string first = Output();
  EXPECT_NE(first.find("\u2554H"), std::string::npos);
  terminal.Show(cells, cursor);
  EXPECT_EQ(Output(), "") << "nothing changed";
  cells[500] = Cell{'Z', 0x70};
  terminal.Show(cells, cursor);
  std::string second = Output();
  EXPECT_NE(second.find('Z'), std::string::npos);
  EXPECT_EQ(second.find("\u2554"), std::string::npos) << "an unchanged cell was sent again";
  EXPECT_LT(second.size(), 60u);
}

TEST_F(PtyFixture, SmallTerminalShowsTheNoticeUntilEnlarged) {
  Terminal& terminal = Open();
  CellGrid cells;
  cells[0] = Cell{'Q', 7};
  Resize(20, 60);
  terminal.Show(cells, CursorState{});
  std::string small = Output();
  EXPECT_NE(small.find(Terminal::kEnlargeNotice), std::string::npos);
  EXPECT_EQ(small.find('Q'), std::string::npos);
  Resize(30, 100);
  terminal.Show(cells, CursorState{});
  EXPECT_NE(Output().find('Q'), std::string::npos);
}

TEST_F(PtyFixture, ClosingRestoresTheTerminalModes) {
  termios before{};
  tcgetattr(slave_, &before);
  Open();
  termios during{};
  tcgetattr(slave_, &during);
  EXPECT_EQ(during.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(during.c_iflag & IXON, 0u) << "^S and ^Q must reach the program";
  terminal_.reset();
  std::string goodbye = Output();
  EXPECT_NE(goodbye.find("\x1b[?1000l"), std::string::npos) << "mouse reporting left on";
  EXPECT_NE(goodbye.find("\x1b[?1049l"), std::string::npos) << "alternate screen not left";
  termios after{};
  tcgetattr(slave_, &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
}

TEST_F(PtyFixture, NoColorSettingMeansNoColour) {
  setenv("NO_COLOR", "1", 1);
  EXPECT_FALSE(Open().HasColor());
  unsetenv("NO_COLOR");
}

TEST_F(PtyFixture, SecondTerminalIsRefused) {
  Open();
  std::string error;
  EXPECT_EQ(Terminal::OpenOn(slave_, false, &error), nullptr);
  EXPECT_FALSE(error.empty());
}

// A wake source on a pipe, for the clock.
struct PipeSource : WakeSource {
  PipeSource() { EXPECT_EQ(pipe(fds), 0); }
  ~PipeSource() override {
    close(fds[0]);
    close(fds[1]);
  }
  int Fd() override { return fds[0]; }
  void OnReadable() override {
    char c;
    if (read(fds[0], &c, 1) == 1) ++reads;
  }
  double NextDeadline() override { return due; }
  void OnDeadline() override {
    ++deadlines;
    due = kForever;
  }
  int fds[2];
  int reads = 0;
  int deadlines = 0;
  double due = kForever;
};

TEST(RealClockTest, WaitEndsAtTheDeadline) {
  RealClock clock;
  double deadline = clock.Now() + 0.02;
  clock.WaitUntil(deadline);
  EXPECT_GE(clock.Now(), deadline);
}

TEST(RealClockTest, InputEndsTheWaitEarly) {
  RealClock clock;
  PipeSource source;
  clock.AddWakeSource(&source);
  ASSERT_EQ(write(source.fds[1], "x", 1), 1);
  double deadline = clock.Now() + 30;
  clock.WaitUntil(deadline);
  EXPECT_EQ(source.reads, 1);
  EXPECT_LT(clock.Now(), deadline);
}

TEST(RealClockTest, SourceDeadlineEndsTheWaitOnce) {
  RealClock clock;
  PipeSource source;
  clock.AddWakeSource(&source);
  source.due = clock.Now() + 0.01;
  double deadline = clock.Now() + 30;
  clock.WaitUntil(deadline);
  EXPECT_EQ(source.deadlines, 1);
  EXPECT_LT(clock.Now(), deadline);
  clock.RemoveWakeSource(&source);
  double next = clock.Now() + 0.01;
  clock.WaitUntil(next);
  EXPECT_EQ(source.deadlines, 1);
}

}  // namespace
}  // namespace klvd
