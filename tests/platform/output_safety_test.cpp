// Whatever bytes the drive sends reach the user's terminal only as the
// glyphs of the cells they land in: no byte of theirs is passed through as
// a control character, an escape sequence, a C1 control or broken UTF-8.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "drivelink/terminal_mode.h"
#include "kit/test_platform.h"
#include "platform/terminal.h"
#include "screen/terminal_window.h"

namespace klvd {
namespace {

// The terminal output split into the writer's own controls and the glyphs
// between them.
struct Split {
  std::vector<std::string> controls;
  std::u32string glyphs;
  std::string problem;  // empty when the output is well formed
};

Split SplitOutput(const std::string& out) {
  Split split;
  auto fail = [&](std::size_t at, const char* what) {
    if (split.problem.empty())
      split.problem = std::string(what) + " at byte " + std::to_string(at);
  };
  std::size_t i = 0;
  while (i < out.size()) {
    unsigned char c = static_cast<unsigned char>(out[i]);
    if (c == 0x1b) {
      std::size_t start = i++;
      if (i < out.size() && out[i] == '[') {
        // CSI: parameters, intermediates, one final byte.
        ++i;
        while (i < out.size() && out[i] >= 0x30 && out[i] <= 0x3f) ++i;
        while (i < out.size() && out[i] >= 0x20 && out[i] <= 0x2f) ++i;
        if (i >= out.size() || out[i] < 0x40 || out[i] > 0x7e) {
          fail(start, "unterminated CSI");
          break;
        }
        ++i;
      } else if (i < out.size() && (out[i] == '(' || out[i] == ')')) {
        i += 2;  // character set designation
      } else if (i < out.size() && std::string("78=>M").find(out[i]) != std::string::npos) {
        ++i;
      } else {
        fail(start, "unexpected escape sequence");
        ++i;
        continue;
      }
      split.controls.push_back(out.substr(start, i - start));
    } else if (c == '\r' || c == '\n' || c == '\b') {
      split.controls.emplace_back(1, static_cast<char>(c));
      ++i;
    } else if (c < 0x20 || c == 0x7f) {
      fail(i, "control byte");
      ++i;
    } else if (c < 0x80) {
      split.glyphs += static_cast<char32_t>(c);
      ++i;
    } else {
      int extra = c >= 0xf0 && c < 0xf5 ? 3 : c >= 0xe0 ? 2 : c >= 0xc2 && c < 0xe0 ? 1 : -1;
      if (extra < 0 || i + static_cast<std::size_t>(extra) >= out.size() + 0) {
        fail(i, "invalid UTF-8 lead byte");
        ++i;
        continue;
      }
      char32_t cp = c & (0x3f >> extra);
      bool ok = true;
      for (int k = 1; k <= extra; ++k) {
        unsigned char cont = static_cast<unsigned char>(out[i + static_cast<std::size_t>(k)]);
        ok = ok && (cont & 0xc0) == 0x80;
        cp = (cp << 6) | (cont & 0x3f);
      }
      if (!ok) {
        fail(i, "invalid UTF-8 continuation");
        ++i;
        continue;
      }
      if (cp >= 0x80 && cp <= 0x9f) fail(i, "C1 control");
      split.glyphs += cp;
      i += static_cast<std::size_t>(extra) + 1;
    }
  }
  return split;
}

class OutputSafetyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("LC_ALL", "C.UTF-8", 1);
    winsize size{};
    size.ws_row = kScreenRows;
    size.ws_col = kScreenCols;
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
  }
  void TearDown() override {
    close(slave_);
    close(master_);
  }

  // What a fresh terminal writes to show the cells, after its opening.
  std::string Show(const CellGrid& cells, const CursorState& cursor) {
    std::string error;
    std::unique_ptr<Terminal> terminal =
        Terminal::OpenOn(slave_, false, TerminalSettings{"xterm-256color", false, ""}, &error);
    EXPECT_NE(terminal, nullptr) << error;
    if (terminal == nullptr) return "";
    Drain();
    terminal->Show(cells, cursor);
    std::string out = Drain();
    terminal.reset();
    Drain();
    return out;
  }

  std::string Drain() {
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

  // The same cells with every character that is not a blank replaced by
  // 'A': the terminal must send the very same controls for it.
  static CellGrid Plain(CellGrid cells) {
    for (Cell& cell : cells)
      if (cell.ch != 0 && cell.ch != ' ') cell.ch = 'A';
    return cells;
  }

  void ExpectOnlyGlyphs(const CellGrid& cells, const CursorState& cursor) {
    Split shown = SplitOutput(Show(cells, cursor));
    Split plain = SplitOutput(Show(Plain(cells), cursor));
    EXPECT_EQ(shown.problem, "");
    ASSERT_EQ(plain.problem, "");
    EXPECT_EQ(shown.controls, plain.controls) << "a cell's character changed the controls sent";
    EXPECT_EQ(shown.glyphs.size(), plain.glyphs.size()) << "a cell showed as more than one glyph";
    EXPECT_GT(plain.glyphs.size(), 80u) << "the cells were not drawn";
  }

  int master_ = -1;
  int slave_ = -1;
};

std::string AllByteValues() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  return bytes;
}

TEST_F(OutputSafetyTest, EveryCellCodeInEveryAttributeIsAGlyph) {
  CellGrid cells;
  for (std::size_t i = 0; i < cells.size(); ++i)
    cells[i] = Cell{static_cast<std::uint8_t>(i % 256), static_cast<std::uint8_t>((i / 7) % 256)};
  CursorState cursor;
  ExpectOnlyGlyphs(cells, cursor);
}

TEST_F(OutputSafetyTest, DriveBytesReachTheTerminalOnlyAsGlyphs) {
  // The drive's bytes, all 256 values and the sequences a hostile or broken
  // drive might send, through the terminal window as in terminal mode.
  const std::string inputs[] = {
      AllByteValues(),
      "\x1b]0;title\x07\x1b[2J\x1b[31mRED\x1b[0m\x1b" "c\x1bP$q\x1b\\",
      "\x9b" "31m\x9d" "0;x\x9c\xc0\x80\xed\xa0\x80\xf8\x88\x80\x80\x80\xfe\xff",
      std::string("NUL\0IN\0THE\0MIDDLE\r\n", 20),
  };
  for (const std::string& bytes : inputs) {
    test::TestBench bench;
    TerminalReset(bench.program);
    TerminalWrite(bench.program, bytes);
    SCOPED_TRACE(bytes.substr(0, 16));
    CursorState cursor;
    cursor.row = bench.program.terminal.Row;
    cursor.col = bench.program.terminal.Column;
    ExpectOnlyGlyphs(bench.program.screen.Cells(), cursor);
  }
}

TEST(OutputSplitTest, RecognisesWhatMustNotPass) {
  struct Case {
    std::string output;
    bool clean;
  };
  const Case cases[] = {
      {"\x1b[1;1HAB\xe2\x95\x94\r\n", true},
      {"A\x1b]0;x\x07", false},
      {"A\x07", false},
      {"\xc2\x9b", false},
      {"\xff", false},
      {std::string("A\0", 2), false},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitOutput(c.output).problem.empty(), c.clean) << c.output;
}

}  // namespace
}  // namespace klvd
