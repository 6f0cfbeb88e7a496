/*
 * Shows a text help file in a scrolling window and puts the screen back afterwards. ViewDriveHelp
 * and ViewIntroHelp form a file name from the drive's short name, HelpFilePath chooses the folder,
 * and ViewHelpFile loads the file, splits it into lines and runs the key loop. Pages are painted
 * into the screen's cell model and reach the display when ReadKey or WaitForInput refreshes it.
 * Nothing is drawn until the file has been read, so the failure paths have no window to undo.
 */
#include "screen/help_viewer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "platform/files.h"
#include "screen/dialogs.h"
#include "screen/keys.h"
#include "screen/runtime_error.h"
#include "screen/ui.h"

namespace klvd {

namespace fs = std::filesystem;

namespace {

// ---- files ----------------------------------------------------------------

// The existing regular file `path`, or the one in its folder whose name
// differs only in case; empty when there is neither.
std::string ExistingFile(const std::string& path) {
  std::string found = FindIgnoringCase(path);
  std::error_code error;
  // The error_code overload makes a failed status query count as "not a regular file" instead of
  // throwing.
  return !found.empty() && fs::is_regular_file(found, error) ? found : "";
}

// An empty folder stays empty, so the joined name remains relative instead of turning into one at
// the root.
std::string WithSlash(std::string dir) {
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

// ---- viewer ---------------------------------------------------------------

constexpr int kViewTop = 4, kViewBottom = 21, kViewLeft = 4, kViewRight = 75;
// Both ends are included: 21 - 4 + 1 = 18 rows, and 75 - 4 + 1 = 72 columns.
constexpr int kViewRows = kViewBottom - kViewTop + 1;
constexpr int kViewCols = kViewRight - kViewLeft + 1;
// Larger files are shown up to this size.
constexpr std::size_t kViewLimit = 4 * 1024 * 1024;

// Reads up to kViewLimit bytes of a regular file; false with errno set when
// it cannot be read.
bool ReadFileBytes(const std::string& path, std::string& bytes) {
  // O_NONBLOCK keeps the open from waiting for a writer should the path name a FIFO by now.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  char buffer[65536];
  for (;;) {
    // The request shrinks as the limit nears and reaches 0 exactly there, which ends the loop with
    // a shortened but successful read. `bytes` must not come in longer than kViewLimit, or the
    // unsigned subtraction wraps.
    std::size_t want = std::min(sizeof buffer, kViewLimit - bytes.size());
    if (want == 0) break;
    ssize_t got = ::read(fd, buffer, want);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // close may overwrite errno, and the caller turns errno into an error number.
      int saved = errno;
      ::close(fd);
      errno = saved;
      return false;
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return true;
}

void DrawViewerPage(TextScreen& screen, const std::vector<std::string>& lines, int topLine,
                    int leftCol, int attr) {
  for (int r = 0; r < kViewRows; ++r) {
    std::string text;
    std::size_t index = static_cast<std::size_t>(topLine + r);
    // Besides skipping rows past the end, this keeps substr from throwing when the page is
    // scrolled right beyond a short line.
    if (index < lines.size() && static_cast<std::size_t>(leftCol) < lines[index].size())
      text = lines[index].substr(static_cast<std::size_t>(leftCol), kViewCols);
    // Padding to the full width overwrites whatever the previous page left in the row.
    text.resize(kViewCols, ' ');
    screen.PutTextAt(text, kViewTop + r, kViewLeft, attr);
  }
}

}  // namespace

// ---- ViewHelpFile ---------------------------------------------------------

std::vector<std::string> SplitTextLines(std::string_view bytes) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(std::move(line));
      // A moved-from string has unspecified content, so it is emptied before it is reused.
      line.clear();
    } else if (c == '\t') {
      // With 2 characters in the line a tab adds 8 - 2 = 6 blanks; at a stop, such as 8, it adds a
      // full 8.
      line.append(8 - line.size() % 8, ' ');
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

void ViewHelpFile(Ui& ui, const std::string& name, int cursorOn) {
  const ColorSet& colors = ui.colors;
  std::string path = ExistingFile(name);
  if (path.empty()) {
    std::string key;
    MessageBox(ui, "ERROR - COULD NOT FIND THE " + name + " HELP FILE", key, 35,
               colors.NormalAttr, colors.ReverseAttr, 2);
    return;
  }
  std::string bytes;
  if (!ReadFileBytes(path, bytes)) {
    // This may throw CommandAbandoned when the user presses Esc; the screen is not yet saved or
    // changed, so no restore is skipped.
    RaiseRuntimeError(ui, RuntimeErrorFromErrno(errno));
    return;
  }
  std::vector<std::string> lines = SplitTextLines(bytes);
  bytes.clear();

  TextScreen& screen = ui.screen;
  screen.ShowCursor(false);
  const CursorState cursor = screen.Cursor();
  SaveBuffer saved = screen.SaveAll();
  screen.FillRect(25, 1, 25, 80, colors.ReverseAttr, ' ');
  screen.PutTextAt("Press <Esc> to Exit...", 25, 30, colors.ReverseAttr);
  screen.DrawWindow(3, 2, 22, 77, colors.NormalAttr, colors.ReverseAttr);

  std::size_t widest = 0;
  for (const std::string& line : lines) widest = std::max(widest, line.size());
  // The highest first line that still fills the window: 50 lines give 50 - 18 = 32, and 10 lines
  // give 0, which disables scrolling.
  const int lastTop = std::max(0, static_cast<int>(lines.size()) - kViewRows);
  const int lastLeft = std::max(0, static_cast<int>(widest) - kViewCols);
  int topLine = 0, leftCol = 0;
  for (;;) {
    DrawViewerPage(screen, lines, topLine, leftCol, colors.ReverseAttr);
    int key = ReadKey(ui);
    // A wait can end without a key, so the poll is repeated until it returns something.
    while (key == 0) {
      WaitForInput(ui, kForever);
      key = ReadKey(ui);
    }
    if (key == 27) break;
    // Extended keys arrive as negated scan codes, so negating again gives the scan code. An
    // ordinary key turns negative here and falls to the default.
    switch (-key) {
      case scan::Up:
        topLine -= 1;
        break;
      case scan::Down:
        topLine += 1;
        break;
      case scan::PgUp:
        topLine -= kViewRows;
        break;
      case scan::PgDn:
        topLine += kViewRows;
        break;
      case scan::Home:
        topLine = 0;
        leftCol = 0;
        break;
      case scan::End:
        topLine = lastTop;
        break;
      case scan::Left:
        leftCol -= 1;
        break;
      case scan::Right:
        leftCol += 1;
        break;
      default:
        break;
    }
    // The steps above may overshoot; PgDn from 30 with lastTop 32 gives 48, which is pulled back
    // to 32.
    topLine = std::clamp(topLine, 0, lastTop);
    leftCol = std::clamp(leftCol, 0, lastLeft);
  }

  screen.RestoreAll(saved);
  screen.Cursor() = cursor;
  screen.ShowCursor(cursorOn == 1);
}

std::string HelpFilePath(const Ui& ui, const std::string& fileName,
                         const std::string& executable) {
  std::string primary = ui.HomeDir + fileName;
  // The name is returned as it was asked for, not as found, because ViewHelpFile repeats the
  // search that ignores case.
  if (!ExistingFile(primary).empty()) return primary;
  std::error_code error;
  // If the link cannot be read, the path comes back empty and the folders beside the program are
  // skipped.
  fs::path exe =
      executable.empty() ? fs::read_symlink("/proc/self/exe", error) : fs::path(executable);
  if (!exe.empty()) {
    fs::path folder = exe.parent_path();
    // For a program in /opt/app/bin this tries that folder first, then the one under
    // /opt/app/share.
    for (const fs::path& dir : {folder, folder.parent_path() / "share" / "kelvadrome"}) {
      std::string found = ExistingFile(WithSlash(dir.string()) + fileName);
      if (!found.empty()) return found;
    }
  }
  return primary;
}

void ViewDriveHelp(Ui& ui, int cursorOn) {
  ViewHelpFile(ui, HelpFilePath(ui, ui.branding.DriveShort + "-HELP.TXT"), cursorOn);
}

void ViewIntroHelp(Ui& ui, int cursorOn) {
  ViewHelpFile(ui, HelpFilePath(ui, ui.branding.DriveShort + "-INTRO.TXT"),
               cursorOn);
}

}  // namespace klvd
