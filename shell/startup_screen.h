// The start-up screen shown before the main loop (not in batch mode): the
// about box, the status box with the configuration read at start-up, and
// the menu that decides how communications start.
#pragma once

#include <string>
#include <vector>

namespace klvd {

struct Program;

// StartupChoice values, the start-up menu's entries in order.
inline constexpr int kStartConfigured = 1;  // the port and rate last saved
inline constexpr int kStartCom1At9600 = 2;
inline constexpr int kStartCom2At9600 = 3;
inline constexpr int kStartOffline = 4;
inline constexpr int kStartIntroHelp = 5;  // handled inside; never returned
inline constexpr int kStartQuit = 6;       // QUIT or Alt-X

// Runs the whole start-up screen and returns the StartupChoice: 1 to 4, the
// screen then cleared in the normal colours, or kStartQuit, after which the
// caller ends the program at once with the screen as it is (nothing has been
// opened yet). INTRO HELP shows the intro file from the current directory
// and opens the menu again.
int ShowStartupScreen(Program& program);

// The about box's 16 lines (for ShowLines: element 0 unused, every line
// centred).
std::vector<std::string> AboutLines(const Program& program);

// The about box, left on the screen.
void DrawAboutBox(Program& program);

// The shaded background, the status box (mouse, display, configuration
// outcome) and, for a valid file, the window with its settings; for a
// missing or faulty file the hint to save one, with the error tone.
void DrawStatusScreen(Program& program);

// The start-up menu: returns the chosen StartupChoice (kStartQuit for Alt-X).
int StartupMenu(Program& program);

// The name of the intro help file.
std::string IntroFileName(const Program& program);

// Where INTRO HELP reads it: the current directory, else where the help
// files are searched for (HelpFilePath).
std::string IntroFilePath(const Program& program);

}  // namespace klvd
