// The real terminal and clock, run on a pseudo-terminal.
#include "platform/terminal.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/real_clock.h"

namespace klvd {
namespace {

// Everything runs on one thread: what the terminal writes stays in the pseudo-terminal until
// Output reads it. A test therefore calls Output after each step, both to check the text and to
// keep it out of the next result.
class PtyFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("LC_ALL", "C.UTF-8", 1);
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
    terminal_ = Terminal::OpenOn(slave_, false, settings_, &error);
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
      // 50 ms without a byte counts as the end of the output, so each call takes at least that
      // long unless reading fails.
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
    // WaitUntil returns early when input arrives or a deadline of the terminal passes, and neither
    // has to mean a finished key. So Poll is asked again until it gives one; 0 means none came in
    // time.
    double giveUp = clock_.Now() + 5;
    while (clock_.Now() < giveUp) {
      if (int key = terminal_->Poll()) return key;
      clock_.WaitUntil(giveUp);
    }
    return 0;
  }

  void Close() {
    // The clock holds a plain pointer to the terminal, so it must be removed before the terminal
    // is destroyed, or a later wait would use a dead object.
    clock_.RemoveWakeSource(terminal_.get());
    terminal_.reset();
    Output();
  }

  void Resize(int rows, int cols) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(cols);
    ioctl(master_, TIOCSWINSZ, &size);
  }

  // What one Show wrote.
  std::string Shown(const CellGrid& cells, const CursorState& cursor) {
    terminal_->Show(cells, cursor);
    return Output();
  }

  int master_ = -1;
  int slave_ = -1;
  // What the terminal is opened with: TERM, NO_COLOR, KLVD_GRAPHICS.
  TerminalSettings settings_{"xterm-256color", false, ""};
  RealClock clock_;
  std::unique_ptr<Terminal> terminal_;
};

TEST_F(PtyFixture, KeysArriveDecoded) {
  Terminal& terminal = Open();
  // The literal is split after \x7f because the a that follows is a hex digit and would be read as
  // part of the escape. The bytes are Up, F1, Backspace, a and Ctrl-C, which has to arrive as key
  // 3 and not as a signal.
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
  // ESC also begins the sequences of other keys, so it counts as Esc only once nothing has
  // followed for a while. Nothing more is typed here, so the terminal's own deadline has to end
  // the wait.
  EXPECT_EQ(NextKey(), 27);
}

TEST_F(PtyFixture, LeftPressIsAClickInPixels) {
  Terminal& terminal = Open();
  EXPECT_TRUE(terminal.Present());
  // A mouse report holds button, column and row, with M for a press and m for a release. Only the
  // first of these is a left press: the second is its release and the third the right button.
  Type("\x1b[<0;10;5M\x1b[<0;10;5m\x1b[<2;3;3M");
  clock_.WaitUntil(clock_.Now() + 5);
  MousePress press = terminal.Presses(1);
  EXPECT_EQ(press.count, 1);
  // Cells are 8 pixels wide and high and reports count from 1, so column 10 gives (10 - 1) * 8 =
  // 72 and row 5 gives 32.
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
  // Index 500 is row 7, column 21, far from the two cells in the corner, so sending it gives no
  // reason to send those again.
  cells[500] = Cell{'Z', 0x70};
  terminal.Show(cells, cursor);
  std::string second = Output();
  EXPECT_NE(second.find('Z'), std::string::npos);
  EXPECT_EQ(second.find("\u2554"), std::string::npos) << "an unchanged cell was sent again";
  EXPECT_LT(second.size(), 60u);
}

// Row and column count from 1, as in the control strings the tests expect, so row 11, column 6 is
// index 805 and matches ESC [11;6H.
Cell& At(CellGrid& cells, int row, int col) {
  return cells[static_cast<std::size_t>((row - 1) * kScreenCols + col - 1)];
}

CellGrid Filled(std::uint8_t attr) {
  CellGrid cells;
  for (Cell& cell : cells) cell = Cell{'.', attr};
  return cells;
}

