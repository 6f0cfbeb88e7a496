// The real display, keyboard and mouse: the controlling terminal, set up
// through ncursesw (modes, alternate screen, keypad), drawn by a writer of
// its own with the control strings of the terminal's terminfo entry, and
// read directly for input.
//
// While a Terminal is open the terminal is in raw mode (every control key,
// ^C ^S ^Q ^Z included, reaches the program), on the alternate screen, with
// xterm mouse reporting on. It is given back on every way out: the
// destructor, std::exit, and the terminate and crash signals (its restore,
// async-signal-safe writes and tcsetattr only, is the termination unit's
// terminal action). Only one Terminal can be open at a time.
#pragma once

#include <deque>
#include <memory>
#include <string>

#include "platform/cell.h"
#include "platform/display.h"
#include "platform/key_decoder.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/real_clock.h"
#include "platform/terminal_caps.h"
#include "platform/terminal_settings.h"

namespace klvd {

class Terminal : public Display, public Keyboard, public MouseDevice, public WakeSource {
 public:
  // The text shown while the terminal is smaller than the screen.
  static constexpr const char* kEnlargeNotice = "Please enlarge the terminal to 80 x 25";

  // Takes the controlling terminal (/dev/tty), of the type and with the
  // choices `settings` give. Null, with the
  // reason in *error, when there is none or it cannot be driven.
  static std::unique_ptr<Terminal> Open(const TerminalSettings& settings, std::string* error);

  // Takes the terminal on an open descriptor (a pseudo-terminal in a
  // benchmark). `signalHandlers` false leaves the process's signal handling
  // alone; the destructor still restores the terminal. True installs the
  // termination unit's handlers, with this terminal's restore among them. The descriptor stays
  // the caller's.
  static std::unique_ptr<Terminal> OpenOn(int fd, bool signalHandlers,
                                          const TerminalSettings& settings, std::string* error);

  ~Terminal() override;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Display. Show sends only the cells changed since the previous Show,
  // and attribute changes only where they differ from the last ones sent,
  // then the cursor, in one write. A terminal smaller than 80 x 25 shows
  // kEnlargeNotice instead until it is resized; after a resize everything
  // is drawn afresh.
  void Show(const CellGrid& cells, const CursorState& cursor) override;
  void Bell() override;
  void Tone(int hz, double seconds) override;
  bool HasColor() const override { return hasColor_; }
  // Sixel graphics where the terminal said it has them (the picture at the
  // pixel width of the 80 x 25 text area, over its first 24 rows), else braille cells over the
  // whole terminal, sending only the rows that changed since the last
  // picture. One write each; the cursor is hidden meanwhile. Shows in
  // between draw nothing, unless the terminal was resized or stopped and
  // lost the picture: then it is drawn again. EndPicture clears the screen
  // and the next Show draws every cell.
  void ShowPicture(const FrameBuffer& picture) override;
  void EndPicture() override;
  // Whether pictures are sixel graphics. Decided when the terminal is
  // opened: by the graphics setting ("sixel" or "braille") when given, else
  // by asking the terminal for its device attributes (at most 0.2 s).
  bool ShowsSixel() const;

  // Keyboard: decoded keys, after reading whatever input is there.
  int Poll() override;
  bool KeyWaiting() override;

  // MouseDevice: xterm mouse reports; a left press is a click.
  bool Present() override { return mousePresent_; }
  void Reset() override;
  void ShowPointer(bool) override {}
  void MovePointer(int, int) override {}
  MousePress Presses(int button) override;

  // WakeSource: the terminal's input descriptor, and the lone-Esc wait.
  int Fd() override { return hungUp_ ? -1 : fd_; }
  void OnReadable() override;
  double NextDeadline() override { return decoder_.Deadline(); }
  void OnDeadline() override;

  // Wakes a wait when the terminal was resized, so the screen is redrawn.
  WakeSource& ResizeSource();

  // The descriptor keys are read from.
  int InputFd() const { return fd_; }

  // Gives the terminal back for a while (a shell runs on the normal screen)
  // and takes it again; the next Show redraws everything.
  void Suspend() override;
  void Resume() override;

  struct Impl;

 private:
  Terminal();
  // OpenOn's work once the terminal is known to be usable: its modes,
  // ncurses, the capabilities, the restore, the graphics. Returns why it
  // failed, "" when it did not.
  std::string TakeOver(int fd, bool signalHandlers, const TerminalSettings& settings);
  void ReadInput();
  void TakeEvents();
  // Asks the terminal about its graphics unless `choice` is "sixel" or
  // "braille"; keys typed meanwhile are kept.
  void ProbeGraphics(const std::string& choice);

  std::unique_ptr<Impl> impl_;
  int fd_ = -1;
  bool hungUp_ = false;
  bool hasColor_ = false;
  bool mousePresent_ = false;
  KeyDecoder decoder_;
  std::deque<int> keys_;
  MousePress press_;
};

}  // namespace klvd
