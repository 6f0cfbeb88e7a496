// Keyboard polls in the two forms the program uses, the tone and the beep,
// and the program's one way to wait.
#pragma once

#include <string>

#include "platform/key_codes.h"

namespace klvd {

struct Ui;

// The two-character string of an extended key: character 0 + scan code.
std::string ExtendedKey(int scanCode);

// Keyboard poll without waiting: 0 when no key is waiting, the character
// code of an ordinary key, the negated scan code of an extended key. Keys
// pushed into the program's key buffer come first.
int ReadKey(Ui& ui);

// The string poll: "" when no key is waiting, one character for an ordinary
// key, character 0 + scan code for an extended key.
std::string InKey(Ui& ui);

// Puts a key (ReadKey's form) into the keyboard buffer.
void PushKey(Ui& ui, int key);

// Makes the terminal show the cell model now.
void RefreshScreen(Ui& ui);

// Shows the screen, then blocks until the deadline (ClockSeconds form) or
// until input may be waiting, whichever is first. Never spins.
void WaitForInput(Ui& ui, double deadline);

// Waits for the next key and returns it in the string form.
std::string WaitKey(Ui& ui);

// Seconds on the program's clock.
double ClockSeconds(Ui& ui);

// Waits `ms` milliseconds (keys typed meanwhile stay waiting).
void WaitMs(Ui& ui, int ms);

// 800 Hz for two clock ticks; on a terminal, its bell.
void ErrorTone(Ui& ui);

// The platform's short beep: the terminal bell.
void Beep(Ui& ui);

}  // namespace klvd