CursorState CursorAt(int row, int col, bool visible = true) {
  CursorState cursor;
  cursor.row = row;
  cursor.col = col;
  cursor.visible = visible;
  return cursor;
}

// xterm-256color's control strings.
constexpr const char* kSgr0 = "\x1b(B\x1b[m";
constexpr const char* kClear = "\x1b[H\x1b[2J";

TEST_F(PtyFixture, OneChangedCellIsAMoveAndItsGlyph) {
  Terminal& terminal = Open();
  CellGrid cells = Filled(0x1F);
  CursorState cursor = CursorAt(12, 40);
  terminal.Show(cells, cursor);
  Output();
  At(cells, 11, 6).ch = 'x';
  // Writing the glyph moves the terminal's cursor, so a visible cursor has to be put back at
  // 12;40. Hidden, as in the second half, it may stay where the writing ended.
  EXPECT_EQ(Shown(cells, cursor), "\x1b[11;6Hx\x1b[12;40H") << "no colours, no reset: they are already shown";
  At(cells, 11, 6).ch = 'y';
  cursor.visible = false;
  EXPECT_EQ(Shown(cells, cursor), "\x1b[?25l\x1b[11;6Hy");
}

TEST_F(PtyFixture, ColoursAreSentOnlyWhenTheAttributeChanges) {
  Terminal& terminal = Open();
  CellGrid cells = Filled(0x1F);
  CursorState hidden = CursorAt(1, 1, false);
  terminal.Show(cells, hidden);
  Output();
  struct Step {
    int col;
    std::uint8_t attr;
    const char* expected;
  };
  // The order matters, since each step starts from the colours and position the one before left.
  // The low four bits are the foreground, the next three the background and the top bit blink, in
  // PC order, where red is 4 and blue 1. So 0x4E is bright yellow (93) on red (41), and 0x97 adds
  // blink (5) and turns the background blue (44).
  const Step steps[] = {
      {10, 0x4E, "\x1b[1;10H\x1b[93;41mA"},   // both colours change, in one SGR
      {20, 0x4E, "\x1b[20GA"},                // same attribute: nothing; same row: the column alone
      {30, 0x47, "\x1b[30G\x1b[37mA"},       // the foreground alone
      {40, 0x97, "\x1b[40G\x1b[5;44mA"},     // blink on, then the background
      {50, 0x17, "\x1b[50G\x1b(B\x1b[0;37;44mA"},  // blink off: a reset first
  };
  for (const Step& step : steps) {
    Cell& cell = At(cells, 1, step.col);
    cell = Cell{'A', step.attr};
    EXPECT_EQ(Shown(cells, hidden), step.expected) << "attribute " << int(step.attr);
  }
}

TEST_F(PtyFixture, ChangedCellsOfARowAreOneRun) {
  Terminal& terminal = Open();
  CellGrid cells = Filled(0x07);
  CursorState hidden = CursorAt(1, 1, false);
  terminal.Show(cells, hidden);
  Output();
  for (int col = 10; col <= 14; ++col) At(cells, 5, col).ch = static_cast<std::uint8_t>('A' + col - 10);
  At(cells, 5, 20).ch = 'G';
  // Columns 15 to 19 did not change, so a column move skips them and the row is sent as two
  // pieces.
  EXPECT_EQ(Shown(cells, hidden), "\x1b[5;10HABCDE\x1b[20GG");
  At(cells, 5, 21).ch = 'H';
  EXPECT_EQ(Shown(cells, hidden), "H") << "the cursor is already there";
}

