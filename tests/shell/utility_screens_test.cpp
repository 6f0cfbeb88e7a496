/*
 * Runs the program's pop-up screens (exit question, DOS shell, memory statistics, colour choosers
 * and help viewer) on a test bench with queued keys. These calls block until a key ends them, so
 * the keys are queued beforehand. The display is refreshed when a screen waits for input; a
 * closing key given a later clock time forces such a wait, and the display then still holds the
 * pop-up after the program's own cells have been restored. Shown, ShownChar and ShownAttr read
 * that display, while Row, Attr and screen.Cells() read the program's screen. Small guard objects
 * undo changes to directories and descriptors.
 */
#include "shell/utility_screens.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "kit/file_bytes.h"
#include "kit/test_platform.h"
#include "screen/keys.h"
#include "screen/runtime_error.h"
#include "screen/text_screen.h"
#include "shell/color_chooser.h"
#include "shell/program.h"

namespace klvd {
namespace {

namespace fs = std::filesystem;

// Reads the display and not the program's cells, so a box can still be searched for after the call
// that drew it has closed it and returned.
std::string ShownScreen(const test::TestBench& bench) {
  std::string text;
  for (int row = 1; row <= kScreenRows; ++row) text += bench.Shown(row) + "\n";
  return text;
}

using test::ReadBytes;
using test::WriteBytes;

// A fresh directory, removed with everything in it at the end.
struct TempDir {
  TempDir() {
    // A writable array and not a pointer to a literal, because mkdtemp replaces the X characters
    // in place.
    char pattern[] = "/tmp/klvd-utl-XXXXXX";
    path = mkdtemp(pattern);
  }
  ~TempDir() {
    // The overload with an error code does not throw when removal fails; an exception leaving a
    // destructor would end the whole test run.
    std::error_code error;
    fs::remove_all(path, error);
  }
  fs::path path;
};

// Puts the working directory back at the end of a test.
struct WorkingDirectoryKept {
  // Read when the object is created, so it has to be declared before anything that changes
  // directory. The destructor also runs when an ASSERT leaves the test early.
  fs::path saved = fs::current_path();
  ~WorkingDirectoryKept() { fs::current_path(saved); }
};

// Points a standard descriptor at a file for the life of the object.
struct DescriptorRedirected {
  DescriptorRedirected(int fd, const fs::path& file, int flags) : fd_(fd) {
    // Text still in the stdio buffer belongs to the old target. Without this flush it would end up
    // in the file.
    if (fd == STDOUT_FILENO) std::fflush(stdout);
    // The duplicate keeps the original target open while fd points elsewhere; it is the only way
    // back to it.
    saved_ = dup(fd);
    int opened = open(file.c_str(), flags, 0644);
    dup2(opened, fd);
    // After dup2 the descriptor fd refers to the file by itself, so the extra one can go.
    close(opened);
  }
  ~DescriptorRedirected() {
    // Flushed before switching back, so what was printed during the redirection reaches the file
    // and not the restored output.
    if (fd_ == STDOUT_FILENO) std::fflush(stdout);
    dup2(saved_, fd_);
    close(saved_);
  }

