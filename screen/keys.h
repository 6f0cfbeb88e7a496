// Keyboard polls in the two forms the program uses, the tone and the beep,
// and the program's one way to wait.
#pragma once

#include <string>

#include "platform/key_codes.h"

namespace klvd {

struct Program;

// The two-character string of an extended key: character 0 + scan code.
std::string ExtendedKey(int scanCode);

// Keyboard poll without waiting: 0 when no key is waiting, the character
// code of an ordinary key, the negated scan code of an extended key. Keys
// pushed into the program's key buffer come first.
int ReadKey(Program& program);

// The string poll: "" when no key is waiting, one character for an ordinary
// key, character 0 + scan code for an extended key.
std::string InKey(Program& program);

// Puts a key (ReadKey's form) into the keyboard buffer.
void PushKey(Program& program, int key);

// Makes the terminal show the cell model now.
void RefreshScreen(Program& program);

// Shows the screen, then blocks until the deadline (ClockSeconds form) or
// until input may be waiting, whichever is first. Never spins.
void WaitForInput(Program& program, double deadline);

// Waits for the next key and returns it in the string form.
std::string WaitKey(Program& program);

// Seconds on the program's clock.
double ClockSeconds(Program& program);

// Waits `ms` milliseconds (keys typed meanwhile stay waiting).
void WaitMs(Program& program, int ms);

// 800 Hz for two clock ticks; on a terminal, its bell.
void ErrorTone(Program& program);

// The platform's short beep: the terminal bell.
void Beep(Program& program);

}  // namespace klvd