// A window that scrolled by one line costs a line delete and insert and the
// new bottom row, not every row of the window again.
TEST_F(PtyFixture, ABandOfRowsMovedUpIsScrolledByTheTerminal) {
  Terminal& terminal = Open();
  CellGrid cells = Filled(0x17);
  // Each of these rows has a letter of its own, C to Y, so a moved row can match only the row it
  // came from.
  for (int row = 2; row <= 24; ++row)
    for (int col = 1; col <= 30; ++col) At(cells, row, col).ch = static_cast<std::uint8_t>('A' + row % 26);
  CursorState hidden = CursorAt(1, 1, false);
  terminal.Show(cells, hidden);
  Output();
  // Going from the top down copies each row before it is overwritten; the other way round would
  // fill the window with row 24.
  for (int row = 2; row < 24; ++row)
    for (int col = 1; col <= 80; ++col) At(cells, row, col) = At(cells, row + 1, col);
  for (int col = 1; col <= 80; ++col) At(cells, 24, col) = Cell{' ', 0x17};
  At(cells, 24, 1).ch = '>';
  const std::string out = Shown(cells, hidden);
  // Deleting a line at the top of the band pulls up everything below it, row 25 included. The
  // insert at the bottom pushes row 25 back and opens the blank row for the new text. Each row
  // holds 30 letters, so the limit of 40 bytes leaves no room for two of them.
  EXPECT_NE(out.find("\x1b[M"), std::string::npos) << "no line delete in " << out;
  EXPECT_NE(out.find("\x1b[L"), std::string::npos) << "no line insert in " << out;
  EXPECT_LT(out.size(), 40u) << out;
  EXPECT_NE(out.find('>'), std::string::npos);
}

// A character typed into a line moves the rest of it right: the terminal
// inserts a cell, and deletes one after the moved part when cells follow
// that must stay.
class ShiftFixture : public PtyFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(ShiftFixture, AMovedRunIsShiftedByTheTerminal) {
  const bool borderAtTheEnd = GetParam();  // a different cell in column 80 stays put
  Terminal& terminal = Open();
  CellGrid cells = Filled(0x17);
  auto put = [&](const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i)
      At(cells, 5, 1 + static_cast<int>(i)).ch = static_cast<std::uint8_t>(text[i]);
  };
  put("KP=20 KV=150 KVI=10 MSPEED=3000");
  if (borderAtTheEnd) {
    // Cells that must stay where they are: worth a delete after the moved part.
    for (int col = 60; col <= 80; col += 4) At(cells, 5, col).ch = '|';
  }
  CursorState hidden = CursorAt(1, 1, false);
  terminal.Show(cells, hidden);
  Output();
  // The second 5 goes into column 12 and the 31 characters of text become 32. With only dots
  // behind, shifting the whole tail looks the same as leaving it. With bars from column 60 on, a
  // cell must also be deleted after the text, or every bar would end up one column too far right.
  put("KP=20 KV=1550 KVI=10 MSPEED=3000");
  const std::string out = Shown(cells, hidden);
  EXPECT_TRUE(out.find("\x1b[@") != std::string::npos || out.find("\x1b[1@") != std::string::npos) << out;
  EXPECT_EQ(out.find("\x1b[P") != std::string::npos, borderAtTheEnd) << out;
  EXPECT_LT(out.size(), borderAtTheEnd ? 32u : 20u) << out;
}

INSTANTIATE_TEST_SUITE_P(Tail, ShiftFixture, ::testing::Bool());

TEST_F(PtyFixture, NothingReliesOnTheCursorAfterTheLastColumn) {
  Terminal& terminal = Open();
  CellGrid cells = Filled(0x07);
  terminal.Show(cells, CursorAt(25, 80));
  Output();
  At(cells, 3, 80).ch = 'A';
  At(cells, 4, 1).ch = 'B';
  At(cells, 25, 80).ch = 'Z';
  // After a glyph in column 80, terminals differ on where the cursor is until the next glyph
  // comes. So B gets a full move although a wrap would lead there, and the cursor is placed again
  // at 25;80 right after Z.
  EXPECT_EQ(Shown(cells, CursorAt(25, 80)), "\x1b[3;80HA\x1b[4;1HB\x1b[25;80HZ\x1b[25;80H");
}

