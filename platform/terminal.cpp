#include "platform/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/braille.h"
#include "platform/cp437.h"
#include "platform/frame_buffer.h"
#include "platform/sixel.h"
#include "platform/termination.h"
#include "platform/key_codes.h"

// ncurses' function-like macros (clear, erase, move, timeout ...) would
// rewrite C++ names; its real functions are enough here.
#define NCURSES_NOMACROS 1
#include <curses.h>
#include <term.h>

namespace klvd {

namespace {

constexpr const char* kMouseOn = "\033[?1000h\033[?1006h";
constexpr const char* kMouseOff = "\033[?1006l\033[?1000l";
constexpr const char* kAltSendsEscOn = "\033[?1036h";
constexpr const char* kAltSendsEscOff = "\033[?1036l";
constexpr const char* kDefaultCursorShape = "\033[0 q";

// What the signal handlers need to give the terminal back. Signal handlers
// can reach nothing but globals, and there is only ever one terminal; all
// of it is prepared before `active` is set, so a handler only writes bytes
// and calls tcsetattr (both async-signal-safe).
struct RestoreState {
  volatile sig_atomic_t active = 0;
  int fd = -1;
  std::array<char, 512> reset{};
  std::size_t resetLength = 0;
  termios saved{};
};
RestoreState gRestore;
volatile sig_atomic_t gResizeWriteFd = -1;
// Set when the process continues after a stop: ncurses repaints the screen
// from its own copy then, which holds none of the cells.
volatile sig_atomic_t gContinued = 0;

void RestoreNow() {
  if (!gRestore.active) return;
  gRestore.active = 0;
  std::size_t done = 0;
  while (done < gRestore.resetLength) {
    ssize_t n = write(gRestore.fd, gRestore.reset.data() + done, gRestore.resetLength - done);
    if (n <= 0 && errno != EINTR) break;
    if (n > 0) done += static_cast<std::size_t>(n);
  }
  tcsetattr(gRestore.fd, TCSANOW, &gRestore.saved);
}

void OnResizeSignal(int) {
  int saved = errno;
  int fd = gResizeWriteFd;
  if (fd >= 0) {
    char byte = 'r';
    [[maybe_unused]] ssize_t n = write(fd, &byte, 1);
  }
  errno = saved;
}

void OnContinueSignal(int sig) {
  gContinued = 1;
  OnResizeSignal(sig);
}

void RestoreAtExit() { RestoreNow(); }

// A terminfo string, without ncurses' padding marks; "" when absent.
std::string Capability(const char* name) {
  char* value = tigetstr(const_cast<char*>(name));
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return "";
  std::string text;
  for (const char* p = value; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = std::strchr(p, '>');
      if (end != nullptr) {
        p = end;
        continue;
      }
    }
    text += *p;
  }
  return text;
}

bool XtermLike(const std::string& term) {
  static const char* kFamilies[] = {"xterm", "tmux", "screen", "rxvt", "alacritty", "foot",
                                    "kitty", "st-", "vte", "gnome", "konsole", "putty", "mintty"};
  for (const char* family : kFamilies) {
    if (term.rfind(family, 0) == 0) return true;
  }
  return false;
}

bool NoColorSet() {
  const char* value = std::getenv("NO_COLOR");
  return value != nullptr && *value != '\0';
}

// The terminfo names of the keys the program uses, and their codes.
struct TerminfoKey {
  const char* name;
  int key;
};
constexpr TerminfoKey kTerminfoKeys[] = {
    {"kf1", -59}, {"kf2", -60}, {"kf3", -61}, {"kf4", -62}, {"kf5", -63},
    {"kf6", -64}, {"kf7", -65}, {"kf8", -66}, {"kf9", -67}, {"kf10", -68},
    {"kf11", -133}, {"kf12", -134},
    // xterm's numbering: kf13.. Shift, kf25.. Ctrl, kf49.. Alt of F1..
    {"kf13", -84}, {"kf14", -85}, {"kf15", -86}, {"kf16", -87}, {"kf17", -88},
    {"kf18", -89}, {"kf19", -90}, {"kf20", -91}, {"kf21", -92}, {"kf22", -93},
    {"kf25", -94}, {"kf26", -95}, {"kf27", -96}, {"kf28", -97}, {"kf29", -98},
    {"kf30", -99}, {"kf31", -100}, {"kf32", -101}, {"kf33", -102}, {"kf34", -103},
    {"kf49", -104}, {"kf50", -105}, {"kf51", -106}, {"kf52", -107}, {"kf53", -108},
    {"kf54", -109}, {"kf55", -110}, {"kf56", -111}, {"kf57", -112}, {"kf58", -113},
    {"kcuu1", -72}, {"kcud1", -80}, {"kcub1", -75}, {"kcuf1", -77},
    {"khome", -71}, {"kend", -79}, {"kpp", -73}, {"knp", -81},
    {"kich1", -82}, {"kdch1", -83}, {"kcbt", -15}, {"kent", 13},
    {"kLFT5", -115}, {"kRIT5", -116}, {"kPRV5", -132}, {"kNXT5", -118},
    {"kHOM5", -119}, {"kEND5", -117}, {"kUP5", -141}, {"kDN5", -145},
};

// PC colour numbers (blue = 1) to ANSI ones (red = 1).
constexpr std::array<int, 8> kAnsiColor = {0, 4, 2, 6, 1, 5, 3, 7};

class ResizeWake : public WakeSource {
 public:
  int readFd = -1;
  int writeFd = -1;
  int Fd() override { return readFd; }
  void OnReadable() override {
    char buffer[64];
    while (read(readFd, buffer, sizeof buffer) > 0) {
    }
  }
  double NextDeadline() override { return kForever; }
};

}  // namespace

