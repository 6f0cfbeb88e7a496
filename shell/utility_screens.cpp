/*
 * Handles leaving the program, running a shell, showing memory figures and choosing colours. The
 * functions work on the shared program state, and those that take over the screen for a while save
 * its contents and cursor first and put them back at the end. Running the shell also hands over
 * the real terminal, which two scope guards give back in reverse order. The memory figures are
 * collected in one step and formatted in another, and clamping in the first keeps them within the
 * width of their fields in the second.
 */
#include "shell/utility_screens.h"

#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>

#include "base/numbers.h"
#include "platform/child_process.h"
#include "platform/files.h"
#include "platform/settings.h"
#include "screen/colors.h"
#include "screen/dialogs.h"
#include "screen/keys.h"
#include "screen/mouse.h"
#include "screen/runtime_error.h"
#include "shell/color_chooser.h"
#include "shell/program.h"

extern char** environ;

namespace klvd {

namespace fs = std::filesystem;

namespace {

constexpr long long kFieldMax = 9999999;  // seven digits

// ---- shell ----------------------------------------------------------------

// Ignores the keyboard's interrupt and quit signals while a child owns the
// terminal (the child gets them; the program must not end because of them),
// and puts the previous handling back on every way out.
class InterruptsIgnored {
 public:
  // The old handlers are kept as they were found, so a handler the program had installed earlier
  // is in force again afterwards.
  InterruptsIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &savedInt_);
    sigaction(SIGQUIT, &ignore, &savedQuit_);
  }
  ~InterruptsIgnored() {
    sigaction(SIGINT, &savedInt_, nullptr);
    sigaction(SIGQUIT, &savedQuit_, nullptr);
  }
  InterruptsIgnored(const InterruptsIgnored&) = delete;
  InterruptsIgnored& operator=(const InterruptsIgnored&) = delete;

 private:
  struct sigaction savedInt_ {};
  struct sigaction savedQuit_ {};
};

// The display given back for the life of the guard.
class DisplaySuspended {
 public:
  explicit DisplaySuspended(Display& display) : display_(display) { display_.Suspend(); }
  ~DisplaySuspended() { display_.Resume(); }
  DisplaySuspended(const DisplaySuspended&) = delete;
  DisplaySuspended& operator=(const DisplaySuspended&) = delete;

 private:
  Display& display_;
};

// Writes directly to the descriptor. A short write continues with the rest and an interrupted one
// is tried again; on any other failure the remaining text is dropped, since it is only a notice.
void WriteToStdout(std::string_view text) {
  while (!text.empty()) {
    ssize_t done = ::write(STDOUT_FILENO, text.data(), text.size());
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(done));
  }
}

// Runs `shell` with the default interrupt handling and an empty signal mask
// and waits for it. 0, or the errno of a shell that could not be started.
int RunShell(const std::string& shell) {
  posix_spawnattr_t attr;
  // Ignored signals stay ignored across exec, so without these attributes the shell would inherit
  // the ignoring set up by InterruptsIgnored and Ctrl-C would do nothing in it.
  InitChildSpawnAttributes(attr);
  std::string arg0 = shell;
  char* argv[] = {arg0.data(), nullptr};
  pid_t pid = 0;
  // Returns the error number itself and does not rely on errno. A name without a slash is looked
  // up in PATH.
  int error = posix_spawnp(&pid, shell.c_str(), nullptr, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  if (error != 0) return error;
  int status = 0;
  // Waits again when a signal interrupts the wait, so the shell is not left running behind the
  // program's screen. Its exit status is not used: a shell that ran and ended with an error still
  // counts as success.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return 0;
}

// ---- memory figures -------------------------------------------------------

// A "Name:   1234 kB" field of a /proc file, in kilobytes; -1 when missing.
long long ProcField(const char* file, std::string_view name) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    // The colon must follow the name directly, so a name that is only the beginning of a longer
    // field does not match. From "VmStk:   132 kB" the number conversion skips the blanks, stops
    // before kB and gives 132.
    if (line.size() > name.size() && line.compare(0, name.size(), name) == 0 &&
        line[name.size()] == ':')
      return std::atoll(line.c_str() + name.size() + 1);
  }
  return -1;
}

// Negative figures become 0 and large ones 9999999, the most that seven places can show.
long long Clamp(long long value) { return std::clamp(value, 0LL, kFieldMax); }

