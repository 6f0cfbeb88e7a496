#include "platform/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/braille.h"
#include "platform/cell_writer.h"
#include "platform/frame_buffer.h"
#include "platform/settings.h"
#include "platform/sixel.h"
#include "platform/terminal_restore.h"

// ncurses' function-like macros (clear, erase, move, timeout ...) would
// rewrite C++ names; its real functions are enough here.
#define NCURSES_NOMACROS 1
#include <curses.h>

namespace klvd {

namespace {

constexpr const char* kMouseOn = "\033[?1000h\033[?1006h";
constexpr const char* kMouseOff = "\033[?1006l\033[?1000l";
constexpr const char* kAltSendsEscOn = "\033[?1036h";
constexpr const char* kAltSendsEscOff = "\033[?1036l";
constexpr const char* kDefaultCursorShape = "\033[0 q";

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

// What failed, with the reason errno gives.
std::string Failure(const char* what) { return what + std::string(std::strerror(errno)); }

// Why the terminal on `fd`, of type `term`, cannot be taken; "" when it can.
std::string WhyNotUsable(int fd, const std::string& term) {
  if (TerminalRestoreArmed()) return "the terminal is already in use";
  if (!isatty(fd)) return "not a terminal";
  if (term.empty()) return "TERM is not set";
  if (term == "dumb") return "a dumb terminal cannot show the screen";
  return "";
}

// Takes the locale of the environment; true when it speaks UTF-8.
bool UseLocale() {
  std::setlocale(LC_ALL, "");
  return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

// ncurses' modes, and the terminal's own: every control key reaches the
// program, with no flow control and no signals.
void SetRawModes(int fd) {
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);  // application keys: the terminfo key strings apply
  scrollok(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  typeahead(-1);  // typed keys must not cut a screen update short
  termios mode{};
  tcgetattr(fd, &mode);
  mode.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP);
  mode.c_lflag &= ~static_cast<tcflag_t>(ISIG | ICANON | ECHO | IEXTEN);
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  tcsetattr(fd, TCSANOW, &mode);
  def_prog_mode();
}

}  // namespace

struct Terminal::Impl {
  SCREEN* screen = nullptr;
  FILE* in = nullptr;
  FILE* out = nullptr;
  bool ownsFd = false;
  bool handlers = false;
  TerminalSignalActions previous;
  std::string startStrings;
  std::string stopStrings;
  ResizeWake resize;
  int fd = -1;

  TerminalCaps caps;
  CellWriter writer{caps};
  bool noticeShown = false;
  bool suspended = false;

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

  bool OpenResizePipe() {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    resize.readFd = pipeFds[0];
    resize.writeFd = pipeFds[1];
    return true;
  }

  void InstallSignalHandlers() {
    handlers = true;
    InstallTerminalSignals(resize.writeFd, previous);
  }

  // ncurses on the terminal, for its modes and the alternate screen.
  std::string StartCurses(const std::string& term) {
    in = fdopen(dup(fd), "r");
    out = fdopen(dup(fd), "w");
    if (in == nullptr || out == nullptr) return Failure("cannot open the terminal: ");
    screen = newterm(term.c_str(), out, in);
    if (screen == nullptr) return "unknown terminal type '" + term + "'";
    set_term(screen);
    return "";
  }

  // What the terminal is sent when it is taken, and when it is given back.
  void ChooseModeStrings(bool mouse, bool xtermLike) {
    if (mouse) {
      startStrings += kMouseOn;
      stopStrings += kMouseOff;
    }
    if (xtermLike) {
      startStrings += kAltSendsEscOn;
      stopStrings += kAltSendsEscOff;
    }
    if (!caps.setCursorShape.empty()) stopStrings += kDefaultCursorShape;
  }

  // Everything a signal handler must send to undo the taking.
  void ArmRestore(const termios& saved) {
    std::string reset = stopStrings + caps.resetAttributes + caps.normalCursor;
    reset += Capability("rmkx") + Capability("rmcup");
    ArmTerminalRestore(fd, reset, saved);
  }

  // ncurses' one refresh: the alternate screen, keypad mode, a blank
  // screen. The first Show clears it again and draws everything.
  void FirstRefresh() {
    werase(stdscr);
    wrefresh(stdscr);
    WriteRaw(startStrings);
    int rows = 0, cols = 0;
    getmaxyx(stdscr, rows, cols);
    writer.SetSize(rows, cols);
  }

  // Stopped and continued: ncurses has left and taken the screen again,
  // without the modes of our own.
  void RetakeAfterStop() {
    writer.Append(startStrings);
    writer.ForgetCells();
    writer.ForgetCursorShape();
    noticeShown = false;
    pictureDrawn = false;
  }

