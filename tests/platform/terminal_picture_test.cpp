// Pictures on the real terminal, run on a pseudo-terminal: the question
// about sixel graphics when it is opened, what ShowPicture writes, and the
// text screen coming back whole after EndPicture.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/frame_buffer.h"
#include "platform/real_clock.h"
#include "platform/terminal.h"

namespace klvd {
namespace {

// Enough of a terminal to see what the output puts on the screen: cursor
// moves, clears, printable text (UTF-8), pending wrap; colours and modes
// are skipped, sixel images counted.
class MiniScreen {
 public:
  // A cell starts as "?", not the space a clear leaves, so a cell that was neither cleared nor
  // written can be told from a blank one.
  MiniScreen(int rows, int cols) : rows_(rows), cols_(cols), cells_(static_cast<std::size_t>(rows * cols), "?") {}

  // Cells and cursor carry over between calls, but an escape sequence cut off at the end does not,
  // so each call needs whole sequences.
  void Feed(const std::string& bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
      unsigned char c = static_cast<unsigned char>(bytes[i]);
      if (c == 0x1b) {
        i = Escape(bytes, i + 1);
      } else if (c == '\r') {
        col_ = 0;
        ++i;
      } else if (c == '\n') {
        row_ = std::min(row_ + 1, rows_ - 1);
        ++i;
      } else if (c < 0x20) {
        ++i;
      } else {
        std::size_t length = c < 0x80 ? 1 : c < 0xe0 ? 2 : c < 0xf0 ? 3 : 4;
        Put(bytes.substr(i, length));
        i += length;
      }
    }
  }

  std::string At(int row, int col) const { return cells_[static_cast<std::size_t>(row * cols_ + col)]; }
  std::string Row(int row) const {
    std::string text;
    for (int col = 0; col < cols_; ++col) text += At(row, col);
    return text;
  }
  int images = 0;

 private:
  void Put(const std::string& glyph) {
    // A glyph in the last column leaves col_ equal to cols_, and only the next glyph wraps. With
    // 80 columns the 81st glyph lands in column 0 of the row below; a cursor move in between
    // cancels the wrap.
    if (col_ >= cols_) {
      col_ = 0;
      row_ = std::min(row_ + 1, rows_ - 1);
    }
    cells_[static_cast<std::size_t>(row_ * cols_ + col_)] = glyph;
    ++col_;
  }

  // Takes the index just after ESC and returns that of the first byte after the sequence. Column
  // moves, inserts and deletes are skipped like colours, so output that depends on them cannot be
  // followed here.
  std::size_t Escape(const std::string& b, std::size_t i) {
    if (i >= b.size()) return i;
    if (b[i] == '[') {
      std::size_t p = i + 1;
      std::string params;
      while (p < b.size() && (std::isdigit(static_cast<unsigned char>(b[p])) || b[p] == ';' || b[p] == '?' ||
                              b[p] == '>' || b[p] == ' ')) {
        params += b[p++];
      }
      if (p >= b.size()) return p;
      char final = b[p];
      if (final == 'H' || final == 'f') {
        // With empty parameters sscanf stores nothing, so ESC [ H goes home. The 1-based position
        // becomes 0-based and is held inside the screen: 25;80 is row 24, column 79.
        int r = 1, c = 1;
        std::sscanf(params.c_str(), "%d;%d", &r, &c);
        row_ = std::clamp(r - 1, 0, rows_ - 1);
        col_ = std::clamp(c - 1, 0, cols_ - 1);
      } else if (final == 'J' && params == "2") {
        std::fill(cells_.begin(), cells_.end(), " ");
      }
      return p + 1;
    }
    if (b[i] == 'P') {  // DCS: up to ESC backslash
      // The body of an image is printable text, so it has to be skipped whole or it would be drawn
      // into the cells. Without an end mark, the rest of the input is skipped.
      std::size_t end = b.find("\033\\", i);
      ++images;
      return end == std::string::npos ? b.size() : end + 2;
    }
    if (b[i] == '(' || b[i] == ')') return i + 2;
    return i + 1;
  }