int AddTerminfoKeys(KeyDecoder& decoder, const std::string& termName) {
  // A private terminfo handle, so that a screen already open is not
  // disturbed.
  TERMINAL* current = cur_term;
  int error = 0;
  int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
  int added = 0;
  if (setupterm(termName.c_str(), devNull, &error) == OK) {
    for (const TerminfoKey& k : kTerminfoKeys) {
      if (decoder.AddSequence(Capability(k.name), k.key)) ++added;
    }
    TERMINAL* probe = cur_term;
    set_curterm(current);
    del_curterm(probe);
  } else {
    set_curterm(current);
  }
  if (devNull >= 0) close(devNull);
  return added;
}

struct Terminal::Impl {
  SCREEN* screen = nullptr;
  FILE* in = nullptr;
  FILE* out = nullptr;
  bool ownsFd = false;
  bool handlers = false;
  bool utf8 = true;
  int colorMode = 0;  // 0 none, 8 (bright foreground as bold), 16
  bool xtermLike = false;
  bool cursorShapes = false;  // DECSCUSR (terminfo Ss)
  std::string setCursorShape;
  std::string startStrings;
  std::string stopStrings;
  ResizeWake resize;
  std::array<struct sigaction, NSIG> previous{};
  int fd = -1;

  // The terminal's control strings. Cells are written by this writer, not
  // by ncurses: ncurses resets the attributes at the end of every update,
  // which costs more than the change itself when one cell changes.
  std::string cursorAddress;
  std::string scrollRegion;
  std::string deleteLine;
  std::string cursorLeft;
  std::string columnAddress;
  std::string insertLine;
  std::string insertChar;
  std::string deleteChar;
  bool eraseWithBackground = false;
  std::string resetAttributes;
  std::string defaultColors;
  std::string clearScreen;
  std::string hideCursor;
  std::string normalCursor;
  std::string visibleCursor;
  std::string boldOn;
  std::string blinkOn;
  std::string reverseOn;
  std::string invisibleOn;
  std::string bellString;
  std::string autoMarginsOff;
  std::string autoMarginsOn;
  std::array<std::string, 16> foreground{};
  std::array<std::string, 8> background{};
  // Writing the bottom right cell of a terminal with automatic margins but
  // no delayed wrap (am without xenl) scrolls the screen.
  bool lastCellScrolls = false;

  // How an attribute byte is shown; the modes a terminal lacks are left
  // out, so that the comparison below sees what the terminal really does.
  struct Look {
    bool bold = false;
    bool blink = false;
    bool reverse = false;
    bool invisible = false;
    int fg = -1;  // index into foreground/background; -1 none set
    int bg = -1;
    bool operator==(const Look&) const = default;
  };
  std::array<Look, 256> looks{};
  std::array<bool, 256> blankGlyph{};  // hidden text on a terminal without invis
  std::array<std::string, 256> glyphs{};

  // What the terminal shows, to send only changes.
  CellGrid shadow{};
  bool shadowValid = false;
  bool noticeShown = false;
  int rows = 0;
  int cols = 0;
  int shownShape = -1;  // DECSCUSR value or cursor visibility level last sent
  bool suspended = false;
  // The terminal's attributes and cursor position after what was written;
  // -1 where not known.
  bool lookKnown = false;
  Look shownLook;
  int cursorRow = -1;
  int cursorCol = -1;
  std::string pending;  // one Show's output, written at once

  // Pictures: sixel where the terminal answered that it has it, else
  // braille cells. The picture shown is kept to draw it again after a
  // resize or a stop.
  bool sixel = false;
  GraphicsAnswers answers;
  bool pictureOn = false;
  bool pictureDrawn = false;  // what is on the terminal is the picture
  std::unique_ptr<FrameBuffer> picture;
  std::vector<DotCell> shownDots;  // braille cells on the terminal, when pictureDrawn
  int dotCols = 0;
  int dotRows = 0;

  static std::string Param(const std::string& capability, int a, int b = 0) {
    if (capability.empty()) return "";
    const char* text = tiparm(capability.c_str(), a, b);
    return text != nullptr ? text : "";
  }