 private:
  int fd_;
  int saved_;
};

// ---- ConfirmExit ------------------------------------------------------------

TEST(ConfirmExitTest, OnlyYesEndsTheProgram) {
  struct Case {
    std::vector<int> keys;
    bool ends;
  };
  // 27 is Esc and counts as no, like any letter other than Y. 13 is Enter and takes the default
  // answer, which is yes.
  const Case cases[] = {
      {{'N'}, false}, {{'n'}, false}, {{27}, false}, {{'x'}, false},
      {{13}, true},   {{'Y'}, true},  {{'y'}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys[0]);
    WorkingDirectoryKept kept;
    TempDir home;
    test::TestBench bench;
    Program& program = bench.program;
    program.HomeDir = home.path.string() + "/";
    // A patterned screen with the cursor at row 5, column 6: an incomplete restoration would show
    // up in the comparison with the snapshot below.
    test::FillWithPattern(program, 5, 6, true);
    CellGrid before = program.screen.Cells();
    for (int k : c.keys) bench.Key(k);
    std::string steps;
    // Both steps append to one string, so the check covers their order as well: saving has to come
    // before closing.
    ExitSteps exitSteps{[&](Program&) { steps += "save;"; }, [&](Program&) { steps += "close;"; }};

    EXPECT_EQ(ConfirmExit(program, exitSteps), c.ends);
    if (c.ends) {
      EXPECT_EQ(steps, "save;close;");
      // A confirmed exit leaves the process in HomeDir, on a blank first row and with the cursor
      // at row 24. A refused one changes none of this and runs no step.
      EXPECT_EQ(fs::current_path(), home.path);
      EXPECT_EQ(bench.Row(1), std::string(kScreenCols, ' '));
      EXPECT_EQ(program.screen.CursorRow(), 24);
      EXPECT_EQ(program.screen.CursorCol(), 1);
    } else {
      EXPECT_EQ(steps, "");
      EXPECT_EQ(fs::current_path(), kept.saved);
      EXPECT_EQ(program.screen.Cells(), before);
    }
  }
}

TEST(ConfirmExitTest, AsksTheExitQuestionWithYesAsDefault) {
  test::TestBench bench;
  // The key falls due one tick later, so the question is put on the display before Esc answers it.
  // The final "Y" in the expected text is the default already filled in.
  bench.Key(27, bench.clock.now + 1);
  ConfirmExit(bench.program);
  EXPECT_NE(ShownScreen(bench).find("ARE YOU SURE YOU WANT TO EXIT TO DOS ? (Y/n) Y"),
            std::string::npos)
      << ShownScreen(bench);
}

// ---- DosShell ---------------------------------------------------------------

class CountingDisplay : public test::FakeDisplay {
 public:
  // One log for both calls shows their order, and an empty log shows that the display was not
  // given up at all.
  void Suspend() override { log += "suspend;"; }
  void Resume() override { log += "resume;"; }
  std::string log;
};

// A second Program that shares the bench's keyboard, mouse, clock, serial port and settings but
// has a display that logs. Members are built in the order they are declared, so bench and display
// must come before the Platform made from them, and the Platform before the Program. Tests have to
// use this program, not bench.program.
struct ShellBench {
  test::TestBench bench;
  CountingDisplay display;
  Platform platform{display,     bench.keyboard, bench.mouse,
                    bench.clock, bench.serial,   bench.settings};
  Program program{platform};
};

// Writes a script that records where it ran, changes directory and exits.
fs::path WriteShellScript(const fs::path& dir) {
  fs::path script = dir / "fake-shell.sh";
  const std::string where = (dir / "where").string(), ran = (dir / "ran").string();
  // "ran" is appended, so a second run would leave two lines and fail the exact comparison. The
  // change to / and the exit status 3 are there to show that neither affects the program that
  // started the script.
  WriteBytes(script, "#!/bin/sh\npwd > '" + where + "'\ncd /\necho ran >> '" + ran + "'\nexit 3\n");
  // Execute permission is needed; the fallback test leaves it out to make the start fail.
  fs::permissions(script, fs::perms::owner_all);
  return script;
}

TEST(DosShellTest, RunsTheShellWithTheDisplayGivenBackAndRestoresEverything) {
  WorkingDirectoryKept kept;
  TempDir dir;
  fs::path work = dir.path / "work";
  fs::create_directory(work);
  // A directory of its own, so that the path recorded by the script can only match if the shell
  // was started in the program's current directory.
  fs::current_path(work);
  ShellBench s;
  s.bench.settings.shell = WriteShellScript(dir.path).string();
  test::FillWithPattern(s.program, 8, 11, true);
  // An unusual cursor shape, so that a cursor merely put back to its default would not equal the
  // saved state.
  s.program.screen.SetCursorShape(0, 7);
  CellGrid before = s.program.screen.Cells();
  CursorState cursorBefore = s.program.screen.Cursor();
  s.bench.Key(13);  // the default answer, Y
  {
    // The inner block ends both redirections, and with them flushes the output, before the files
    // are read. Standard input is /dev/null, so nothing waits for the terminal.
    DescriptorRedirected out(STDOUT_FILENO, dir.path / "stdout", O_WRONLY | O_CREAT | O_TRUNC);
    DescriptorRedirected in(STDIN_FILENO, "/dev/null", O_RDONLY);
    DosShell(s.program);
  }

  EXPECT_EQ(ReadBytes(dir.path / "ran"), "ran\n");
  EXPECT_EQ(ReadBytes(dir.path / "where"), work.string() + "\n");
  // A directory change in the child process cannot move the parent, so the script's "cd /" has no
  // effect here.
  EXPECT_EQ(fs::current_path(), work);
  EXPECT_EQ(s.display.log, "suspend;resume;");
  // The file must hold exactly the one reminder line, printed to standard output while the display
  // was suspended.
  EXPECT_EQ(ReadBytes(dir.path / "stdout"), "TYPE \"EXIT\" TO RETURN TO Kelvadrome. . .\n");
  EXPECT_EQ(s.program.screen.Cells(), before);
  EXPECT_EQ(s.program.screen.Cursor(), cursorBefore);
  // No tone means no error box: the script's exit status of 3 is not treated as a failure to run
  // it.
  EXPECT_EQ(s.display.tones, 0);
  // The restored screen is shown at once, not only at the next wait.
  EXPECT_EQ(s.display.shown, before);
}

TEST(DosShellTest, NoRunsNothing) {
  TempDir dir;
  const std::string shell = WriteShellScript(dir.path).string();
  // N and Esc both refuse. Each gets a new bench, and the script's "ran" file would betray a
  // start.
  for (int key : {int{'N'}, 27}) {
    ShellBench s;
    s.bench.settings.shell = shell;
    s.bench.Key(key);
    DosShell(s.program);
    EXPECT_FALSE(fs::exists(dir.path / "ran"));
    EXPECT_EQ(s.display.log, "");
  }
}

TEST(DosShellTest, AShellThatCannotRunFallsBackToBinSh) {
  TempDir dir;
  fs::path notAShell = dir.path / "not-executable";
  WriteBytes(notAShell, "#!/bin/sh\nexit 0\n");
  // Without any execute bit the system refuses to run the file, even for root, although its
  // content is a valid script.
  fs::permissions(notAShell, fs::perms::owner_read);
  ShellBench s;
  s.bench.settings.shell = notAShell.string();
  s.bench.Key('Y');
  {
    DescriptorRedirected out(STDOUT_FILENO, dir.path / "stdout", O_WRONLY | O_CREAT | O_TRUNC);
    // /bin/sh reads its commands from here and ends at once.
    DescriptorRedirected in(STDIN_FILENO, "/dev/null", O_RDONLY);
    DosShell(s.program);
  }
  EXPECT_EQ(s.display.log, "suspend;resume;");
  EXPECT_EQ(s.display.tones, 0);  // no error box
}

// ---- MemoryStatistics -------------------------------------------------------

TEST(MemoryStatisticsTest, FiguresArePlausibleForThisProcess) {
  test::TestBench bench;
  bench.program.editor.EditorLineCount = 5;
  MemoryFigures f = ReadMemoryFigures(bench.program);
  // The buffer holds 2000 lines for this figure, and five are in use: 2000 - 5 = 1995.
  EXPECT_EQ(f.bufferSpace, 1995);
  // Seven digits is the widest number the box has room for, so all figures have to stay between 0
  // and 9999999.
  for (long long value : {f.bufferSpace, f.tempStringSpace, f.farMemory, f.stackAvailable,
                          f.stackSize, f.stackUsed, f.stackUnused}) {
    EXPECT_GE(value, 0);
    EXPECT_LE(value, 9999999);
  }
  EXPECT_GT(f.farMemory, 1024);  // more than a megabyte can still be had
  EXPECT_GT(f.stackUsed, 0);     // this very call runs on the stack
  EXPECT_GT(f.stackSize, f.stackUsed);
  EXPECT_EQ(f.stackUsed + f.stackUnused, f.stackSize);
  EXPECT_GE(f.stackAvailable + f.stackUsed, f.stackSize > 9999999 ? 0 : f.stackSize);
}

TEST(MemoryStatisticsTest, TheBoxListsTheSevenFiguresRightAligned) {
  // The stack figures fit together: 8388608 - 135168 = 8253440. The values also cover the widest
  // number, 9999999, and a single digit, to try the alignment at both ends.
  MemoryFigures f{1995, 123456, 9999999, 8253440, 8388608, 135168, 0};
  std::vector<std::string> lines = MemoryStatisticsLines(f);
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[1], "Kelvadrome MEMORY STATISTICS");
  // Label and number together fill 36 columns. Here the label takes 23 and the number 4, which
  // leaves 9 blanks between them.
  EXPECT_EQ(lines[2], "REMAINING BUFFER SPACE:         1995");
  EXPECT_EQ(lines[3], "REMAINING TEMP STRING SPACE:  123456");
  EXPECT_EQ(lines[4], "REMAINING FAR MEMORY SPACE:  9999999");
  EXPECT_EQ(lines[5], "BYTES AVALIABLE FOR STACK:   8253440");
  EXPECT_EQ(lines[6], "STACK SIZE:                  8388608");
  EXPECT_EQ(lines[7], "STACK SPACE USED:             135168");
  EXPECT_EQ(lines[8], "STACK SPACE UNUSED:                0");
  EXPECT_EQ(lines[9], "Press any key to continue. . .");

