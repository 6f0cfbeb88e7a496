// What a terminal can do, from its terminfo entry: the control strings the
// cell writer sends, how each attribute byte and each CP437 code is shown
// there, and the strings its keys send.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/key_decoder.h"

namespace klvd {

// How an attribute byte is shown; the modes a terminal lacks are left out,
// so that comparing two looks sees what the terminal really does.
struct CellLook {
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool invisible = false;
  int fg = -1;  // index into foreground/background; -1 none set
  int bg = -1;
  bool operator==(const CellLook&) const = default;
};

struct TerminalCaps {
  // Control strings, "" where the terminal has none; the parameterised
  // ones still in terminfo form.
  std::string cursorAddress;  // row, column
  std::string scrollRegion;   // top, bottom row
  std::string deleteLine;
  std::string insertLine;
  std::string cursorLeft;
  std::string columnAddress;  // column
  std::string insertChar;
  std::string deleteChar;
  std::string resetAttributes;
  std::string defaultColors;
  std::string clearScreen;
  std::string hideCursor;
  std::string normalCursor;
  std::string visibleCursor;
  std::string setCursorShape;  // DECSCUSR value
  std::string boldOn;
  std::string blinkOn;
  std::string reverseOn;
  std::string invisibleOn;
  std::string bellString;
  std::string autoMarginsOff;
  std::string autoMarginsOn;
  std::array<std::string, 16> foreground{};
  std::array<std::string, 8> background{};
  bool eraseWithBackground = false;
  // Writing the bottom right cell of a terminal with automatic margins but
  // no delayed wrap (am without xenl) scrolls the screen.
  bool lastCellScrolls = false;
  int colorMode = 0;  // 0 none, 8 (bright foreground as bold), 16
  bool utf8 = true;   // glyphs as UTF-8, else as ASCII stand-ins

  // Filled by FillLooksAndGlyphs.
  std::array<CellLook, 256> looks{};
  std::array<bool, 256> blankGlyph{};  // hidden text on a terminal without invis
  std::array<std::string, 256> glyphs{};
};

// The capabilities of the terminfo entry ncurses has current. `noColor`
// shows a colour terminal as one without colours.
TerminalCaps CurrentTerminalCaps(bool noColor, bool utf8);
// The same for terminal type `termName`, read without touching a terminal;
// an unknown type has no cursorAddress.
TerminalCaps TerminalCapsFor(const std::string& termName, bool noColor, bool utf8);
// The looks, blank glyphs and glyphs of every attribute and code, from the
// strings, colorMode and utf8 of `caps`.
void FillLooksAndGlyphs(TerminalCaps& caps);

// A terminfo string of the current entry, without ncurses' padding marks;
// "" when absent.
std::string Capability(const char* name);
// A parameterised control string with its parameters in; "" for "".
std::string CapabilityWith(const std::string& capability, int a, int b = 0);

// Runs `read` with the terminfo entry of `termName` current, on a private
// handle, so that a screen already open is not disturbed. False, without
// running it, for an unknown type.
bool WithTerminfoEntry(const std::string& termName, const std::function<void()>& read);

// Whether terminal type `term` speaks xterm's private modes (mouse
// reporting, Alt sends Esc).
bool XtermLike(const std::string& term);

// Adds the key strings of terminal type `termName` from its terminfo entry
// (kf1, khome, kcuu1, kLFT5, ...) to the decoder. Reads the entry only; no
// terminal is touched. Returns how many were added (0 for an unknown type).
int AddTerminfoKeys(KeyDecoder& decoder, const std::string& termName);

}  // namespace klvd