  void LoadCapabilities(bool noColor) {
    cursorAddress = Capability("cup");
    scrollRegion = Capability("csr");
    deleteLine = Capability("dl1");
    cursorLeft = Capability("cub1");
    columnAddress = Capability("hpa");
    insertLine = Capability("il1");
    insertChar = Capability("ich1");
    if (insertChar.empty() && !Capability("ich").empty()) insertChar = Param(Capability("ich"), 1);
    deleteChar = Capability("dch1");
    eraseWithBackground = tigetflag(const_cast<char*>("bce")) > 0;
    resetAttributes = Capability("sgr0");
    clearScreen = Capability("clear");
    hideCursor = Capability("civis");
    normalCursor = Capability("cnorm");
    visibleCursor = Capability("cvvis");
    boldOn = Capability("bold");
    blinkOn = Capability("blink");
    reverseOn = Capability("rev");
    invisibleOn = Capability("invis");
    bellString = Capability("bel");
    if (bellString.empty()) bellString = "\a";
    lastCellScrolls = tigetflag(const_cast<char*>("am")) > 0 && tigetflag(const_cast<char*>("xenl")) <= 0;
    autoMarginsOff = Capability("rmam");
    autoMarginsOn = Capability("smam");

    // ANSI colours (setaf, red = 1) or the older setf (blue = 1, the PC's
    // own order).
    std::string ansiFg = Capability("setaf");
    std::string ansiBg = Capability("setab");
    std::string pcFg = Capability("setf");
    std::string pcBg = Capability("setb");
    bool ansi = !ansiFg.empty() && !ansiBg.empty();
    bool pc = !pcFg.empty() && !pcBg.empty();
    int colors = tigetnum(const_cast<char*>("colors"));
    if (!noColor && colors >= 8 && (ansi || pc)) colorMode = colors >= 16 ? 16 : 8;
    if (colorMode != 0) {
      defaultColors = Capability("op");
      for (int c = 0; c < colorMode; ++c) {
        int number = ansi ? kAnsiColor[c & 7] + (c & 8) : c;
        foreground[c] = Param(ansi ? ansiFg : pcFg, number);
        if (c < 8) background[c] = Param(ansi ? ansiBg : pcBg, number);
      }
    }

    for (int attr = 0; attr < 256; ++attr) {
      Look look;
      int fg = attr & 15;
      int bg = (attr >> 4) & 7;
      look.blink = (attr & 0x80) != 0 && !blinkOn.empty();
      if (colorMode == 0) {
        look.bold = (fg & 8) != 0 && !boldOn.empty();
        look.reverse = bg > (fg & 7) && !reverseOn.empty();
        if (bg == fg) {
          look.invisible = !invisibleOn.empty();
          blankGlyph[attr] = invisibleOn.empty();
        }
      } else {
        look.fg = colorMode == 16 ? fg : fg & 7;
        look.bold = colorMode == 8 && (fg & 8) != 0 && !boldOn.empty();
        look.bg = bg;
      }
      looks[attr] = look;
    }

    for (int code = 0; code < 256; ++code) {
      std::string& glyph = glyphs[code];
      if (utf8) {
        AppendUtf8(glyph, Cp437ToUnicode(static_cast<std::uint8_t>(code)));
      } else {
        char c = Cp437ToAscii(static_cast<std::uint8_t>(code));
        glyph = c >= 0x20 && c < 0x7f ? c : '?';
      }
    }
  }

  static void AppendUtf8(std::string& text, char32_t ch) {
    if (ch < 0x20 || ch == 0x7f || (ch >= 0xd800 && ch < 0xe000) || ch > 0x10ffff) ch = ' ';
    if (ch < 0x80) {
      text += static_cast<char>(ch);
    } else if (ch < 0x800) {
      text += static_cast<char>(0xc0 | (ch >> 6));
      text += static_cast<char>(0x80 | (ch & 0x3f));
    } else if (ch < 0x10000) {
      text += static_cast<char>(0xe0 | (ch >> 12));
      text += static_cast<char>(0x80 | ((ch >> 6) & 0x3f));
      text += static_cast<char>(0x80 | (ch & 0x3f));
    } else {
      text += static_cast<char>(0xf0 | (ch >> 18));
      text += static_cast<char>(0x80 | ((ch >> 12) & 0x3f));
      text += static_cast<char>(0x80 | ((ch >> 6) & 0x3f));
      text += static_cast<char>(0x80 | (ch & 0x3f));
    }
  }

  // Attributes off and the terminal's own colours.
  void ResetLook() {
    pending += resetAttributes;
    pending += defaultColors;
    shownLook = Look{};
    lookKnown = true;
  }

  // Switches to `want`, sending only what differs from what is shown.
  // Modes can only be switched off all together, by sgr0.
  void SetLook(const Look& want) {
    if (lookKnown && want == shownLook) return;
    if (!lookKnown || (shownLook.bold && !want.bold) || (shownLook.blink && !want.blink) ||
        (shownLook.reverse && !want.reverse) || (shownLook.invisible && !want.invisible)) {
      pending += resetAttributes;
      shownLook = Look{};
      lookKnown = true;
    }
    if (want.bold && !shownLook.bold) pending += boldOn;
    if (want.blink && !shownLook.blink) pending += blinkOn;
    if (want.reverse && !shownLook.reverse) pending += reverseOn;
    if (want.invisible && !shownLook.invisible) pending += invisibleOn;
    if (want.fg >= 0 && want.fg != shownLook.fg) pending += foreground[want.fg];
    if (want.bg >= 0 && want.bg != shownLook.bg) pending += background[want.bg];
    shownLook = want;
  }

  // One glyph at the cursor. The bottom right cell of a terminal whose
  // writing there scrolls is written with the automatic margins off, or
  // left blank when they cannot be switched.
  void PutGlyph(int row, int col, const std::string& glyph) {
    if (lastCellScrolls && row == rows - 1 && col == cols - 1) {
      if (autoMarginsOff.empty() || autoMarginsOn.empty()) return;
      pending += autoMarginsOff;
      pending += glyph;
      pending += autoMarginsOn;
    } else {
      pending += glyph;
    }
  }

