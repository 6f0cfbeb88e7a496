// The menu commands: each code with its guards, in the order they are
// checked, and the operation it runs. Adding a command is one table entry.
#pragma once

#include <string>
#include <vector>

#include "editor/editor_buffer.h"

namespace klvd {

struct Program;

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

// What a command leaves to the dispatch: 0 nothing, 1 to 9 a menu to open
// again.
using CommandOperation = int (*)(Program&);

struct Command {
  int code;
  std::vector<Guard> guards;
  CommandOperation run;
};

// Every command the program has, by code.
const std::vector<Command>& CommandTable();

// The command with that code, or null.
const Command* FindCommand(int code);

// Checks the guards in order. The first that refuses shows its message and
// gives the menu to open (1, 2 or 5); 0 when all let the command run.
int CheckGuards(Program& program, const std::vector<Guard>& guards);

// A single carriage return to the drive, which answers with a fresh prompt
// (offline: a new line and the offline prompt).
void RePrompt(Program& program);

// The notice after a change that takes effect at the next start only when
// saved.
void RestartNotice(Program& program);

}  // namespace klvd
