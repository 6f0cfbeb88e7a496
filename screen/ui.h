// Ui: what the screen layer works on. The program's state is built up of
// one record a layer (Ui, Editing, Comms, then the scope's and the set-up
// tools' records, then Program), each holding the one below, so a function
// is handed the record of its own layer and sees nothing above it.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/branding.h"
#include "platform/keyboard.h"
#include "platform/platform.h"
#include "screen/colors.h"
#include "screen/mouse.h"
#include "screen/terminal_window.h"
#include "screen/text_screen.h"
#include "screen/video.h"

namespace klvd {

struct Ui {
  explicit Ui(const Platform& platformServices) : platform(platformServices) {}
  Ui(const Ui&) = delete;
  Ui& operator=(const Ui&) = delete;

  Platform platform;
  TextScreen screen;
  ColorSet colors;
  KeyBuffer keyBuffer;
  MouseState mouseState;
  VideoState video;
  Branding branding;
  // The DOS-style command line: left-trimmed and upper-cased, trailing
  // blanks kept. Its switches choose the video mode and the port set-up.
  std::string commandLine;
  // The folder the program started in: its configuration and help files.
  std::string HomeDir;

  // The terminal window, where the drive's output and the program's notices
  // go.
  TerminalWindow terminal;
  // When set, receives every text TerminalWrite shows, as it was given (the
  // batch run without a terminal prints the window's output from it).
  std::function<void(std::string_view)> TerminalEcho;
};

}  // namespace klvd
