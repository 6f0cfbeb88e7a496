// The main screen's commands: the menus of its bar with each entry's text,
// code, guards (in the order they are checked) and the operation it runs.
// Adding a command is one table entry.
#pragma once

#include <string>
#include <vector>

#include "editor/editor_buffer.h"

namespace klvd {

struct Program;

// The menus of the main screen's bar, numbered as on the bar; None where
// no menu is to be opened.
enum class BarMenu { None = 0, Variables, Capture, Scope, Setup, Options, Help };

enum class GuardKind {
  TypeUnlessEmpty,   // the editor holds another document type and is not empty
  TypeAlways,        // the editor holds another document type
  Capture,           // communications capture is active
  CaptureNotActive,  // communications capture is not active
  Offline,           // no drive connected
};

struct Guard {
  GuardKind kind;
  DocumentKind type = DocumentKind::Unknown;  // for the two type guards
};

// The codes keys reach without a menu: F1's drive help (the help menu's
// first entry) and Alt-X's leaving, which no menu entry has.
inline constexpr int kDriveHelpCode = 60;
inline constexpr int kAltXCode = 99;

using CommandOperation = void (*)(Program&);

// A command: its code (the menu entry's, or Alt-X's 99), its guards, its
// operation (none for a separator) and the menu opened again after it
// (a separator's own menu, on its first entry).
struct Command {
  int code;
  std::vector<Guard> guards;
  CommandOperation run;
  BarMenu then = BarMenu::None;
};

// An entry of a bar menu; an entry without text is a separator across the
// menu.
struct MainMenuEntry {
  std::string text;
  Command command;
};

struct MainMenuColumn {
  std::string title;
  std::vector<MainMenuEntry> entries;
};

// The bar's menus, in bar order (Variables first), with the help menu's
// first entry built from the drive's short name.
std::vector<MainMenuColumn> MainMenuTable(const std::string& driveShort);

// The command with that code, or null.
const Command* FindCommand(int code);

// Checks the guards in order. The first that refuses shows its message and
// gives the menu to open (Variables, Capture or Options); None when all let
// the command run.
BarMenu CheckGuards(Program& program, const std::vector<Guard>& guards);

// A single carriage return to the drive, which answers with a fresh prompt
// (offline: a new line and the offline prompt).
void RePrompt(Program& program);

// The notice after a change that takes effect at the next start only when
// saved.
void RestartNotice(Program& program);

}  // namespace klvd