TEST_F(PtyFixture, CursorVisibilityAndShapeAreSentOnChange) {
  Terminal& terminal = Open();
  CellGrid cells = Filled(0x07);
  CursorState line = CursorAt(2, 3);
  CursorState block = line;
  block.startLine = 0;
  CursorState hidden = CursorAt(2, 3, false);
  terminal.Show(cells, hidden);
  Output();
  struct Step {
    const char* name;
    CursorState cursor;
    const char* expected;
  };
  // Each step starts from the state the one before left. Moving a hidden cursor sends nothing, so
  // the terminal's cursor is still at 2;3 when it is shown again and needs no move. Its shape was
  // last a block, so the line shape is sent once more.
  const Step steps[] = {
      {"shown as a line", line, "\x1b[2;3H\x1b[?12l\x1b[?25h\x1b[3 q"},
      {"unchanged", line, ""},
      {"a block", block, "\x1b[1 q"},
      {"hidden", hidden, "\x1b[?25l"},
      {"still hidden, moved", CursorAt(9, 9, false), ""},
      {"shown again", line, "\x1b[?12l\x1b[?25h\x1b[3 q"},
  };
  for (const Step& step : steps) EXPECT_EQ(Shown(cells, step.cursor), step.expected) << step.name;
}

// Terminal type and colour setting to the attribute strings of one cell.
TEST_F(PtyFixture, AttributesUseTheTerminalsOwnStrings) {
  struct Case {
    const char* term;
    bool noColor;
    std::uint8_t attr;
    const char* expected;  // what goes before the glyph
  };
  // The same 0x1F is colour 97 where bright colours exist and bold plus 37 where there are only
  // eight. Without colours just the contrast is left: 0x70 reversed, 0x0F bold and 0x07 plain.
  const Case cases[] = {
      // The terminal's own strings, one look switch joined into one SGR.
      {"xterm-256color", false, 0x1F, "\x1b[97;44m"},
      {"xterm", false, 0x1F, "\x1b[1;37;44m"},  // 8 colours: bright as bold
      {"screen", false, 0x1E, "\x1b[1;33;44m"},
      {"xterm-256color", true, 0x70, "\x1b[7m"},       // no colours: a light background is reverse
      {"xterm-256color", true, 0x0F, "\x1b[1m"},
      {"xterm-256color", true, 0x07, ""},
  };
  for (const Case& c : cases) {
    settings_.term = c.term;
    settings_.noColor = c.noColor;
    Terminal& terminal = Open();
    CellGrid cells = Filled(c.attr);
    At(cells, 1, 1).ch = 'Q';
    std::string text = Shown(cells, CursorAt(1, 1, false));
    EXPECT_EQ(terminal.HasColor(), !c.noColor) << c.term;
    Close();
    // The first Show starts over (reset, clear) and writes the cell in the
    // top left corner first.
    std::size_t start = text.find("\x1b[1;1H");
    ASSERT_NE(start, std::string::npos) << c.term << ": " << text;
    std::size_t glyph = text.find('Q', start);
    ASSERT_NE(glyph, std::string::npos);
    // The cursor move to 1;1 is six bytes long, so what stands between it and the glyph is just
    // the attribute string.
    std::string before = text.substr(start + 6, glyph - start - 6);
    EXPECT_EQ(before, c.expected) << c.term << (c.noColor ? " NO_COLOR" : "") << " attribute " << int(c.attr);
  }
}

TEST_F(PtyFixture, ResizedTerminalIsClearedAndRedrawn) {
  Open();
  CellGrid cells = Filled(0x1F);
  At(cells, 25, 1).ch = 'E';
  CursorState hidden = CursorAt(1, 1, false);
  std::string first = Shown(cells, hidden);
  // With position 0, rfind matches only at the very start. Attributes and colours are reset before
  // the clear, since many terminals fill erased cells with the current background.
  EXPECT_EQ(first.rfind(std::string(kSgr0) + "\x1b[39;49m" + kClear, 0), 0u) << first;
  Resize(30, 100);
  std::string redrawn = Shown(cells, hidden);
  EXPECT_EQ(redrawn.rfind(std::string(kSgr0) + "\x1b[39;49m" + kClear, 0), 0u) << redrawn;
  EXPECT_NE(redrawn.find("\x1b[97;44m"), std::string::npos) << "colours sent again after the reset";
  EXPECT_NE(redrawn.find("\x1b[25;1HE"), std::string::npos);
}