  // Sends what was built up, at once. A failed write leaves the terminal
  // in an unknown state: the next Show draws everything.
  void Flush() {
    if (!writer.Output().empty() && !WriteRaw(writer.Output())) {
      writer.ForgetAll();
      pictureDrawn = false;
    }
    writer.ClearOutput();
  }

  // Takes the terminal's size afresh; true when it changed.
  bool UpdateSize() {
    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0 ||
        (size.ws_row == writer.Rows() && size.ws_col == writer.Cols())) {
      return false;
    }
    // ncurses' idea of the size, for the cursor move when it ends.
    resize_term(size.ws_row, size.ws_col);
    writer.SetSize(size.ws_row, size.ws_col);
    return true;
  }

  bool TooSmall() const { return writer.Rows() < kScreenRows || writer.Cols() < kScreenCols; }

  // kEnlargeNotice alone on the screen, once.
  void ShowNotice() {
    if (noticeShown) return;
    writer.WriteNotice(kEnlargeNotice);
    noticeShown = true;
    Flush();
  }

  // The picture stays until EndPicture; it is drawn again only when the
  // terminal lost it.
  void KeepPicture() {
    if (UpdateSize()) {
      pictureDrawn = false;
      noticeShown = false;
    }
    if (!pictureDrawn) DrawPicture();
  }

  // Draws `picture` over the whole terminal, in one write.
  void DrawPicture() {
    if (UpdateSize()) {
      pictureDrawn = false;
      noticeShown = false;
    }
    if (TooSmall()) {
      pictureDrawn = false;
      ShowNotice();
      return;
    }
    if (noticeShown) {
      noticeShown = false;
      pictureDrawn = false;
    }
    // The text cells are gone under the picture.
    writer.ForgetCells();
    writer.HideCursor();
    if (sixel) {
      DrawSixel();
    } else {
      DrawDots();
    }
    pictureDrawn = true;
    Flush();
  }

  void DrawSixel() {
    if (!pictureDrawn) writer.StartOver();
    writer.MoveTo(0, 0);
    winsize size{};
    ioctl(fd, TIOCGWINSZ, &size);
    PictureSize pixels =
        SixelPictureSize(answers, size.ws_xpixel, size.ws_ypixel, writer.Cols(), writer.Rows());
    // Kept out of the last text row: xterm cuts an image off there (even
    // within the geometry it reports), and terminals without the display
    // mode scroll when an image reaches it.
    pixels.height = pixels.height * (kScreenRows - 1) / kScreenRows;
    // Sixel display mode (DECSDM) for the image: drawn from the top left
    // without scrolling, where an image down to the last row would
    // otherwise scroll the screen under it.
    writer.Append("\033[?80h");
    writer.Append(EncodeSixel(*picture, pixels.width, pixels.height));
    writer.Append("\033[?80l");
    // Where the image leaves the cursor is up to the terminal.
    writer.ForgetCursorPlace();
  }