  int rows_, cols_;
  int row_ = 0, col_ = 0;
  std::vector<std::string> cells_;
};

// The test thread drives the terminal on the slave side while a reader thread plays the emulator
// on the master side. Both use received_, lastRead_ and reply_, which mutex_ guards; stop_ ends
// the reader.
class PicturePty : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("LC_ALL", "C.UTF-8", 1);
    winsize size{};
    size.ws_row = kScreenRows;
    size.ws_col = kScreenCols;
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
    reader_ = std::thread([this] { Read(); });
  }
  void TearDown() override {
    // The terminal goes first, while the reader can still take in what closing writes. The reader
    // is joined before the descriptors close, since it polls master_ until it ends.
    terminal_.reset();
    stop_ = true;
    reader_.join();
    close(slave_);
    close(master_);
  }

  // Plays the terminal, as an emulator would: reads everything written
  // (so that no write blocks), and answers the device attributes question
  // with `reply_` when one is set.
  void Read() {
    char buffer[65536];
    while (!stop_) {
      pollfd pfd{master_, POLLIN, 0};
      if (poll(&pfd, 1, 10) <= 0) continue;
      ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) return;
      std::lock_guard<std::mutex> lock(mutex_);
      received_.append(buffer, static_cast<std::size_t>(n));
      lastRead_ = MonotonicSeconds();
      // The search covers all text not yet taken, so a question split over two reads is still
      // found. Output empties received_, hence the copy in queries_. Clearing reply_ gives one
      // answer per AnswerWith.
      if (!reply_.empty() && received_.find("\033[c") != std::string::npos) {
        queries_ = received_;
        [[maybe_unused]] ssize_t w = write(master_, reply_.data(), reply_.size());
        reply_.clear();
      }
    }
  }

  void AnswerWith(const std::string& reply) {
    std::lock_guard<std::mutex> lock(mutex_);
    reply_ = reply;
  }

  Terminal& Open() {
    std::string error;
    terminal_ = Terminal::OpenOn(slave_, false, settings_, &error);
    EXPECT_NE(terminal_, nullptr) << error;
    opening_ = Output();
    return *terminal_;
  }

  // What the terminal wrote since the last call, once it has been quiet
  // for a moment.
  std::string Output() {
    for (;;) {
      // Sleeping before the first check, and without the lock, gives the reader time to store
      // bytes written just before the call. Every further read starts the 50 ms of quiet again.
      usleep(20000);
      std::lock_guard<std::mutex> lock(mutex_);
      if (MonotonicSeconds() - lastRead_ < 0.05) continue;
      std::string text = std::move(received_);
      received_.clear();
      return text;
    }
  }

  int NextKey() {
    double giveUp = MonotonicSeconds() + 2;
    while (MonotonicSeconds() < giveUp) {
      if (int key = terminal_->Poll()) return key;
      pollfd pfd{slave_, POLLIN, 0};
      poll(&pfd, 1, 40);
    }
    return 0;
  }

  void Resize(int rows, int cols, int xPixels = 0, int yPixels = 0) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(cols);
    size.ws_xpixel = static_cast<unsigned short>(xPixels);
    size.ws_ypixel = static_cast<unsigned short>(yPixels);
    ioctl(master_, TIOCSWINSZ, &size);
  }

  // A text screen with a different character in nearly every cell.
  static CellGrid Busy() {
    CellGrid cells{};
    for (int i = 0; i < kScreenRows * kScreenCols; ++i) {
      // Codes run from 33 to 122, all one-byte printable ASCII, so Expected can compare them
      // unchanged. A cycle of 90 over 80 columns makes neighbouring rows differ: the second row
      // starts with 'q' (33 + 80).
      cells[static_cast<std::size_t>(i)].ch = static_cast<std::uint8_t>('!' + i % 90);
      cells[static_cast<std::size_t>(i)].attr = static_cast<std::uint8_t>(0x10 * (i % 7) + 15 - i % 3);
    }
    return cells;
  }

  static std::string Expected(const CellGrid& cells, int row) {
    std::string text;
    for (int col = 0; col < kScreenCols; ++col) text += static_cast<char>(cells[static_cast<std::size_t>(row * kScreenCols + col)].ch);
    return text;
  }

  static FrameBuffer Plot() {
    FrameBuffer frame;
    frame.Line(0, 9, 639, 9, 15);
    frame.Line(14, 11, 14, 169, 15);
    frame.Line(14, 169, 636, 11, 15);
    return frame;
  }

  int master_ = -1;
  int slave_ = -1;
  // What the terminal is opened with: TERM, NO_COLOR, KLVD_GRAPHICS.
  TerminalSettings settings_{"xterm-256color", false, ""};
  std::unique_ptr<Terminal> terminal_;
  std::thread reader_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string received_;
  double lastRead_ = 0;
  std::string reply_;
  std::string queries_;
  std::string opening_;
};