// A resource limit in bytes; "unlimited" becomes a huge but safely
// subtractable figure.
long long LimitBytes(rlim_t limit) {
  // A quarter of the largest value leaves room to subtract a usage figure without overflow.
  if (limit == RLIM_INFINITY) return std::numeric_limits<long long>::max() / 4;
  // The minimum is taken while the value is still unsigned; a limit above the signed range would
  // otherwise turn negative in the cast.
  return static_cast<long long>(std::min<rlim_t>(limit, std::numeric_limits<long long>::max() / 4));
}

}  // namespace

// ---- ConfirmExit ----------------------------------------------------------

bool ConfirmExit(Program& program, const ExitSteps& steps) {
  const ColorSet& colors = program.colors;
  std::string answer = "Y";
  AskYesNo(program, "ARE YOU SURE YOU WANT TO EXIT TO DOS ?", answer, colors.NormalAttr,
           colors.ReverseAttr, 2);
  if (answer != "Y") return false;
  // Asked while the screen is still intact and before the change to HomeDir, so the question runs
  // in the directory the user was working in.
  if (steps.checkEditorModified) steps.checkEditorModified(program);
  // A start-up directory that has gone leaves the program where it is.
  std::error_code error;
  if (!program.HomeDir.empty()) fs::current_path(program.HomeDir, error);
  program.screen.Clear();
  program.screen.Locate(24, 1);
  RefreshScreen(program);
  if (steps.closeSerialPort) steps.closeSerialPort(program);
  return true;
}

// ---- DosShell -------------------------------------------------------------

void DosShell(Program& program) {
  const ColorSet& colors = program.colors;
  std::string answer = "Y";
  AskYesNo(program, "DO YOU WANT TO SHELL TO DOS ?", answer, colors.NormalAttr, colors.ReverseAttr,
           2);
  if (answer != "Y") return;

  TextScreen& screen = program.screen;
  const CursorState cursor = screen.Cursor();
  SaveBuffer saved = screen.SaveAll();
  screen.Clear();
  const std::string notice = "TYPE \"EXIT\" TO RETURN TO Kelvadrome. . .";
  screen.Print(notice);
  screen.Locate(2, 1);

  std::error_code error;
  // Empty when the current directory cannot be determined; the change back after the shell is then
  // skipped.
  fs::path directory = fs::current_path(error);

  std::string shell = ValueOr(program.platform.settings.shell, "/bin/sh");
  int failure = 0;
  {
    DisplaySuspended suspended(program.platform.display);
    // The normal screen, cleared, with the notice on its first line.
    WriteToStdout(::isatty(STDOUT_FILENO) ? "\x1b[H\x1b[2J" + notice + "\r\n" : notice + "\n");
    InterruptsIgnored interrupts;
    failure = RunShell(shell);
    // A configured shell that cannot be started is replaced by /bin/sh, and failure then holds the
    // result of that second try. When /bin/sh was the first choice it is not tried twice.
    if (failure != 0 && shell != "/bin/sh") failure = RunShell("/bin/sh");
  }

  if (!directory.empty()) fs::current_path(directory, error);
  screen.RestoreAll(saved);
  screen.Cursor() = cursor;
  RefreshScreen(program);
  // Comes last so that the error handler finds the display active and the user's screen back in
  // place.
  if (failure != 0) RaiseRuntimeError(program, RuntimeErrorFromErrno(failure));
}

// ---- MemoryStatistics -----------------------------------------------------

MemoryFigures ReadMemoryFigures(const Program& program) {
  MemoryFigures figures;
  figures.bufferSpace = Clamp(EditorBuffer::EditorMaxLines - program.editor.EditorLineCount);

  struct mallinfo2 heap = mallinfo2();
  figures.tempStringSpace = Clamp(static_cast<long long>(heap.fordblks));

  long long available = ProcField("/proc/meminfo", "MemAvailable");
  long long farKb = available >= 0 ? available : 0;
  rlimit limit{};
  long long vmSize = ProcField("/proc/self/status", "VmSize");
  long long vmData = ProcField("/proc/self/status", "VmData");
  // Each limit can only lower the figure, and an unlimited or unreadable one is passed over. With
  // 8000000 kB available, a limit of 4194304 kB and a VmSize of 194304 kB, 4000000 kB remain.
  // Usage above the limit gives a negative number, which the clamp turns into 0.
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && vmSize >= 0)
    farKb = std::min(farKb, LimitBytes(limit.rlim_cur) / 1024 - vmSize);
  if (getrlimit(RLIMIT_DATA, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && vmData >= 0)
    farKb = std::min(farKb, LimitBytes(limit.rlim_cur) / 1024 - vmData);
  figures.farMemory = Clamp(farKb);

  long long stackKb = ProcField("/proc/self/status", "VmStk");
  long long used = stackKb > 0 ? stackKb * 1024 : 0;
  // These values stand when the limits cannot be read.
  long long soft = kFieldMax, hard = kFieldMax;
  if (getrlimit(RLIMIT_STACK, &limit) == 0) {
    soft = LimitBytes(limit.rlim_cur);
    hard = LimitBytes(limit.rlim_max);
  }
  figures.stackSize = Clamp(soft);
  // Limited to the clamped stack size, so the unused figure cannot go below zero. A soft limit of
  // 8388608 bytes with 132 kB in use gives 135168 used and 8253440 unused.
  figures.stackUsed = Clamp(std::min(used, figures.stackSize));
  figures.stackUnused = figures.stackSize - figures.stackUsed;
  // Uses the full amount in use, not the clamped one. An unlimited hard limit shows as 9999999.
  figures.stackAvailable = Clamp(hard - used);
  return figures;
}