TEST_F(PtyFixture, SuspendResetsAttributesAndResumeRedraws) {
  Terminal& terminal = Open();
  CellGrid cells = Filled(0x1F);
  CursorState hidden = CursorAt(1, 1, false);
  terminal.Show(cells, hidden);
  Output();
  terminal.Suspend();
  std::string leaving = Output();
  EXPECT_NE(leaving.find(kSgr0), std::string::npos) << "attributes left on for the shell";
  EXPECT_NE(leaving.find("\x1b[?25h"), std::string::npos) << "cursor left hidden for the shell";
  EXPECT_NE(leaving.find("\x1b[?1049l"), std::string::npos);
  terminal.Resume();
  Output();
  std::string redrawn = Shown(cells, hidden);
  EXPECT_EQ(redrawn.rfind(std::string(kSgr0) + "\x1b[39;49m" + kClear, 0), 0u) << redrawn;
  EXPECT_NE(redrawn.find("\x1b[97;44m"), std::string::npos);
  // Filled puts a dot in every cell and control strings contain none, so the count shows that all
  // 2000 cells were sent again. Nothing drawn before can be relied on after the shell has had the
  // screen.
  EXPECT_EQ(std::count(redrawn.begin(), redrawn.end(), '.'), kScreenRows * kScreenCols);
}

TEST_F(PtyFixture, AsciiLocaleGetsStandIns) {
  setenv("LC_ALL", "C", 1);
  Open();
  CellGrid cells = Filled(0x07);
  At(cells, 1, 1).ch = 201;
  At(cells, 1, 2).ch = 205;
  std::string text = Shown(cells, CursorAt(1, 1));
  EXPECT_NE(text.find("40m+-"), std::string::npos) << text;
  for (char c : text) EXPECT_EQ(static_cast<unsigned char>(c) & 0x80, 0) << "a non-ASCII byte";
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
  // The grid is the same as before, so Q appears only if leaving the notice redraws the whole
  // screen and not just changed cells.
  terminal.Show(cells, CursorState{});
  EXPECT_NE(Output().find('Q'), std::string::npos);
}

TEST_F(PtyFixture, ClosingRestoresTheTerminalModes) {
  termios before{};
  tcgetattr(slave_, &before);
  Open();
  termios during{};
  tcgetattr(slave_, &during);
  // Keys have to come one by one and unechoed, and with ISIG off Ctrl-C is a byte to read instead
  // of a signal.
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
  settings_.noColor = true;
  EXPECT_FALSE(Open().HasColor());
}

TEST_F(PtyFixture, SecondTerminalIsRefused) {
  Open();
  std::string error;
  EXPECT_EQ(Terminal::OpenOn(slave_, false, settings_, &error), nullptr);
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
  // Taking the byte out empties the pipe; left there, it would end every later wait at once.
  void OnReadable() override {
    char c;
    if (read(fds[0], &c, 1) == 1) ++reads;
  }
  double NextDeadline() override { return due; }
  // A deadline that has passed must be withdrawn, or it would be due again in the next wait.
  // Setting it to kForever makes each value of due count once.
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
  // The 30 s are never waited for when the test passes: ending before them proves that the byte
  // ended the wait.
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
  // The second wait has to run with the source removed and leave its count at 1.
  double next = clock.Now() + 0.01;
  clock.WaitUntil(next);
  EXPECT_EQ(source.deadlines, 1);
}

}  // namespace
}  // namespace klvd