  test::TestBench bench;
  test::FillWithPattern(bench.program, 2, 3, true);
  CellGrid before = bench.program.screen.Cells();
  bench.Key('x', bench.clock.now + 1);
  MemoryStatistics(bench.program);
  std::string shown = ShownScreen(bench);
  EXPECT_NE(shown.find("Kelvadrome MEMORY STATISTICS"), std::string::npos) << shown;
  EXPECT_NE(shown.find("STACK SPACE UNUSED:"), std::string::npos);
  EXPECT_NE(shown.find("Press any key to continue. . ."), std::string::npos);
  EXPECT_EQ(bench.program.screen.Cells(), before);
  // The key that closed the box is consumed and does not reach whatever reads the keyboard next.
  EXPECT_EQ(bench.keyboard.Remaining(), 0u);
}

// ---- colour chooser ---------------------------------------------------------

TEST(ColorChooserTest, KeysMoveTheChoiceAndEnterOrEscEnd) {
  struct Case {
    int start;
    std::vector<int> keys;
    int attribute;
    int exitCode;
  };
  using namespace scan;
  // Negative values are keys without a character, given by scan code. The attribute is background
  // * 16 + foreground, so from 0x17 Right gives 0x18 and Down gives 0x27. Moves wrap within their
  // own half: Left from 0x10 gives 0x1F and keeps the background. Home and End go to foreground 0
  // and 15, PgUp and PgDn to background 0 and 7. Esc discards the moves, returns the starting
  // value and sets exit code 2.
  const Case cases[] = {
      {0x17, {13}, 0x17, 0},
      {0x17, {-Right, 13}, 0x18, 0},
      {0x17, {-Left, -Left, 13}, 0x15, 0},
      {0x10, {-Left, 13}, 0x1F, 0},  // wraps to the last foreground
      {0x1F, {-Right, 13}, 0x10, 0},
      {0x17, {-Down, 13}, 0x27, 0},
      {0x07, {-Up, 13}, 0x77, 0},  // wraps to the last background
      {0x77, {-Down, 13}, 0x07, 0},
      {0x35, {-Home, 13}, 0x30, 0},
      {0x35, {-End, 13}, 0x3F, 0},
      {0x35, {-PgUp, 13}, 0x05, 0},
      {0x35, {-PgDn, 13}, 0x75, 0},
      {0x9E, {13}, 0x1E, 0},  // the blink bit is not part of the choice
      {0x17, {-Right, -Down, 27}, 0x17, 2},
      {0x17, {'a', -F1, 13}, 0x17, 0},  // other keys do nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "start " << c.start << " keys " << c.keys.size());
    test::TestBench bench;
    test::FillWithPattern(bench.program, 4, 23, true);
    CellGrid before = bench.program.screen.Cells();
    for (int k : c.keys) bench.Key(k);
    // Starting at -1, a value that no case expects, shows that the chooser really writes the exit
    // code. The attribute goes in as the starting choice and comes back as the result.
    int attribute = c.start, exitCode = -1;
    ChooseColor(bench.program, attribute, 0x70, exitCode);
    EXPECT_EQ(attribute, c.attribute);
    EXPECT_EQ(exitCode, c.exitCode);
    EXPECT_EQ(bench.program.screen.Cells(), before);
    EXPECT_TRUE(bench.program.screen.Cursor().visible);
  }
}

TEST(ColorChooserTest, TheGridShowsEveryCombinationInItsColours) {
  test::TestBench bench;
  bench.program.screen.Locate(4, 23);
  bench.Key(13, bench.clock.now + 1);
  // 0x1F is foreground 15 on background 1, the one cell the loop below treats as current.
  int attribute = 0x1F, exitCode = 0;
  ChooseColor(bench.program, attribute, 0x70, exitCode);
  // Frame corners in the frame colour.
  EXPECT_EQ(bench.ShownChar(4, 23), 218);
  // Every combination takes two rows and two columns. Eight backgrounds and a border on either
  // side need 8 * 2 + 2 = 18 rows, 4 to 21; sixteen foregrounds need 16 * 2 + 2 = 34 columns, 23
  // to 56.
  EXPECT_EQ(bench.ShownChar(21, 56), 217);
  EXPECT_EQ(bench.ShownAttr(4, 23), 0x70);
  for (int bg = 0; bg < 8; ++bg) {
    for (int fg = 0; fg < 16; ++fg) {
      ChooserCell cell = ChooserCellOf(4, 23, fg, bg);
      EXPECT_EQ(bench.ShownAttr(cell.row, cell.col), bg * 16 + fg) << fg << "/" << bg;
      // The opposite corner of the two-by-two cell has to carry the same colours, so the cell is
      // filled and not only its first character.
      EXPECT_EQ(bench.ShownAttr(cell.row + 1, cell.col + 1), bg * 16 + fg) << fg << "/" << bg;
      bool current = fg == 15 && bg == 1;
      // The current cell is marked by a frame whose upper left corner, character 218, covers the
      // sample letter.
      EXPECT_EQ(bench.ShownChar(cell.row, cell.col), current ? 218 : 'A') << fg << "/" << bg;
    }
  }
  EXPECT_NE(bench.Shown(21).find("FOREGROUND 15  BACKGROUND  1"), std::string::npos);
  EXPECT_FALSE(bench.display.shownCursor.visible);
}

TEST(ColorChooserTest, AClickOnACellTakesIt) {
  test::TestBench bench;
  bench.program.screen.Locate(4, 23);
  ChooserCell cell = ChooserCellOf(4, 23, 14, 4);
  // The second click lands on the lower right character of the cell, so the whole two-by-two area
  // counts as a hit. Foreground 14 on background 4 gives 4 * 16 + 14 = 0x4E.
  bench.ClickWhenWaiting({{1, 1}, {cell.row + 1, cell.col + 1}});  // outside first: ignored
  int attribute = 0x07, exitCode = -1;
  ChooseColor(bench.program, attribute, 0x70, exitCode);
  EXPECT_EQ(attribute, 0x4E);
  EXPECT_EQ(exitCode, 0);
}

// ---- SelectScreenColors -----------------------------------------------------

// A main screen: bars in the reverse colours, the window in the normal ones.
void DrawBars(Program& program) {
  TextScreen& screen = program.screen;
  screen.FillRect(1, 1, 1, 80, program.colors.ReverseAttr, ' ');
  screen.PutTextAt("   Variables", 1, 1, program.colors.ReverseAttr);
  screen.FillRect(2, 1, 24, 80, program.colors.NormalAttr, ' ');
  screen.PutTextAt("-->", 24, 1, program.colors.NormalAttr);
  screen.FillRect(25, 1, 25, 80, program.colors.ReverseAttr, ' ');
  // The cursor stands just behind the "-->" prompt; the colour change has to bring it back to this
  // place.
  screen.Locate(24, 4, true);
}

TEST(SelectScreenColorsTest, BothChoicesSetTheColoursAndTheTerminalWindow) {
  test::TestBench bench;
  Program& program = bench.program;
  DrawBars(program);
  using namespace scan;
  // Main: from 7 on 0 to 14 on 1; highlight: from 0 on 7 to 0 on 3.
  bench.Keys({-Down, -End, -Left, 13, -Up, -Up, -Up, -Up, 13});
  // The main chooser goes from 0x07 by Down to 0x17, by End to 0x1F and by Left to 0x1E. The
  // highlight chooser starts at 0x70, and four times Up lowers the background from 7 to 3, giving
  // 0x30.
  SelectScreenColors(program);
  EXPECT_EQ(bench.keyboard.Remaining(), 0u);
  EXPECT_EQ(program.colors.NormalFg, 14);
  EXPECT_EQ(program.colors.NormalBg, 1);
  EXPECT_EQ(program.colors.ReverseFg, 0);
  EXPECT_EQ(program.colors.ReverseBg, 3);
  EXPECT_EQ(program.colors.NormalAttr, 0x1E);
  EXPECT_EQ(program.colors.ReverseAttr, 0x30);
  // The terminal window takes over the main colours here because both choices were completed;
  // cancelling the second one leaves them alone.
  EXPECT_EQ(program.terminal.FillFg, 14);
  EXPECT_EQ(program.terminal.FillBg, 1);
  // The screen as it was, in the new colours.
  EXPECT_EQ(bench.Row(1, 1, 12), "   Variables");
  EXPECT_EQ(bench.Row(24, 1, 3), "-->");
  EXPECT_EQ(bench.Row(3), std::string(80, ' '));
  // Left edge, middle and right edge are sampled. Cells that had the old reverse attribute carry
  // the new one, and likewise for the normal attribute, so the bars stay distinct from the window.
  for (int col : {1, 40, 80}) {
    EXPECT_EQ(bench.Attr(1, col), 0x30);
    EXPECT_EQ(bench.Attr(12, col), 0x1E);
    EXPECT_EQ(bench.Attr(25, col), 0x30);
  }
  EXPECT_EQ(program.screen.CursorRow(), 24);
  EXPECT_EQ(program.screen.CursorCol(), 4);
  EXPECT_TRUE(program.screen.Cursor().visible);
  EXPECT_FALSE(program.mouseState.MouseVisible);
}

TEST(SelectScreenColorsTest, TheTitlesAndTheChooserPlace) {
  test::TestBench bench;
  DrawBars(bench.program);
  // Enter accepts the main colour unchanged. Esc falls due a tick later, so the highlight chooser
  // is on the display when it is cancelled.
  bench.Key(13, bench.clock.now + 1);
  bench.Key(27, bench.clock.now + 2);
  // The display shows the first chooser, then the second; check the second.
  SelectScreenColors(bench.program);
  EXPECT_EQ(bench.Shown(3, 19, 60), " PLEASE SELECT THE HIGHLIGHT SCREEN COLOR ");
  EXPECT_EQ(bench.ShownAttr(3, 19), 0x70);
  EXPECT_EQ(bench.ShownChar(4, 23), 218);
  EXPECT_EQ(bench.ShownAttr(22, 58), 7);  // the background patch
}

TEST(SelectScreenColorsTest, CancellingTheMainChoiceSkipsTheHighlightChoice) {
  test::TestBench bench;
  Program& program = bench.program;
  DrawBars(program);
  CellGrid before = program.screen.Cells();
  ColorSet colors = program.colors;
  bench.Keys({-scan::Right, 27, 13});
  SelectScreenColors(program);
  // The unused Enter is the proof that the second chooser did not open; it would have consumed the
  // key.
  EXPECT_EQ(bench.keyboard.Remaining(), 1u);
  EXPECT_EQ(program.colors.NormalAttr, colors.NormalAttr);
  EXPECT_EQ(program.colors.ReverseAttr, colors.ReverseAttr);
  EXPECT_EQ(program.screen.Cells(), before);
}

TEST(SelectScreenColorsTest, CancellingOnlyTheHighlightKeepsTheMainColour) {
  test::TestBench bench;
  Program& program = bench.program;
  // Known window colours, so that the check on FillBg can tell "left alone" from "set to the new
  // background 1".
  program.terminal.FillFg = 7;
  program.terminal.FillBg = 0;
  DrawBars(program);
  // Down and Enter make the main colour 0x17. Right moves the highlight from 0x70 to 0x71, and Esc
  // drops that move.
  bench.Keys({-scan::Down, 13, -scan::Right, 27});
  SelectScreenColors(program);
  EXPECT_EQ(program.colors.NormalFg, 7);
  EXPECT_EQ(program.colors.NormalBg, 1);
  EXPECT_EQ(program.colors.ReverseAttr, 0x70);
  EXPECT_EQ(program.terminal.FillBg, 0);  // the window keeps its own colours
  // The cells on the screen are recoloured with the main choice all the same, even though the
  // terminal window's fill colours stay.
  EXPECT_EQ(bench.Attr(12, 1), 0x17);
}

// ---- the viewer -------------------------------------------------------------

TEST(SplitTextLinesTest, LinesEndAtLineFeedsWithOrWithoutCarriageReturn) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  // A line feed ends a line and does not begin another, so a final one adds no empty line. One
  // carriage return directly before it is removed, so "a\r\r\n" keeps the first. Tabs advance to
  // the next multiple of eight columns: "12" is followed by six blanks.
  const Case cases[] = {
      {"", {}},
      {"one", {"one"}},
      {"one\r\ntwo\r\n", {"one", "two"}},
      {"one\ntwo\n", {"one", "two"}},
      {"one\r\ntwo\nthree", {"one", "two", "three"}},
      {"\n\r\n\n", {"", "", ""}},
      {"a\rb\n", {"a\rb"}},  // a lone CR is part of its line
      {"a\r\r\n", {"a\r"}},
      {"\tx\n12\ty\n", {"        x", "12      y"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitTextLines(c.bytes), c.lines) << c.bytes;
}

// A fixture file of 40 numbered lines, CR LF and LF mixed, line 3 long.
class HelpViewerTest : public ::testing::Test {
 protected:
  HelpViewerTest() {
    file = dir.path / "TEST-HELP.TXT";
    std::string bytes;
    for (int i = 1; i <= 40; ++i) {
      std::string line = "LINE " + std::to_string(i);
      if (i == 3) {
        line.clear();
        for (int k = 0; k < 10; ++k) line += "0123456789";  // 100 columns
      }
      bytes += line + (i % 2 == 0 ? "\r\n" : "\n");
    }
    WriteBytes(file, bytes);
  }

  // The viewer after `keys`, as shown while it waits for the closing Esc.
  void View(const std::vector<int>& keys, int cursorOn = 1) {
    for (int k : keys) bench.Key(k);
    // Esc falls due after the other keys, so the viewer handles those, then has to wait and shows
    // the resulting page. That page stays on the display after the viewer has closed.
    bench.Key(27, bench.clock.now + 1);
    ViewHelpFile(bench.program, file.string(), cursorOn);
  }
  // The text of view row r (1 = screen row 4).
  std::string ViewRow(int r) const { return bench.Shown(3 + r, 4, 75); }
  static std::string Padded(std::string text) {
    // 72 is the width of the text area, columns 4 to 75. The comparison therefore also covers the
    // blanks that clear the rest of a row.
    text.resize(72, ' ');
    return text;
  }

  TempDir dir;
  fs::path file;
  test::TestBench bench;
};

TEST_F(HelpViewerTest, ShowsTheFileInTheWindowWithTheExitLine) {
  test::FillWithPattern(bench.program, 9, 9, true);
  CellGrid before = bench.program.screen.Cells();
  View({});
  EXPECT_EQ(ViewRow(1), Padded("LINE 1"));
  EXPECT_EQ(ViewRow(2), Padded("LINE 2"));
  // The first 72 of the line's 100 columns; longer lines are cut at the window's edge and not
  // wrapped.
  EXPECT_EQ(ViewRow(3), std::string("0123456789012345678901234567890123456789012345678901234567890"
                                    "12345678901"));
  EXPECT_EQ(ViewRow(18), Padded("LINE 18"));
  EXPECT_EQ(bench.ShownAttr(4, 4), bench.program.colors.ReverseAttr);
  EXPECT_EQ(bench.Shown(25, 30, 51), "Press <Esc> to Exit...");
  EXPECT_EQ(bench.ShownAttr(25, 1), bench.program.colors.ReverseAttr);
  EXPECT_EQ(bench.ShownChar(3, 2), 201);  // the window's frame
  EXPECT_FALSE(bench.display.shownCursor.visible);
  // Closed: the screen and the cursor's place as before.
  EXPECT_EQ(bench.program.screen.Cells(), before);
  EXPECT_EQ(bench.program.screen.CursorRow(), 9);
  EXPECT_EQ(bench.program.screen.CursorCol(), 9);
  EXPECT_TRUE(bench.program.screen.Cursor().visible);
}

TEST_F(HelpViewerTest, KeysScrollThroughTheText) {
  struct Case {
    std::vector<int> keys;
    std::string firstRow;  // view row 1, trimmed
    int leftCol;           // first column of line 3 shown
  };
  using namespace scan;
  // The view has 18 rows, so the last page of 40 lines starts at 40 - 18 + 1 = 23. PgDn goes from
  // 1 to 19, and the next one stops at 23 instead of 37; PgUp from 23 gives 5. Sideways the limit
  // is 100 - 72 = 28 columns, where the short first line has scrolled out of sight and its row is
  // blank. Home resets both directions.
  const Case cases[] = {
      {{-Down}, "LINE 2", 0},
      {{-Down, -Down, -Up}, "LINE 2", 0},
      {{-Up}, "LINE 1", 0},  // already at the top
      {{-PgDn}, "LINE 19", 0},
      {{-PgDn, -PgDn}, "LINE 23", 0},  // the last page: lines 23-40
      {{-PgDn, -PgDn, -Down}, "LINE 23", 0},
      {{-End}, "LINE 23", 0},
      {{-End, -PgUp}, "LINE 5", 0},
      {{-End, -Home}, "LINE 1", 0},
      {{-Right}, "INE 1", 1},
      {{-Right, -Right, -Left}, "INE 1", 1},
      {{-Left}, "LINE 1", 0},
      {std::vector<int>(40, -Right), "", 28},  // stops where line 3 ends
      {{-Right, -Home}, "LINE 1", 0},
      {{'x', 13, -F1}, "LINE 1", 0},  // other keys do nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "case with " << c.keys.size() << " keys, first " << c.keys[0]);
    bench.program.screen.Clear();
    View(c.keys);
    std::string first = ViewRow(1);
    // In a blank row nothing is found, and npos + 1 is 0, so the row is reduced to the empty
    // string the last sideways case expects.
    first.erase(first.find_last_not_of(' ') + 1);
    EXPECT_EQ(first, c.firstRow);
    if (c.firstRow == "LINE 1" || c.firstRow == "INE 1" || c.firstRow.empty()) {
      std::string line3;
      for (int k = 0; k < 10; ++k) line3 += "0123456789";
      EXPECT_EQ(ViewRow(3), line3.substr(static_cast<std::size_t>(c.leftCol), 72));
    }
    EXPECT_EQ(bench.keyboard.Remaining(), 0u);
  }
}

TEST_F(HelpViewerTest, TheLastPageEndsWithTheLastLine) {
  View({-scan::End});
  EXPECT_EQ(ViewRow(18), Padded("LINE 40"));
}

TEST_F(HelpViewerTest, CursorStaysOffWhenAskedTo) {
  bench.program.screen.Locate(5, 5, true);
  // With 0 the cursor is left hidden although it was visible before the call; its position is
  // still restored.
  View({}, 0);
  EXPECT_FALSE(bench.program.screen.Cursor().visible);
  EXPECT_EQ(bench.program.screen.CursorRow(), 5);
}

TEST_F(HelpViewerTest, TheNameMatchesAFileInAnotherCase) {
  View({});
  ASSERT_EQ(ViewRow(1), Padded("LINE 1"));
  bench.program.screen.Clear();
  // The file on disk has an upper-case name and the request below a lower-case one. Esc is again
  // delayed, so the page is shown before the viewer closes.
  bench.Key(27, bench.clock.now + 1);
  ViewHelpFile(bench.program, (dir.path / "test-help.txt").string(), 1);
  EXPECT_EQ(ViewRow(1), Padded("LINE 1"));
}

TEST_F(HelpViewerTest, AMissingFileIsReportedWithItsFullName) {
  std::string missing = (dir.path / "HX-HELP.TXT").string();
  // Enter dismisses the error box, and its later time lets the box be shown first. No help window
  // follows, so one key is enough.
  bench.Key(13, bench.clock.now + 1);
  ViewHelpFile(bench.program, missing, 1);
  std::string shown = ShownScreen(bench);
  EXPECT_NE(shown.find("ERROR - COULD NOT FIND THE"), std::string::npos) << shown;
  EXPECT_NE(shown.find(missing), std::string::npos) << shown;
  EXPECT_NE(shown.find("HELP FILE"), std::string::npos) << shown;
  EXPECT_EQ(bench.keyboard.Remaining(), 0u);
}

TEST(HelpFilePathTest, HomeDirThenTheProgramsFolderThenItsDataFolder) {
  TempDir dir;
  fs::path home = dir.path / "home";
  fs::path bin = dir.path / "bin";
  fs::path share = dir.path / "share" / "kelvadrome";
  fs::create_directories(home);
  fs::create_directories(bin);
  fs::create_directories(share);
  const std::string exe = (bin / "kelvadrome").string();
  test::TestBench bench;
  bench.program.HomeDir = home.string() + "/";
  // Evaluated anew at each call. The files are added from the last place searched to the first, so
  // each new one has to win over those already there.
  auto path = [&] { return HelpFilePath(bench.program, "HX-HELP.TXT", exe); };

  // A path comes back even when no file exists. It names the home directory, and the viewer can
  // then report it as the missing file.
  EXPECT_EQ(path(), home.string() + "/HX-HELP.TXT");  // nowhere: the home name
  WriteBytes(share / "HX-HELP.TXT", "share");
  // The data folder is found from the program's own path: from bin one level up, then
  // share/kelvadrome.
  EXPECT_EQ(path(), (share / "HX-HELP.TXT").string());
  WriteBytes(bin / "hx-help.txt", "bin");
  // Compared by content because the file beside the program has a lower-case name; the search
  // matches it regardless of case.
  EXPECT_EQ(ReadBytes(path()), "bin");
  WriteBytes(home / "HX-HELP.TXT", "home");
  EXPECT_EQ(path(), home.string() + "/HX-HELP.TXT");
}

TEST(HelpFilePathTest, TheBuiltProgramFindsItsHelpFiles) {
  const char* build = std::getenv("KLVD_BUILD_DIR");
  // Skipped and not failed when no build directory is given, since there is then no finished
  // program to look beside.
  if (build == nullptr) GTEST_SKIP() << "KLVD_BUILD_DIR not set";
  fs::path exe = fs::path(build) / "kelvadrome";
  if (!fs::exists(exe)) GTEST_SKIP() << "the program is not built";
  TempDir home;
  test::TestBench bench;
  bench.program.HomeDir = home.path.string() + "/";
  for (const char* name : {"HX-HELP.TXT", "HX-INTRO.TXT"}) {
    std::string found = HelpFilePath(bench.program, name, exe.string());
    // The home directory is new and empty, so the search has to go on to the folder of the
    // program.
    EXPECT_EQ(found, (fs::path(build) / name).string());
    std::vector<std::string> lines = SplitTextLines(ReadBytes(found));
    EXPECT_GT(lines.size(), 10u) << name;
    for (const std::string& line : lines) {
      EXPECT_LE(line.size(), 78u) << name << ": " << line;
      // Printable ASCII only. SplitTextLines has already expanded tabs and removed line ends, so a
      // stray carriage return or a byte above 126 fails here.
      for (char c : line) EXPECT_TRUE(c >= 32 && c < 127) << name << ": " << line;
    }
  }
}

}  // namespace
}  // namespace klvd