  void MoveTo(int row, int col) {
    if (row == cursorRow && col == cursorCol) return;
    if (row == cursorRow && cursorCol >= 0) {
      // Along the row: carriage return, backspaces or the column alone are
      // shorter than the full address.
      if (col == 0) {
        pending += '\r';
      } else if (col < cursorCol && cursorCol - col <= 3 && !cursorLeft.empty()) {
        for (int i = col; i < cursorCol; ++i) pending += cursorLeft;
      } else if (!columnAddress.empty()) {
        pending += Param(columnAddress, col);
      } else {
        pending += Param(cursorAddress, row, col);
      }
      cursorCol = col;
      return;
    }
    pending += Param(cursorAddress, row, col);
    cursorRow = row;
    cursorCol = col;
  }

  bool RowsEqual(const CellGrid& cells, int newRow, int oldRow) const {
    const Cell* a = &cells[static_cast<std::size_t>(newRow * kScreenCols)];
    const Cell* b = &shadow[static_cast<std::size_t>(oldRow * kScreenCols)];
    return std::equal(a, a + kScreenCols, b);
  }

  // A band of rows moved up by one (a window that scrolled): the terminal
  // scrolls it in a scroll region, so only the new bottom row is written.
  // Only on a terminal exactly as wide as the screen: the new row is
  // blanked in the screen's colours across the terminal's whole width.
  void ScrollMovedBand(const CellGrid& cells) {
    if ((scrollRegion.empty() && (deleteLine.empty() || insertLine.empty())) || !eraseWithBackground ||
        cols != kScreenCols)
      return;
    int bestTop = -1, bestBottom = -1, bestChanged = 0;
    for (int top = 0; top < kScreenRows - 1; ++top) {
      int bottom = top, changed = 0;
      while (bottom < kScreenRows - 1 && RowsEqual(cells, bottom, bottom + 1)) {
        if (!RowsEqual(cells, bottom, bottom)) ++changed;
        ++bottom;
      }
      if (changed > bestChanged) {
        bestTop = top;
        bestBottom = bottom;
        bestChanged = changed;
      }
      if (bottom > top) top = bottom - 1;
    }
    if (bestChanged < 3) return;
    const Cell fill = cells[static_cast<std::size_t>(bestBottom * kScreenCols + kScreenCols - 1)];
    SetLook(looks[fill.attr]);
    if (!deleteLine.empty() && !insertLine.empty()) {
      // The top row out, everything below up by one; then a blank row in at
      // the bottom, which puts the rows under the band back where they were.
      MoveTo(bestTop, 0);
      pending += deleteLine;
      cursorCol = -1;
      MoveTo(bestBottom, 0);
      pending += insertLine;  // the cursor stays in the first column
    } else {
      pending += Param(scrollRegion, bestTop, bestBottom);
      pending += Param(cursorAddress, bestBottom, 0);
      pending += "\n";
      pending += Param(scrollRegion, 0, rows - 1);
      // Setting the region homes the cursor on some terminals: its place is
      // not known.
      cursorRow = -1;
      cursorCol = -1;
    }
    auto at = [](int row) { return static_cast<std::size_t>(row * kScreenCols); };
    std::copy(shadow.begin() + static_cast<std::ptrdiff_t>(at(bestTop + 1)),
              shadow.begin() + static_cast<std::ptrdiff_t>(at(bestBottom + 1)),
              shadow.begin() + static_cast<std::ptrdiff_t>(at(bestTop)));
    std::fill(shadow.begin() + static_cast<std::ptrdiff_t>(at(bestBottom)),
              shadow.begin() + static_cast<std::ptrdiff_t>(at(bestBottom + 1)), Cell{' ', fill.attr});
  }

  // A row whose cells from `first` on moved right by one (a character
  // typed into the middle of a line): the terminal inserts a cell there and
  // deletes one after the moved part, so only the new character is
  // written. The shadow is changed as the terminal changes the row; the
  // writer then sends whatever still differs.
  void ShiftMovedRuns(const CellGrid& cells) {
    if (insertChar.empty() || deleteChar.empty() || cols != kScreenCols) return;
    for (int row = 0; row < kScreenRows; ++row) {
      const Cell* now = &cells[static_cast<std::size_t>(row * kScreenCols)];
      Cell* old = &shadow[static_cast<std::size_t>(row * kScreenCols)];
      int first = 0;
      while (first < kScreenCols && now[first] == old[first]) ++first;
      if (first == kScreenCols) continue;
      int last = kScreenCols - 1;
      while (now[last] == old[last]) --last;
      constexpr int kWorthIt = 6;  // shorter runs are cheaper written out
      if (last - first < kWorthIt) continue;
      bool moved = true;
      for (int col = first + 1; col <= last && moved; ++col) moved = now[col] == old[col - 1];
      if (!moved) continue;
      // After the moved part the row must stay as it was. The insert moves
      // those cells too; where only a cell or two then differ (a window's
      // border at the end), writing them again is cheaper than a delete.
      int tailChanges = 0;
      for (int col = last + 1; col < kScreenCols; ++col) tailChanges += old[col - 1] == old[col] ? 0 : 1;
      const bool tailAlike = tailChanges <= 2;
      MoveTo(row, first);
      pending += insertChar;
      const Cell lastOld = old[kScreenCols - 1];
      std::copy_backward(old + first, old + kScreenCols - 1, old + kScreenCols);
      old[first] = Cell{static_cast<std::uint8_t>(now[first].ch ^ 0xff), now[first].attr};  // unknown
      if (!tailAlike && last + 1 < kScreenCols) {
        MoveTo(row, last + 1);
        pending += deleteChar;
        std::copy(old + last + 2, old + kScreenCols, old + last + 1);
        // The cell that comes in at the end shows what the terminal fills
        // with: not known for sure, so it is written again.
        old[kScreenCols - 1] = Cell{static_cast<std::uint8_t>(lastOld.ch ^ 0xff), lastOld.attr};
      }
    }
  }