TEST_F(PicturePty, AskingForSixelKeepsTheKeysAroundTheAnswer) {
  struct Case {
    const char* name;
    std::string reply;
    bool sixel;
    std::vector<int> keys;
  };
  // The keys are what is left of each reply, in order, once the answers are taken out. In the last
  // case x comes before the graphics size report, y between the cell size report and the
  // attributes, and ESC [ A after them is the Up key, -72. A 4 among the attributes, as in ?62;4c,
  // announces sixel; ?1;2c has none.
  const std::vector<Case> cases = {
      {"vt340", "a\033[?63;1;2;4;6;9;15;22c", true, {'a'}},
      {"tmux", "\033[?1;2cb", false, {'b'}},
      {"all answers, keys between", "x\033[?2;0;960;600S\033[6;24;12ty\033[?62;4c\033[A", true, {'x', 'y', -72}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AnswerWith(c.reply);
    Terminal& terminal = Open();
    EXPECT_NE(queries_.find("\033[?2;1;0S\033[16t\033[c"), std::string::npos);
    EXPECT_EQ(terminal.ShowsSixel(), c.sixel);
    for (int key : c.keys) EXPECT_EQ(NextKey(), key);
    EXPECT_FALSE(terminal.KeyWaiting());
    // Only one terminal may be open at a time, so this one closes before the next case. Output
    // then drops its closing bytes, which would otherwise count as the next opening.
    terminal_.reset();
    Output();
  }
}

// With reply_ left empty the reader answers nothing, so Open has to stop waiting by itself.
TEST_F(PicturePty, NoAnswerMeansBraille) {
  Terminal& terminal = Open();
  EXPECT_NE(opening_.find("\033[c"), std::string::npos);
  EXPECT_FALSE(terminal.ShowsSixel());
}

TEST_F(PicturePty, EnvironmentChoosesWithoutAsking) {
  for (const char* choice : {"sixel", "braille"}) {
    SCOPED_TRACE(choice);
    settings_.graphics = choice;
    Terminal& terminal = Open();
    EXPECT_EQ(opening_.find("\033[c"), std::string::npos);
    EXPECT_EQ(terminal.ShowsSixel(), std::string(choice) == "sixel");
    terminal_.reset();
    Output();
  }
}

TEST_F(PicturePty, SixelPictureAtTheTextAreaSizeAndTheScreenBackWhole) {
  settings_.graphics = "sixel";
  // The pixel size must be set before the picture is drawn. 800 by 400 pixels over 80 by 25 cells
  // makes a cell 10 by 16, so the 384 lines expected below are 24 text rows high.
  Resize(kScreenRows, kScreenCols, 800, 400);
  Terminal& terminal = Open();
  CellGrid cells = Busy();
  CursorState cursor{5, 7, true, 6, 7};
  terminal.Show(cells, cursor);
  MiniScreen screen(kScreenRows, kScreenCols);
  screen.Feed(Output());

  terminal.ShowPicture(Plot());
  std::string picture = Output();
  EXPECT_NE(picture.find("\033[?25l"), std::string::npos) << "cursor hidden";
  std::size_t start = picture.find("\033Pq\"1;1;800;384#");
  ASSERT_NE(start, std::string::npos);
  EXPECT_EQ(picture.rfind("\033[1;1H", start) != std::string::npos || picture.rfind("\033[H", start) != std::string::npos,
            true)
      << "drawn from the top left";
  EXPECT_NE(picture.find("\033\\", start), std::string::npos);
  screen.Feed(picture);
  EXPECT_EQ(screen.images, 1);

  // The program's waits show the text screen meanwhile: nothing is drawn.
  terminal.Show(cells, cursor);
  EXPECT_EQ(Output(), "");

  terminal.EndPicture();
  terminal.Show(cells, cursor);
  screen.Feed(Output());
  for (int row = 0; row < kScreenRows; ++row) EXPECT_EQ(screen.Row(row), Expected(cells, row)) << "row " << row + 1;
}

// A text cell covers 8 by 8 frame pixels and a braille glyph has 2 by 4 dots, so one dot stands
// for 4 by 2 pixels.
TEST_F(PicturePty, BraillePictureRewritesOnlyChangedRows) {
  settings_.graphics = "braille";
  Terminal& terminal = Open();
  CellGrid cells = Busy();
  CursorState cursor{2, 3, true, 6, 7};
  terminal.Show(cells, cursor);
  MiniScreen screen(kScreenRows, kScreenCols);
  screen.Feed(Output());

  FrameBuffer frame = Plot();
  terminal.ShowPicture(frame);
  screen.Feed(Output());
  // Text row 2 holds frame rows 8-15: the line at y = 9 is the top dot row,
  // the axis at x = 14 (from y = 11) the right dots of the second cell.
  EXPECT_EQ(screen.At(1, 0), "\u2809");
  // The line gives both top dots (0x01 + 0x08) and the axis the three right dots below them (0x10
  // + 0x20 + 0x80). Together they are 0xb9, added to the empty glyph U+2800.
  EXPECT_EQ(screen.At(1, 1), "\u28b9");
  EXPECT_EQ(screen.At(1, 5), "\u2809");
  EXPECT_EQ(screen.At(24, 79), "\u2800");
  for (int row = 0; row < kScreenRows; ++row) {
    for (int col = 0; col < kScreenCols; ++col) {
      std::string glyph = screen.At(row, col);
      ASSERT_TRUE(glyph.size() == 3 && glyph[0] == '\xe2') << "not braille at " << row << "," << col;
    }
  }

  // One more pixel: that one row is written again, and nothing else.
  frame.SetPixel(400, 190, 15);
  terminal.ShowPicture(frame);
  std::string again = Output();
  std::size_t glyphs = 0;
  // Braille glyphs start with the byte 0xe2, which cannot occur inside a UTF-8 character, so
  // counting it counts glyphs.
  for (unsigned char c : again) glyphs += c == 0xe2;
  EXPECT_EQ(glyphs, static_cast<std::size_t>(kScreenCols));
  screen.Feed(again);
  EXPECT_EQ(screen.At(23, 50), "\u2840");
  EXPECT_EQ(screen.At(23, 49), "\u2800");

  // The same picture again: nothing to send.
  terminal.ShowPicture(frame);
  EXPECT_EQ(Output().find('\xe2'), std::string::npos);

  terminal.EndPicture();
  terminal.Show(cells, cursor);
  screen.Feed(Output());
  for (int row = 0; row < kScreenRows; ++row) EXPECT_EQ(screen.Row(row), Expected(cells, row)) << "row " << row + 1;
}

TEST_F(PicturePty, BrailleInAsciiWithoutUtf8) {
  settings_.graphics = "braille";
  // This has to follow SetUp, which sets a UTF-8 locale, and precede Open. SetUp puts the locale
  // back for the next test.
  setenv("LC_ALL", "C", 1);
  Terminal& terminal = Open();
  terminal.ShowPicture(Plot());
  MiniScreen screen(kScreenRows, kScreenCols);
  screen.Feed(Output());
  EXPECT_EQ(screen.Row(0), std::string(80, ' '));
  EXPECT_EQ(screen.At(1, 5), ".") << "two dots";
  EXPECT_EQ(screen.At(1, 1), ":") << "five dots";
  EXPECT_EQ(screen.At(2, 1), ":") << "the axis: four dots";
}

TEST_F(PicturePty, ResizedTerminalGetsThePictureAgainAtItsSize) {
  settings_.graphics = "braille";
  Terminal& terminal = Open();
  CellGrid cells = Busy();
  CursorState cursor;
  terminal.Show(cells, cursor);
  Output();
  terminal.ShowPicture(Plot());
  Output();

  Resize(30, 100);
  // Show writes nothing while a picture is up, except after a change of size: then it draws the
  // picture again without another ShowPicture.
  terminal.Show(cells, cursor);
  MiniScreen screen(30, 100);
  screen.Feed(Output());
  for (int col = 0; col < 100; ++col) {
    ASSERT_NE(screen.At(1, col), "?") << "column " << col + 1 << " not drawn";
  }
  EXPECT_EQ(screen.At(29, 99), "\u2800");

  // Too small: the notice, then the picture once there is room again.
  Resize(20, 70);
  terminal.Show(cells, cursor);
  EXPECT_NE(Output().find(Terminal::kEnlargeNotice), std::string::npos);
  Resize(25, 80);
  terminal.Show(cells, cursor);
  std::string back = Output();
  EXPECT_NE(back.find("\u2809"), std::string::npos);
}

}  // namespace
}  // namespace klvd
