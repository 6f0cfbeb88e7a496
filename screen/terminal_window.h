// The terminal window: rows 2 to 24 of the main screen, where the drive's
// output scrolls, and the program's progress dots and notices with it.
//
// Only TerminalWrite moves the terminal cursor. The window writes nothing
// but cells of program.screen, always in the current NormalAttr.
#pragma once

#include <string>
#include <string_view>

namespace klvd {

struct Ui;

struct TerminalWindow {
  int Top = 2;
  int Left = 1;
  int Bottom = 24;
  int Right = 80;
  // The terminal cursor, in screen coordinates.
  int Row = 24;
  int Column = 1;
  // A character went into the last column; the move to the next line is due
  // before the next printable character, so a full line followed by CR LF
  // leaves no empty line.
  bool WrapPending = false;
  // Colours of the blank line scrolled in at the bottom.
  int FillFg = 7;
  int FillBg = 0;
};

// Bounds, cursor at (24, 1), no wrap pending, fill colours from the current
// NormalFg/NormalBg. The window's contents are left as they are.
void TerminalReset(Ui& ui);

// Shows text in the window: printable characters (32 and above) at the
// cursor with wrapping and scrolling; CR, LF, backspace, form feed (clears
// the window, cursor to its top left), bell (Beep), ack and nak (shown as
// "<ack>" and "<nak>"); every other control character is ignored. Leaves the
// screen cursor on the terminal cursor.
void TerminalWrite(Ui& ui, std::string_view text);

// The notice form: LF CR "** text **", then LF CR "** second **" when
// `second` is not empty, then LF CR. `second` is consumed (left empty).
void TerminalAnnounce(Ui& ui, std::string_view text, std::string& second);
// The same with no second line.
void TerminalAnnounce(Ui& ui, std::string_view text);

}  // namespace klvd