  // Clears the screen; everything is drawn afresh.
  void StartOver() {
    ResetLook();
    pending += clearScreen;
    cursorRow = -1;
    cursorCol = -1;
    shadowValid = false;
  }

  // The cells of one row from `col` on that differ from the shadow (all of
  // them when it is not valid), after one cursor move. Returns the column
  // after the run.
  int WriteRun(const CellGrid& cells, int row, int col) {
    MoveTo(row, col);
    for (; col < kScreenCols; ++col) {
      std::size_t i = static_cast<std::size_t>(row * kScreenCols + col);
      if (shadowValid && cells[i] == shadow[i]) break;
      const Cell& cell = cells[i];
      shadow[i] = cell;
      SetLook(looks[cell.attr]);
      PutGlyph(row, col, blankGlyph[cell.attr] ? glyphs[' '] : glyphs[cell.ch]);
    }
    // Where the cursor is after the last column is up to the terminal.
    cursorCol = col < kScreenCols ? col : -1;
    if (cursorCol < 0) cursorRow = -1;
    return col;
  }

  // Sends what was built up, at once. A failed write leaves the terminal
  // in an unknown state: the next Show draws everything.
  void Flush() {
    if (!pending.empty() && !WriteRaw(pending)) {
      shadowValid = false;
      pictureDrawn = false;
      lookKnown = false;
      cursorRow = -1;
      cursorCol = -1;
      shownShape = -1;
    }
    pending.clear();
  }

  // Takes the terminal's size afresh; true when it changed.
  bool UpdateSize() {
    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0 ||
        (size.ws_row == rows && size.ws_col == cols)) {
      return false;
    }
    // ncurses' idea of the size, for the cursor move when it ends.
    resize_term(size.ws_row, size.ws_col);
    rows = size.ws_row;
    cols = size.ws_col;
    return true;
  }

  // kEnlargeNotice alone on the screen, once.
  void ShowNotice() {
    if (noticeShown) return;
    StartOver();
    std::string notice = kEnlargeNotice;
    if (static_cast<int>(notice.size()) >= cols) notice.resize(cols > 1 ? cols - 1 : 0);
    int col = (cols - static_cast<int>(notice.size())) / 2;
    MoveTo(rows / 2, col < 0 ? 0 : col);
    pending += notice;
    cursorRow = -1;
    cursorCol = -1;
    pending += hideCursor;
    shownShape = 0;
    noticeShown = true;
    Flush();
  }

  // Draws `picture` over the whole terminal, in one write.
  void DrawPicture() {
    if (UpdateSize()) {
      pictureDrawn = false;
      noticeShown = false;
    }
    if (rows < kScreenRows || cols < kScreenCols) {
      pictureDrawn = false;
      ShowNotice();
      return;
    }
    if (noticeShown) {
      noticeShown = false;
      pictureDrawn = false;
    }
    // The text cells are gone under the picture.
    shadowValid = false;
    if (shownShape != 0) {
      pending += hideCursor;
      shownShape = 0;
    }
    if (sixel) {
      if (!pictureDrawn) {
        ResetLook();
        pending += clearScreen;
        cursorRow = -1;
        cursorCol = -1;
      }
      MoveTo(0, 0);
      winsize size{};
      ioctl(fd, TIOCGWINSZ, &size);
      PictureSize pixels = SixelPictureSize(answers, size.ws_xpixel, size.ws_ypixel, cols, rows);
      // Kept out of the last text row: xterm cuts an image off there (even
      // within the geometry it reports), and terminals without the display
      // mode scroll when an image reaches it.
      pixels.height = pixels.height * (kScreenRows - 1) / kScreenRows;
      // Sixel display mode (DECSDM) for the image: drawn from the top left
      // without scrolling, where an image down to the last row would
      // otherwise scroll the screen under it.
      pending += "\033[?80h";
      pending += EncodeSixel(*picture, pixels.width, pixels.height);
      pending += "\033[?80l";
      // Where the image leaves the cursor is up to the terminal.
      cursorRow = -1;
      cursorCol = -1;
    } else {
      DrawDots();
    }
    pictureDrawn = true;
    Flush();
  }

  // The braille cells of `picture`, rewriting only the rows that changed
  // since the last ones drawn.
  void DrawDots() {
    std::vector<DotCell> dots = DotCells(*picture, cols, rows);
    bool all = !pictureDrawn || dotCols != cols || dotRows != rows ||
               shownDots.size() != dots.size();
    if (all) {
      ResetLook();
      pending += clearScreen;
      cursorRow = -1;
      cursorCol = -1;
    }
    const int background = picture->sixteenColors ? picture->background & 7 : 0;
    for (int row = 0; row < rows; ++row) {
      const auto begin = dots.begin() + static_cast<std::ptrdiff_t>(row) * cols;
      if (!all && std::equal(begin, begin + cols, shownDots.begin() + static_cast<std::ptrdiff_t>(row) * cols)) {
        continue;
      }
      MoveTo(row, 0);
      for (int col = 0; col < cols; ++col) {
        const DotCell& cell = begin[col];
        const int fg = cell.colour < 0 ? 7 : cell.colour;
        const int attr = colorMode != 0 ? (background << 4 | fg) : (fg & 8 ? 0x0f : 0x07);
        SetLook(looks[static_cast<std::size_t>(attr)]);
        PutGlyph(row, col, CellGlyph(cell, utf8));
      }
      // Where the cursor is after the last column is up to the terminal.
      cursorRow = -1;
      cursorCol = -1;
    }
    shownDots = std::move(dots);
    dotCols = cols;
    dotRows = rows;
  }

  bool WriteRaw(const std::string& text) const {
    std::size_t done = 0;
    while (done < text.size()) {
      ssize_t n = write(fd, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }
};

Terminal::Terminal() : impl_(std::make_unique<Impl>()) {}

std::unique_ptr<Terminal> Terminal::Open(std::string* error) {
  int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (error != nullptr) *error = std::string("no terminal to run on (/dev/tty: ") + std::strerror(errno) + ")";
    return nullptr;
  }
  std::unique_ptr<Terminal> terminal = OpenOn(fd, true, error);
  if (terminal == nullptr) {
    close(fd);
    return nullptr;
  }
  terminal->impl_->ownsFd = true;
  return terminal;
}