std::vector<std::string> MemoryStatisticsLines(const MemoryFigures& figures) {
  // The seven places match kFieldMax, and whole numbers of that size are exact in a double. The
  // labels are padded to equal length so that the figures line up.
  auto field = [](long long value) { return FormatUsing("#######", static_cast<double>(value)); };
  return {
      "",
      "Kelvadrome MEMORY STATISTICS",
      "REMAINING BUFFER SPACE:      " + field(figures.bufferSpace),
      "REMAINING TEMP STRING SPACE: " + field(figures.tempStringSpace),
      "REMAINING FAR MEMORY SPACE:  " + field(figures.farMemory),
      "BYTES AVALIABLE FOR STACK:   " + field(figures.stackAvailable),
      "STACK SIZE:                  " + field(figures.stackSize),
      "STACK SPACE USED:            " + field(figures.stackUsed),
      "STACK SPACE UNUSED:          " + field(figures.stackUnused),
      "Press any key to continue. . .",
  };
}

void MemoryStatistics(Program& program) {
  std::vector<std::string> lines = MemoryStatisticsLines(ReadMemoryFigures(program));
  std::string key;
  int width = 39;
  // The 9 is the number of lines after the unused element 0 and must follow the list. Which key
  // ended the box is not looked at.
  TextBox(program, lines, key, 9, width, program.colors.NormalAttr, program.colors.ReverseAttr, 2);
}

// ---- SelectScreenColors ---------------------------------------------------

void SelectScreenColors(Program& program) {
  TextScreen& screen = program.screen;
  ColorSet& colors = program.colors;
  const CursorState cursor = screen.Cursor();
  MouseControl(program, 1);
  SaveBuffer saved = screen.SaveAll();

  const int titleAttr = MakeAttr(0, 7);
  screen.PaintRect(5, 25, 22, 58, 7);
  screen.ShowCursor(false);
  screen.PutTextAt(" PLEASE SELECT THE MAIN SCREEN COLOR ", 3, 21, titleAttr);
  screen.Locate(4, 23);
  int attribute = colors.NormalAttr;
  int exitCode = 0;
  ChooseColor(program, attribute, colors.NormalAttr, exitCode);
  if (exitCode != 2) {
    // An attribute is the background times 16 plus the foreground: 31 splits into foreground 15
    // and background 1.
    colors.NormalFg = attribute % 16;
    colors.NormalBg = attribute / 16;
    // Must run before the repaint, which already uses the new normal attribute. The main colours
    // are stored at this point, so cancelling the second choice does not undo them.
    ComputeAttributes(colors, screen);
    screen.PaintRect(2, 1, 24, 80, colors.NormalAttr);
    screen.PutTextAt(" PLEASE SELECT THE HIGHLIGHT SCREEN COLOR ", 3, 19, titleAttr);
    screen.Locate(4, 23);
    attribute = colors.ReverseAttr;
    ChooseColor(program, attribute, colors.NormalAttr, exitCode);
    if (exitCode != 2) {
      colors.ReverseFg = attribute % 16;
      colors.ReverseBg = attribute / 16;
      ComputeAttributes(colors, screen);
      program.terminal.FillFg = colors.NormalFg;
      program.terminal.FillBg = colors.NormalBg;
    }
  }

  MouseControl(program, 0);
  // The saved screen comes back in its old colours, so the painting has to follow: the top and
  // bottom rows in the highlight colours, rows 2 to 24 in the normal ones. This also happens after
  // a cancel, with whatever colours are then set.
  screen.RestoreAll(saved);
  screen.PaintRect(1, 1, 1, 80, colors.ReverseAttr);
  screen.PaintRect(2, 1, 24, 80, colors.NormalAttr);
  screen.PaintRect(25, 1, 25, 80, colors.ReverseAttr);
  screen.Cursor() = cursor;
}


}  // namespace klvd
