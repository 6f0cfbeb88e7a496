/*
 * Checks the box that a run-time error opens: its wording and position, which answers let the
 * interrupted command go on and which throw CommandAbandoned, and what AbandonCommand then resets.
 * The key or click is queued before RaiseRuntimeError is called, because that call returns or
 * throws only once the box is answered. The nested cases replace the bench's display with one that
 * raises a second error from inside Show. The errno table at the end is checked without a bench.
 */
#include "screen/runtime_error.h"
#include "shell/main_loop.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "kit/test_platform.h"
#include "screen/terminal_window.h"
#include "shell/program.h"

namespace klvd {
namespace {

// Rows 1-25 as the display last showed them, one line each.
std::string ShownScreen(const test::TestBench& bench) {
  std::string text;
  // The newline after each row keeps a search from matching text that runs from the end of one row
  // into the next.
  for (int row = 1; row <= kScreenRows; ++row) text += bench.Shown(row) + "\n";
  return text;
}

bool Shows(const test::TestBench& bench, const std::string& text) {
  return ShownScreen(bench).find(text) != std::string::npos;
}

// An error with fewer than two explanation lines uses "" for the rest, since the list of lines has
// six entries whatever the number.
struct BoxCase {
  int number;
  const char* title;
  const char* first;
  const char* second;
};

TEST(RuntimeErrorTest, BoxTextsNameTheErrorWithItsSignedNumber) {
  const BoxCase cases[] = {
      {5, "** ERROR - ILLEGAL FUNCTION CALL - # 5 **", "", ""},
      {14, "** ERROR - OUT OF MEMORY - # 14 **", "YOU HAVE FILLED UP ALL AVIALABLE PROGAM MEMORY",
       ""},
      {24, "** HX DEVICE I/O ERROR - # 24 **", "MAKE SURE YOUR FLOPPY DISK IS FORMATTED.", ""},
      {27, "** POSSIBLE PRINTER FAULT - # 27 **", "CHECK THE PAPER AND RIBBON ON THE",
       "PRINTER AND CYCLE THE ON-LINE SWITCH."},
      {53, "** ERROR - FILE OPEN ERROR - # 53 **", "THE FILENAME IS BAD OR",
       "THE FILE DOES NOT EXIST."},
      {61, "** DISK FULL - # 61 **", "THE CURRENT DISK DRIVE ID FULL.",
       "INSERT A FORMATTED DISK AND TRY AGAIN."},
      {68, "** DEVICE OPEN FAILURE - # 68 **", "THIS DISK DRIVE IS NOT AVALIABLE.", ""},
      {71, "** DISK DRIVE ERROR - # 71 **", "EITHER THE DRIVE IS EMPTY, WRITE",
       "PROTECTED, FULL (>112 FILES) OR BAD."},
      {76, "** ERROR NUMBER =>  76 **", "IF YOU CAN NOT CONTINUE YOU CAN HALT",
       "THE PROGRAM WITH THE ^Break COMMAND."},
      {-3, "** ERROR NUMBER => -3 **", "IF YOU CAN NOT CONTINUE YOU CAN HALT",
       "THE PROGRAM WITH THE ^Break COMMAND."},
  };
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(c.number);
    test::TestBench bench;
    std::vector<std::string> lines = RuntimeErrorLines(bench.program.branding, c.number);
    // ASSERT rather than EXPECT, because the indexing up to lines[5] needs all six entries.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[1], c.title);
    EXPECT_EQ(lines[2], c.first);
    EXPECT_EQ(lines[3], c.second);
    EXPECT_EQ(lines[4], "Press <Esc> to Abort the Command or");
    EXPECT_EQ(lines[5], "Hit any other key to continue .....");

    bench.Key(13, bench.clock.now + 1);  // the box waits, so the display shows it
    RaiseRuntimeError(bench.program, c.number);
    EXPECT_TRUE(Shows(bench, c.title)) << ShownScreen(bench);
    // An empty string is found in any screen, so searching for it would prove nothing.
    if (*c.first != '\0') {
      EXPECT_TRUE(Shows(bench, c.first));
    }
    EXPECT_TRUE(Shows(bench, "Hit any other key to continue ....."));
    EXPECT_EQ(bench.display.tones, 1);
  }
}

// With the box on rows 9 to 16 the title is on row 10, the explanation on 11 and 12, the Esc line
// on 13, the divider on 14 and the continue line on 15, hence title + 5 for the last check and no
// title + 4.
TEST(RuntimeErrorTest, TheBoxIsFiveLinesWithTheContinueLineBelowTheDivider) {
  test::TestBench bench;
  bench.Key(13, bench.clock.now + 1);
  RaiseRuntimeError(bench.program, 53);
  // Five lines plus frame and divider, centred on row 12: rows 9 to 16.
  int title = -1;
  for (int row = 1; row <= kScreenRows; ++row)
    if (bench.Shown(row).find("FILE OPEN ERROR") != std::string::npos) title = row;
  // title is still -1 if no row matched, and the offsets below would then read the wrong rows.
  ASSERT_GT(title, 0) << ShownScreen(bench);
  EXPECT_NE(bench.Shown(title + 1).find("THE FILENAME IS BAD OR"), std::string::npos);
  EXPECT_NE(bench.Shown(title + 2).find("THE FILE DOES NOT EXIST."), std::string::npos);
  EXPECT_NE(bench.Shown(title + 3).find("Press <Esc> to Abort the Command or"), std::string::npos);
  EXPECT_NE(bench.Shown(title + 5).find("Hit any other key to continue ....."), std::string::npos);
}

TEST(RuntimeErrorTest, AnyKeyButEscContinuesAndLeavesTheScreenAsItWas) {
  // int{} keeps the list's elements all of one type; a plain 'x' beside 13 would not compile. The
  // negative entry has the form these scripts give to extended keys, such as -scan::F1.
  for (int key : {13, int{'x'}, int{' '}, -72}) {
    SCOPED_TRACE(key);
    test::TestBench bench;
    // The fill also puts the cursor at row 7, column 9, which the checks below expect back.
    test::FillWithPattern(bench.program, 7, 9, true);
    CellGrid before = bench.program.screen.Cells();
    bench.Key(key);
    EXPECT_NO_THROW(RaiseRuntimeError(bench.program, 61));
    EXPECT_EQ(bench.program.screen.Cells(), before);
    EXPECT_EQ(bench.program.screen.CursorRow(), 7);
    EXPECT_EQ(bench.program.screen.CursorCol(), 9);
    EXPECT_EQ(bench.keyboard.Remaining(), 0u);
  }
}

TEST(RuntimeErrorTest, EscAbandonsTheCommand) {
  test::TestBench bench;
  bench.Key(27);
  // A try block instead of EXPECT_THROW, because the number carried by the exception is checked
  // too.
  try {
    RaiseRuntimeError(bench.program, 25);
    FAIL() << "Esc returned";
  } catch (const CommandAbandoned& abandoned) {
    EXPECT_EQ(abandoned.number, 25);
  }
}

TEST(RuntimeErrorTest, ClicksInsideContinueAndOutsideAbandon) {
  {
    test::TestBench bench;
    // Row 12 is the middle of the box, which covers rows 9 to 16 for error 53; the click at row 2
    // in the next block lies above it.
    bench.ClickWhenWaiting({{12, 40}});
    EXPECT_NO_THROW(RaiseRuntimeError(bench.program, 53));
  }
  {
    test::TestBench bench;
    bench.ClickWhenWaiting({{2, 2}});
    EXPECT_THROW(RaiseRuntimeError(bench.program, 53), CommandAbandoned);
  }
}

TEST(RuntimeErrorTest, AbandonStopsCaptureAndEmptiesTheTerminalWindow) {
  test::TestBench bench;
  Program& program = bench.program;
  // The attribute must agree with the two colours: background 1 * 16 + foreground 15 = 31.
  program.colors.NormalFg = 15;
  program.colors.NormalBg = 1;
  program.colors.NormalAttr = 31;
  program.CaptureActive = true;
  TerminalReset(program);
  TerminalWrite(program, "P1 = 5\r\n-->");
  // The window must hold text before the abandon, or the blank rows checked below would prove
  // nothing.
  ASSERT_NE(bench.ScreenText().find("-->"), std::string::npos);

  bench.Key(27);
  try {
    RaiseRuntimeError(program, 61);
  } catch (const CommandAbandoned&) {
    // Resetting capture and window is the catcher's task, done here as a command loop would do it
    // after the throw.
    AbandonCommand(program);
  }
  EXPECT_FALSE(program.CaptureActive);
  for (int row = 1; row <= kScreenRows; ++row) {
    EXPECT_EQ(bench.Row(row), std::string(kScreenCols, ' ')) << row;
    EXPECT_EQ(bench.Attr(row, 1), 31) << row;
  }
  EXPECT_EQ(program.terminal.Row, 24);
  EXPECT_EQ(program.terminal.Column, 1);
  EXPECT_EQ(program.terminal.FillFg, 15);
  EXPECT_EQ(program.terminal.FillBg, 1);
  // The next output starts on the window's bottom line, in the window's colours.
  TerminalWrite(program, "-->");
  EXPECT_EQ(bench.Row(24, 1, 3), "-->");
}

// A display that raises a second error the first time the program waits,
// which is while the first error's box is open.
class RaisingDisplay : public test::FakeDisplay {
 public:
  // Shows the frame first, so the first box reaches the display before the second error is raised.
  // armed is cleared before the raise because the second box's own wait calls Show again, which
  // would otherwise raise errors without end. If the inner box is abandoned, the exception passes
  // through here and nestedReturned stays false.
  void Show(const CellGrid& cells, const CursorState& cursor) override {
    test::FakeDisplay::Show(cells, cursor);
    if (program != nullptr && armed) {
      armed = false;
      RaiseRuntimeError(*program, nested);
      nestedReturned = true;
    }
  }
  // Null until NestedBench has built its Program, so a Show before that raises nothing.
  Program* program = nullptr;
  bool armed = true;
  bool nestedReturned = false;
  int nested = 70;
};

// Borrows the bench's devices except the display. Members are built in declaration order, so the
// bench and display must stay above the platform, and the platform above the program.
struct NestedBench {
  test::TestBench bench;
  RaisingDisplay display;
  Platform platform{display,     bench.keyboard, bench.mouse,
                    bench.clock, bench.serial,   bench.settings};
  Program program{platform};
  NestedBench() { display.program = &program; }
};

TEST(RuntimeErrorTest, AnErrorWhileTheBoxIsOpenGetsABoxOfItsOwn) {
  NestedBench nested;
  test::FillWithPattern(nested.program, 3, 4, false);
  CellGrid before = nested.program.screen.Cells();
  // The keys are due later so that the first box has to wait, and it is this wait that shows the
  // screen and raises the second error.
  double t = nested.bench.clock.now;
  nested.bench.Key(13, t + 1);  // closes the second box
  nested.bench.Key(13, t + 2);  // closes the first
  RaiseRuntimeError(nested.program, 53);
  EXPECT_TRUE(nested.display.nestedReturned);
  EXPECT_EQ(nested.display.tones, 2);
  EXPECT_EQ(nested.bench.keyboard.Remaining(), 0u);
  EXPECT_EQ(nested.program.screen.Cells(), before);
}

TEST(RuntimeErrorTest, EscInTheInnerBoxAbandonsTheWholeCommand) {
  NestedBench nested;
  double t = nested.bench.clock.now;
  nested.bench.Key(27, t + 1);
  nested.bench.Key(13, t + 2);
  try {
    RaiseRuntimeError(nested.program, 53);
    FAIL() << "returned";
  } catch (const CommandAbandoned& abandoned) {
    // 70 is the inner error's number; the outer error was 53.
    EXPECT_EQ(abandoned.number, 70);
  }
  EXPECT_FALSE(nested.display.nestedReturned);
  // The Enter due at t + 2 is left over, because the exception ends the outer box without a
  // further key.
  EXPECT_EQ(nested.bench.keyboard.Remaining(), 1u);
}

TEST(RuntimeErrorTest, SystemErrorsMapOntoTheErrorTable) {
  // Several codes share a number, for example ENOSPC, EDQUOT and EFBIG all give 61, and an err of
  // 0 still gives 75.
  const std::pair<int, int> cases[] = {
      {ENOENT, 53}, {ENOTDIR, 76},   {ENAMETOOLONG, 64}, {EILSEQ, 64}, {EBADF, 52},
      {ELOOP, 52},  {EBUSY, 55},     {ETXTBSY, 55},      {EEXIST, 58}, {ENOSPC, 61},
      {EDQUOT, 61}, {EFBIG, 61},     {EMFILE, 67},       {ENFILE, 67}, {ENXIO, 68},
      {ENODEV, 68}, {EACCES, 70},    {EPERM, 70},        {EROFS, 70},  {ENOMEDIUM, 71},
      {EIO, 72},    {ETIMEDOUT, 24}, {ENOMEM, 14},       {EINVAL, 5},  {EISDIR, 75},
      {EXDEV, 75},  {0, 75},
  };
  for (auto [err, number] : cases) EXPECT_EQ(RuntimeErrorFromErrno(err), number) << err;
}

}  // namespace
}  // namespace klvd
