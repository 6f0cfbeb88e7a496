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

#include "platform/cp437.h"
#include "screen/keys.h"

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

constexpr std::array<int, 3> kTerminateSignals = {SIGINT, SIGTERM, SIGHUP};
constexpr std::array<int, 5> kCrashSignals = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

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

void OnTerminateSignal(int sig) {
  RestoreNow();
  _exit(128 + sig);
}

void OnCrashSignal(int sig) {
  RestoreNow();
  // The handler was installed with SA_RESETHAND: the default action (core
  // dump) follows.
  raise(sig);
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

// PC colour numbers (blue = 1) to curses' (red = 1).
constexpr std::array<short, 8> kCursesColor = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN, COLOR_CYAN,
                                               COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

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

  // What the terminal shows, to send only changes.
  CellGrid shadow{};
  bool shadowValid = false;
  bool noticeShown = false;
  int rows = 0;
  int cols = 0;
  int shownShape = -1;  // DECSCUSR value or curs_set level last sent
  bool suspended = false;

  struct Style {
    bool known = false;
    attr_t attrs = A_NORMAL;
    short pair = 0;
  };
  std::array<Style, 256> styles{};

  const Style& StyleOf(std::uint8_t attr) {
    Style& style = styles[attr];
    if (style.known) return style;
    style.known = true;
    int fg = attr & 15;
    int bg = (attr >> 4) & 7;
    attr_t attrs = (attr & 0x80) ? A_BLINK : A_NORMAL;
    if (colorMode == 0) {
      if (fg & 8) attrs |= A_BOLD;
      if (bg > (fg & 7)) attrs |= A_REVERSE;
      if (bg == fg) attrs |= A_INVIS;
    } else {
      int cfg = kCursesColor[fg & 7];
      if (fg & 8) {
        if (colorMode == 16) {
          cfg += 8;
        } else {
          attrs |= A_BOLD;
        }
      }
      int pair = alloc_pair(cfg, kCursesColor[bg]);
      style.pair = static_cast<short>(pair > 0 ? pair : 0);
    }
    style.attrs = attrs;
    return style;
  }

  void PutCell(int row, int col, const Cell& cell) {
    const Style& style = StyleOf(cell.attr);
    wchar_t text[2] = {utf8 ? static_cast<wchar_t>(Cp437ToUnicode(cell.ch))
                            : static_cast<wchar_t>(Cp437ToAscii(cell.ch)),
                       0};
    cchar_t cc;
    setcchar(&cc, text, style.attrs, style.pair, nullptr);
    mvwadd_wch(stdscr, row, col, &cc);
  }

  int fd = -1;

  // Control strings of our own go straight to the terminal, after ncurses
  // has sent its output (every refresh ends with a flush).
  void WriteRaw(const std::string& text) const {
    std::size_t done = 0;
    while (done < text.size()) {
      ssize_t n = write(fd, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      done += static_cast<std::size_t>(n);
    }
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
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = OnTerminateSignal;
    for (int sig : kTerminateSignals) sigaction(sig, &action, &impl.previous[sig]);
    action.sa_handler = OnCrashSignal;
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    for (int sig : kCrashSignals) sigaction(sig, &action, &impl.previous[sig]);
    gResizeWriteFd = impl.resize.writeFd;
    action.sa_handler = OnResizeSignal;
    action.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &action, &impl.previous[SIGWINCH]);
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

  bool noColor = NoColorSet();
  if (has_colors() && !noColor) {
    start_color();
    // Pair 0 (what ncurses returns to after every update) becomes the
    // terminal's own colours, the shortest reset; every cell has a pair of
    // its own.
    use_default_colors();
    if (COLORS >= 8) impl.colorMode = COLORS >= 16 ? 16 : 8;
  }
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

  werase(stdscr);
  wrefresh(stdscr);
  impl.WriteRaw(impl.startStrings);
  getmaxyx(stdscr, impl.rows, impl.cols);
  return self;
}

Terminal::~Terminal() {
  Impl& impl = *impl_;
  if (impl.screen != nullptr) {
    set_term(impl.screen);
    if (!impl.suspended) {
      impl.WriteRaw(impl.stopStrings);
      endwin();
    }
    delscreen(impl.screen);
    if (gRestore.active) {
      gRestore.active = 0;
      tcsetattr(fd_, TCSANOW, &gRestore.saved);
    }
  }
  if (impl.handlers) {
    for (int sig : kTerminateSignals) sigaction(sig, &impl.previous[sig], nullptr);
    for (int sig : kCrashSignals) sigaction(sig, &impl.previous[sig], nullptr);
    sigaction(SIGWINCH, &impl.previous[SIGWINCH], nullptr);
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
  winsize size{};
  if (ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0 &&
      (size.ws_row != impl.rows || size.ws_col != impl.cols)) {
    resize_term(size.ws_row, size.ws_col);
    getmaxyx(stdscr, impl.rows, impl.cols);
    clearok(curscr, TRUE);
    impl.shadowValid = false;
    impl.noticeShown = false;
  }

  if (impl.rows < kScreenRows || impl.cols < kScreenCols) {
    if (!impl.noticeShown) {
      werase(stdscr);
      std::string notice = kEnlargeNotice;
      if (static_cast<int>(notice.size()) >= impl.cols) notice.resize(impl.cols > 1 ? impl.cols - 1 : 0);
      int col = (impl.cols - static_cast<int>(notice.size())) / 2;
      wattrset(stdscr, A_NORMAL);
      mvwaddstr(stdscr, impl.rows / 2, col < 0 ? 0 : col, notice.c_str());
      curs_set(0);
      impl.shownShape = -1;
      wrefresh(stdscr);
      impl.noticeShown = true;
      impl.shadowValid = false;
    }
    return;
  }
  if (!impl.shadowValid) werase(stdscr);
  impl.noticeShown = false;

  for (int row = 0; row < kScreenRows; ++row) {
    for (int col = 0; col < kScreenCols; ++col) {
      std::size_t i = static_cast<std::size_t>(row * kScreenCols + col);
      if (impl.shadowValid && cells[i] == impl.shadow[i]) continue;
      impl.PutCell(row, col, cells[i]);
      impl.shadow[i] = cells[i];
    }
  }
  impl.shadowValid = true;

  // The insert-mode cursor is a block (scan lines 0-7), the normal one a
  // line (6-7).
  bool block = cursor.endLine - cursor.startLine >= 2;
  int shape = !cursor.visible ? 0 : impl.cursorShapes ? (block ? 1 : 3) : (block ? 2 : 1);
  std::string shapeString;
  if (shape != impl.shownShape) {
    if (shape == 0) {
      curs_set(0);
    } else if (impl.cursorShapes) {
      if (impl.shownShape <= 0) curs_set(1);
      shapeString = tparm(const_cast<char*>(impl.setCursorShape.c_str()), shape, 0, 0, 0, 0, 0, 0, 0, 0);
    } else {
      curs_set(shape);
    }
    impl.shownShape = shape;
  }
  int row = cursor.row < 1 ? 1 : cursor.row > kScreenRows ? kScreenRows : cursor.row;
  int col = cursor.col < 1 ? 1 : cursor.col > kScreenCols ? kScreenCols : cursor.col;
  wmove(stdscr, row - 1, col - 1);
  // A hidden cursor need not be brought back after the cells are written.
  leaveok(stdscr, cursor.visible ? FALSE : TRUE);
  wrefresh(stdscr);
  impl.WriteRaw(shapeString);
}

void Terminal::Bell() {
  if (!impl_->suspended) beep();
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
  impl.WriteRaw(impl.stopStrings);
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
  clearok(curscr, TRUE);
  impl.shadowValid = false;
  impl.noticeShown = false;
  impl.shownShape = -1;
  impl.rows = 0;  // size looked up afresh by the next Show
  impl.cols = 0;
  wrefresh(stdscr);
  impl.WriteRaw(impl.startStrings);
}

}  // namespace klvd