std::unique_ptr<Terminal> Terminal::OpenOn(int fd, bool signalHandlers, std::string* error) {
  auto fail = [error](const std::string& why) -> std::unique_ptr<Terminal> {
    if (error != nullptr) *error = why;
    return nullptr;
  };
  if (gRestore.active) return fail("the terminal is already in use");
  if (!isatty(fd)) return fail("not a terminal");
  const char* termName = std::getenv("TERM");
  if (termName == nullptr || *termName == '\0') return fail("TERM is not set");
  std::string term = termName;
  if (term == "dumb") return fail("a dumb terminal cannot show the screen");

  std::unique_ptr<Terminal> self(new Terminal());
  Impl& impl = *self->impl_;
  self->fd_ = fd;
  impl.fd = fd;
  termios saved{};
  if (tcgetattr(fd, &saved) != 0) return fail(std::string("cannot read the terminal's modes: ") + std::strerror(errno));

  std::setlocale(LC_ALL, "");
  impl.utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  self->decoder_.SetUtf8(impl.utf8);

  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) return fail(std::string("pipe: ") + std::strerror(errno));
  impl.resize.readFd = pipeFds[0];
  impl.resize.writeFd = pipeFds[1];

  // Installed before ncurses starts, which then leaves these signals alone.
  if (signalHandlers) {
    impl.handlers = true;
    InstallTermination();
    SetTerminalRestoreAction(RestoreNow);
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    gResizeWriteFd = impl.resize.writeFd;
    action.sa_handler = OnResizeSignal;
    action.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &action, &impl.previous[SIGWINCH]);
    action.sa_handler = OnContinueSignal;
    sigaction(SIGCONT, &action, &impl.previous[SIGCONT]);
    static bool atExitRegistered = false;
    if (!atExitRegistered) {
      std::atexit(RestoreAtExit);
      atExitRegistered = true;
    }
  }

  AddTerminfoKeys(self->decoder_, term);

  impl.in = fdopen(dup(fd), "r");
  impl.out = fdopen(dup(fd), "w");
  if (impl.in == nullptr || impl.out == nullptr) return fail(std::string("cannot open the terminal: ") + std::strerror(errno));
  impl.screen = newterm(term.c_str(), impl.out, impl.in);
  if (impl.screen == nullptr) return fail("unknown terminal type '" + term + "'");
  set_term(impl.screen);

  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);  // application keys: the terminfo key strings apply
  scrollok(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  typeahead(-1);  // typed keys must not cut a screen update short
  // Every control key reaches the program: no flow control, no signals.
  termios mode{};
  tcgetattr(fd, &mode);
  mode.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP);
  mode.c_lflag &= ~static_cast<tcflag_t>(ISIG | ICANON | ECHO | IEXTEN);
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  tcsetattr(fd, TCSANOW, &mode);
  def_prog_mode();

  impl.LoadCapabilities(NoColorSet());
  if (impl.cursorAddress.empty()) return fail("the terminal '" + term + "' cannot move its cursor");
  self->hasColor_ = impl.colorMode != 0;

  impl.xtermLike = XtermLike(term);
  self->mousePresent_ = impl.xtermLike || !Capability("kmous").empty();
  impl.setCursorShape = Capability("Ss");
  impl.cursorShapes = !impl.setCursorShape.empty();

  if (self->mousePresent_) {
    impl.startStrings += kMouseOn;
    impl.stopStrings += kMouseOff;
  }
  if (impl.xtermLike) {
    impl.startStrings += kAltSendsEscOn;
    impl.stopStrings += kAltSendsEscOff;
  }
  if (impl.cursorShapes) impl.stopStrings += kDefaultCursorShape;


  // Everything a signal handler must send to undo the above.
  std::string reset = impl.stopStrings + Capability("sgr0") + Capability("cnorm") +
                      Capability("rmkx") + Capability("rmcup");
  if (reset.size() > gRestore.reset.size()) reset.resize(gRestore.reset.size());
  std::memcpy(gRestore.reset.data(), reset.data(), reset.size());
  gRestore.resetLength = reset.size();
  gRestore.fd = fd;
  gRestore.saved = saved;
  gRestore.active = 1;

  // ncurses' one refresh: the alternate screen, keypad mode, a blank
  // screen. The first Show clears it again and draws everything.
  werase(stdscr);
  wrefresh(stdscr);
  impl.WriteRaw(impl.startStrings);
  getmaxyx(stdscr, impl.rows, impl.cols);
  self->ProbeGraphics();
  return self;
}

