// Program: all of the program's state, made once in `main` (or in a test)
// and handed by reference to every operation. There are no other mutable
// globals.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "drivelink/command_history.h"
#include "drivelink/comm_settings.h"
#include "drivelink/serial.h"
#include "screen/terminal_window.h"
#include "editor/editor_buffer.h"
#include "platform/frame_buffer.h"
#include "platform/platform.h"
#include "screen/colors.h"
#include "screen/mouse.h"
#include "screen/text_screen.h"
#include "screen/video.h"
#include "base/branding.h"
#include "shell/configuration.h"

namespace klvd {

struct Program {
  explicit Program(const Platform& platformServices) : platform(platformServices) {}
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  Platform platform;

  // Screen and dialogs
  TextScreen screen;
  ColorSet colors;
  KeyBuffer keyBuffer;
  MouseState mouseState;
  VideoState video;

  // Shell
  Branding branding;
  // The DOS-style command line: left-trimmed and upper-cased, trailing
  // blanks kept.
  std::string commandLine;
  bool batchMode = false;
  std::string batchFileName;
  std::string HomeDir;
  ConfigState config;
  // --port and --baud: the port and rate codes that replace the configured
  // ones at start ("" keeps the configured one).
  std::string PortCodeOverride;
  std::string BaudCodeOverride;
  int PrinterLineWidth = 141;
  int StackReserve = 6000;
  // The main loop's action: 0 nothing, 1-9 open a menu, 10-63 and 300 a
  // command, 99 leave the program.
  int PendingAction = 0;
  // Set when the user has confirmed leaving; the main loop then ends.
  bool ExitRequested = false;

  // Drive link
  CommSettings comm;
  CommandHistory history;
  TerminalWindow terminal;
  // When set, receives every text TerminalWrite shows, as it was given (the
  // batch run without a terminal prints the window's output from it).
  std::function<void(std::string_view)> TerminalEcho;
  DriveLink drive;
  bool CaptureActive = false;
  bool CaptureWrapped = false;

  // Editor
  EditorBuffer editor;

  // Scope: the plot title, kept from one use to the next; the font of the
  // plot's texts, loaded on first use.
  std::string PlotTitle;
  GraphicsFont plotFont;

  // Set-up tools: values kept for the whole run (empty until first used).
  std::string JogSpeed;
  std::string Bandwidth;
  std::string ZeroingCurrent;
};

}  // namespace klvd
