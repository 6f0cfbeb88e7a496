// The terminal window: rows 2 to 24 of the main screen, where the drive's
// output scrolls.
#pragma once

namespace klvd {

struct TerminalWindow {
  int Top = 2;
  int Left = 1;
  int Bottom = 24;
  int Right = 80;
  int Attr = 7;
  int CursorRow = 2;
  int CursorCol = 1;
};

}  // namespace klvd