Terminal::~Terminal() {
  Impl& impl = *impl_;
  if (impl.screen != nullptr) {
    set_term(impl.screen);
    if (!impl.suspended) {
      impl.WriteRaw(impl.stopStrings + impl.resetAttributes + impl.normalCursor);
      endwin();
    }
    delscreen(impl.screen);
    if (gRestore.active) {
      gRestore.active = 0;
      tcsetattr(fd_, TCSANOW, &gRestore.saved);
    }
  }
  if (impl.handlers) {
    SetTerminalRestoreAction(nullptr);
    sigaction(SIGWINCH, &impl.previous[SIGWINCH], nullptr);
    sigaction(SIGCONT, &impl.previous[SIGCONT], nullptr);
    gResizeWriteFd = -1;
  }
  if (impl.in != nullptr) std::fclose(impl.in);
  if (impl.out != nullptr) std::fclose(impl.out);
  if (impl.resize.readFd >= 0) close(impl.resize.readFd);
  if (impl.resize.writeFd >= 0) close(impl.resize.writeFd);
  if (impl.ownsFd && fd_ >= 0) close(fd_);
}

void Terminal::Show(const CellGrid& cells, const CursorState& cursor) {
  Impl& impl = *impl_;
  if (impl.suspended) return;
  if (gContinued) {
    // Stopped and continued: ncurses has left and taken the screen again,
    // without the modes of our own.
    gContinued = 0;
    impl.pending += impl.startStrings;
    impl.shadowValid = false;
    impl.noticeShown = false;
    impl.pictureDrawn = false;
    impl.shownShape = -1;
  }
  if (impl.pictureOn) {
    // The picture stays until EndPicture; it is drawn again only when the
    // terminal lost it.
    if (impl.UpdateSize()) {
      impl.pictureDrawn = false;
      impl.noticeShown = false;
    }
    if (!impl.pictureDrawn) impl.DrawPicture();
    return;
  }
  if (impl.UpdateSize()) {
    impl.shadowValid = false;
    impl.noticeShown = false;
  }

  if (impl.rows < kScreenRows || impl.cols < kScreenCols) {
    impl.ShowNotice();
    return;
  }
  if (!impl.shadowValid) impl.StartOver();
  impl.noticeShown = false;

  // The insert-mode cursor is a block (scan lines 0-7), the normal one a
  // line (6-7). Shapes are DECSCUSR values where the terminal has them,
  // else curs_set's levels (1 normal, 2 very visible).
  bool block = cursor.endLine - cursor.startLine >= 2;
  int shape = !cursor.visible ? 0 : impl.cursorShapes ? (block ? 1 : 3) : (block ? 2 : 1);
  // Hidden before the cells are drawn, shown once it is in place.
  if (shape == 0 && impl.shownShape != 0) impl.pending += impl.hideCursor;

  if (impl.shadowValid) {
    impl.ScrollMovedBand(cells);
    impl.ShiftMovedRuns(cells);
  }
  for (int row = 0; row < kScreenRows; ++row) {
    int col = 0;
    while (col < kScreenCols) {
      std::size_t i = static_cast<std::size_t>(row * kScreenCols + col);
      if (impl.shadowValid && cells[i] == impl.shadow[i]) {
        ++col;
        continue;
      }
      col = impl.WriteRun(cells, row, col);
    }
  }
  impl.shadowValid = true;

  if (shape != 0) {
    int row = cursor.row < 1 ? 1 : cursor.row > kScreenRows ? kScreenRows : cursor.row;
    int col = cursor.col < 1 ? 1 : cursor.col > kScreenCols ? kScreenCols : cursor.col;
    impl.MoveTo(row - 1, col - 1);
    if (shape != impl.shownShape) {
      if (impl.cursorShapes) {
        if (impl.shownShape <= 0) impl.pending += impl.normalCursor;
        impl.pending += Impl::Param(impl.setCursorShape, shape);
      } else if (shape == 2 && !impl.visibleCursor.empty()) {
        impl.pending += impl.visibleCursor;
      } else {
        impl.pending += impl.normalCursor;
      }
    }
  }
  impl.shownShape = shape;
  impl.Flush();
}

void Terminal::Bell() {
  if (!impl_->suspended) impl_->WriteRaw(impl_->bellString);
}

void Terminal::Tone(int, double) { Bell(); }

