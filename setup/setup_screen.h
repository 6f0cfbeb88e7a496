// What the full-screen set-up tools share: the shaded backdrop and its
// save/restore, the explanation line, the marker painting, the key-waiting
// test of their poll loops, and one command-and-answer exchange.
#pragma once

#include <string>

#include "screen/text_screen.h"

namespace klvd {

struct Comms;

// Code page 437 characters of the set-up screens' frames.
namespace glyph {
inline constexpr char kShade = static_cast<char>(176);
inline constexpr char kBar = static_cast<char>(179);
inline constexpr char kLine = static_cast<char>(196);
inline constexpr char kCross = static_cast<char>(197);
inline constexpr char kDoubleTeeRight = static_cast<char>(199);  // ╟
inline constexpr char kDoubleTeeLeft = static_cast<char>(182);   // ╢
inline constexpr char kDoubleTeeDown = static_cast<char>(209);   // ╤
inline constexpr char kDoubleTeeUp = static_cast<char>(207);     // ╧
inline constexpr char kArrowUpDown = static_cast<char>(18);
inline constexpr char kArrowRight = static_cast<char>(26);
inline constexpr char kArrowLeft = static_cast<char>(27);
}  // namespace glyph

// The screen and cursor as they were before a set-up screen took over.
struct SavedScreen {
  SaveBuffer cells;
  int cursorRow = 1;
  int cursorCol = 1;
};

SavedScreen SaveWholeScreen(Comms& tools);

// Puts the saved screen back, hides the mouse pointer and shows the cursor
// at its saved place: every way out of a set-up screen ends here.
void RestoreWholeScreen(Comms& tools, const SavedScreen& saved);

// Rows 1-24 in the light shade, in NormalAttr.
void ShadeBackdrop(Comms& tools);

// Row 25 blanked, then `text` from column `col`, in ReverseAttr.
void WriteExplanation(Comms& tools, const std::string& text, int col);

// A window's divider: a double-to-single tee at `left`, single lines, and
// the opposite tee at `right`.
void DrawTeeLine(Comms& tools, int row, int left, int right);

// Paints columns left..right of `row` as the active choice (NormalAttr,
// on) or as an inactive one (ReverseAttr).
void Mark(Comms& tools, int row, int left, int right, bool on);

// True when a key is waiting, in the program's key buffer or typed.
bool KeyIsWaiting(Comms& tools);

// Sends `command` and a carriage return, reads `echoLength` characters
// (each within `seconds`) and then up to the prompt, each read reporting its
// own failure; the prompt is looked for even after a short echo. True when
// the prompt came.
bool CommandExchange(Comms& tools, const std::string& command, int echoLength, double seconds);

// For a terminate signal's exit step: the signal is taken at a wait of the
// program, which may come between two characters of a command, so the drive
// is sent an Esc (it drops the part of a line it holds and prompts again)
// and its prompt is read before the steps' own commands go out.
void DropPartialCommand(Comms& tools);

}  // namespace klvd