  // The braille cells of `picture`, rewriting only the rows that changed
  // since the last ones drawn.
  void DrawDots() {
    const int rows = writer.Rows();
    const int cols = writer.Cols();
    std::vector<DotCell> dots = DotCells(*picture, cols, rows);
    bool all =
        !pictureDrawn || dotCols != cols || dotRows != rows || shownDots.size() != dots.size();
    if (all) writer.StartOver();
    const int background = picture->sixteenColors ? picture->background & 7 : 0;
    for (int row = 0; row < rows; ++row) {
      const auto begin = dots.begin() + static_cast<std::ptrdiff_t>(row) * cols;
      if (!all && std::equal(begin, begin + cols,
                             shownDots.begin() + static_cast<std::ptrdiff_t>(row) * cols)) {
        continue;
      }
      writer.MoveTo(row, 0);
      for (int col = 0; col < cols; ++col) {
        const DotCell& cell = begin[col];
        const int fg = cell.colour < 0 ? 7 : cell.colour;
        const int attr = caps.colorMode != 0 ? (background << 4 | fg) : (fg & 8 ? 0x0f : 0x07);
        writer.SetAttribute(static_cast<std::uint8_t>(attr));
        writer.PutGlyph(row, col, CellGlyph(cell, caps.utf8));
      }
      // Where the cursor is after the last column is up to the terminal.
      writer.ForgetCursorPlace();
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

std::unique_ptr<Terminal> Terminal::Open(const TerminalSettings& settings, std::string* error) {
  int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (error != nullptr)
      *error = std::string("no terminal to run on (/dev/tty: ") + std::strerror(errno) + ")";
    return nullptr;
  }
  std::unique_ptr<Terminal> terminal = OpenOn(fd, true, settings, error);
  if (terminal == nullptr) {
    close(fd);
    return nullptr;
  }
  terminal->impl_->ownsFd = true;
  return terminal;
}

std::unique_ptr<Terminal> Terminal::OpenOn(int fd, bool signalHandlers,
                                           const TerminalSettings& settings, std::string* error) {
  std::string why = WhyNotUsable(fd, settings.term);
  std::unique_ptr<Terminal> self;
  if (why.empty()) {
    self.reset(new Terminal());
    why = self->TakeOver(fd, signalHandlers, settings);
  }
  if (why.empty()) return self;
  if (error != nullptr) *error = why;
  return nullptr;
}

std::string Terminal::TakeOver(int fd, bool signalHandlers, const TerminalSettings& settings) {
  Impl& impl = *impl_;
  fd_ = fd;
  impl.fd = fd;
  termios saved{};
  if (tcgetattr(fd, &saved) != 0) return Failure("cannot read the terminal's modes: ");
  const bool utf8 = UseLocale();
  decoder_.SetUtf8(utf8);
  if (!impl.OpenResizePipe()) return Failure("pipe: ");
  // Installed before ncurses starts, which then leaves these signals alone.
  if (signalHandlers) impl.InstallSignalHandlers();
  AddTerminfoKeys(decoder_, settings.term);
  if (std::string why = impl.StartCurses(settings.term); !why.empty()) return why;
  SetRawModes(fd);
  impl.caps = CurrentTerminalCaps(settings.noColor, utf8);
  if (impl.caps.cursorAddress.empty())
    return "the terminal '" + settings.term + "' cannot move its cursor";
  hasColor_ = impl.caps.colorMode != 0;
  const bool xtermLike = XtermLike(settings.term);
  mousePresent_ = xtermLike || !Capability("kmous").empty();
  impl.ChooseModeStrings(mousePresent_, xtermLike);
  impl.ArmRestore(saved);
  impl.FirstRefresh();
  ProbeGraphics(settings.graphics);
  return "";
}

Terminal::~Terminal() {
  Impl& impl = *impl_;
  if (impl.screen != nullptr) {
    set_term(impl.screen);
    if (!impl.suspended) {
      impl.WriteRaw(impl.stopStrings + impl.caps.resetAttributes + impl.caps.normalCursor);
      endwin();
    }
    delscreen(impl.screen);
    ReleaseTerminalRestore();
  }
  if (impl.handlers) RemoveTerminalSignals(impl.previous);
  if (impl.in != nullptr) std::fclose(impl.in);
  if (impl.out != nullptr) std::fclose(impl.out);
  if (impl.resize.readFd >= 0) close(impl.resize.readFd);
  if (impl.resize.writeFd >= 0) close(impl.resize.writeFd);
  if (impl.ownsFd && fd_ >= 0) close(fd_);
}

void Terminal::Show(const CellGrid& cells, const CursorState& cursor) {
  Impl& impl = *impl_;
  if (impl.suspended) return;
  if (TakeContinued()) impl.RetakeAfterStop();
  if (impl.pictureOn) {
    impl.KeepPicture();
    return;
  }
  if (impl.UpdateSize()) {
    impl.writer.ForgetCells();
    impl.noticeShown = false;
  }
  if (impl.TooSmall()) {
    impl.ShowNotice();
    return;
  }
  impl.noticeShown = false;
  impl.writer.WriteScreen(cells, cursor);
  impl.Flush();
}

void Terminal::Bell() {
  if (!impl_->suspended) impl_->WriteRaw(impl_->caps.bellString);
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
  impl.WriteRaw(impl.stopStrings + impl.caps.resetAttributes + impl.caps.normalCursor);
  endwin();
  PauseTerminalRestore();
  impl.suspended = true;
}

void Terminal::Resume() {
  Impl& impl = *impl_;
  if (!impl.suspended) return;
  impl.suspended = false;
  reset_prog_mode();
  ResumeTerminalRestore();
  // ncurses takes the alternate screen and the keypad mode again on its
  // first refresh after endwin; its screen is blank, and the next Show
  // draws everything on top.
  clearok(curscr, TRUE);
  wrefresh(stdscr);
  impl.writer.ForgetAll();
  impl.noticeShown = false;
  impl.pictureDrawn = false;
  impl.writer.SetSize(0, 0);  // looked up afresh by the next Show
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
    impl.writer.StartOver();
    impl.Flush();
  }
  impl.pictureOn = false;
  impl.pictureDrawn = false;
  impl.writer.ForgetCells();
  impl.noticeShown = false;
}

bool Terminal::ShowsSixel() const { return impl_->sixel; }

void Terminal::ProbeGraphics(const std::string& choice) {
  Impl& impl = *impl_;
  if (choice == "sixel" || choice == "braille") {
    impl.sixel = choice == "sixel";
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