void Terminal::ReadInput() {
  if (hungUp_) return;
  char buffer[4096];
  for (;;) {
    pollfd pfd{fd_, POLLIN, 0};
    if (poll(&pfd, 1, 0) <= 0 || pfd.revents == 0) return;
    ssize_t n = read(fd_, buffer, sizeof buffer);
    if (n > 0) {
      decoder_.Feed(std::string_view(buffer, static_cast<std::size_t>(n)), MonotonicSeconds());
      if (static_cast<std::size_t>(n) < sizeof buffer) return;
      continue;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    // The terminal is gone: end as a hang-up would.
    hungUp_ = true;
    if (impl_->handlers) raise(SIGHUP);
    return;
  }
}

void Terminal::TakeEvents() {
  InputEvent event;
  while (decoder_.Next(event)) {
    if (event.kind == InputEvent::Kind::Key) {
      keys_.push_back(event.key);
    } else if (event.mouse.button == 1 && event.mouse.pressed && event.mouse.row <= kScreenRows &&
               event.mouse.col <= kScreenCols) {
      press_.count += 1;
      press_.x = (event.mouse.col - 1) * 8;
      press_.y = (event.mouse.row - 1) * 8;
    }
  }
}

void Terminal::OnReadable() {
  ReadInput();
  TakeEvents();
}

void Terminal::OnDeadline() {
  decoder_.Flush(MonotonicSeconds());
  TakeEvents();
}

int Terminal::Poll() {
  if (!KeyWaiting()) return 0;
  int key = keys_.front();
  keys_.pop_front();
  return key;
}

bool Terminal::KeyWaiting() {
  ReadInput();
  decoder_.Flush(MonotonicSeconds());
  TakeEvents();
  return !keys_.empty();
}

void Terminal::Reset() {
  ReadInput();
  TakeEvents();
  press_ = MousePress{};
}

MousePress Terminal::Presses(int button) {
  ReadInput();
  TakeEvents();
  if (button != 1) return MousePress{};
  MousePress result = press_;
  press_.count = 0;
  return result;
}

WakeSource& Terminal::ResizeSource() { return impl_->resize; }

void Terminal::Suspend() {
  Impl& impl = *impl_;
  if (impl.suspended) return;
  impl.WriteRaw(impl.stopStrings + impl.resetAttributes + impl.normalCursor);
  endwin();
  gRestore.active = 0;
  impl.suspended = true;
}

void Terminal::Resume() {
  Impl& impl = *impl_;
  if (!impl.suspended) return;
  impl.suspended = false;
  reset_prog_mode();
  gRestore.active = 1;
  // ncurses takes the alternate screen and the keypad mode again on its
  // first refresh after endwin; its screen is blank, and the next Show
  // draws everything on top.
  clearok(curscr, TRUE);
  wrefresh(stdscr);
  impl.shadowValid = false;
  impl.noticeShown = false;
  impl.pictureDrawn = false;
  impl.lookKnown = false;
  impl.cursorRow = -1;
  impl.cursorCol = -1;
  impl.shownShape = -1;
  impl.rows = 0;  // size looked up afresh by the next Show
  impl.cols = 0;
  impl.WriteRaw(impl.startStrings);
}

void Terminal::ShowPicture(const FrameBuffer& picture) {
  Impl& impl = *impl_;
  if (impl.picture == nullptr) {
    impl.picture = std::make_unique<FrameBuffer>(picture);
  } else {
    *impl.picture = picture;
  }
  if (!impl.pictureOn) {
    impl.pictureOn = true;
    impl.pictureDrawn = false;
  }
  if (!impl.suspended) impl.DrawPicture();
}

void Terminal::EndPicture() {
  Impl& impl = *impl_;
  if (impl.pictureOn && !impl.suspended) {
    // Sixel images stay on some terminals until something is drawn over
    // them; a cleared screen holds neither image nor cells.
    impl.ResetLook();
    impl.pending += impl.clearScreen;
    impl.cursorRow = -1;
    impl.cursorCol = -1;
    impl.Flush();
  }
  impl.pictureOn = false;
  impl.pictureDrawn = false;
  impl.shadowValid = false;
  impl.noticeShown = false;
}

bool Terminal::ShowsSixel() const { return impl_->sixel; }

void Terminal::ProbeGraphics() {
  Impl& impl = *impl_;
  const char* choice = std::getenv("KLVD_GRAPHICS");
  if (choice != nullptr && (std::strcmp(choice, "sixel") == 0 || std::strcmp(choice, "braille") == 0)) {
    impl.sixel = std::strcmp(choice, "sixel") == 0;
    return;
  }
  if (!impl.WriteRaw(kGraphicsQueries)) return;
  // Keys typed meanwhile arrive among the answers; they go on to the
  // decoder. A terminal that answers nothing costs the whole wait.
  constexpr double kAnswerWait = 0.2;
  const double giveUp = MonotonicSeconds() + kAnswerWait;
  std::string input;
  char buffer[1024];
  for (;;) {
    TakeGraphicsAnswers(input, impl.answers);
    if (impl.answers.deviceAttributes) break;
    const double left = giveUp - MonotonicSeconds();
    if (left <= 0) break;
    pollfd pfd{fd_, POLLIN, 0};
    int ready = poll(&pfd, 1, static_cast<int>(left * 1000) + 1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    ssize_t n = read(fd_, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;
    input.append(buffer, static_cast<std::size_t>(n));
  }
  impl.sixel = impl.answers.sixel;
  if (!input.empty()) decoder_.Feed(input, MonotonicSeconds());
}

}  // namespace klvd
