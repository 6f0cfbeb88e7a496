// Keyboard polls in the two forms the program uses, the tone and the beep,
// and the program's one way to wait.
#pragma once

#include <string>

namespace klvd {

struct Ui;

// PC scan codes of the extended keys (ReadKey returns them negated).
namespace scan {
inline constexpr int F1 = 59, F2 = 60, F3 = 61, F4 = 62, F5 = 63, F6 = 64,
                     F7 = 65, F8 = 66, F9 = 67, F10 = 68;
inline constexpr int Home = 71, Up = 72, PgUp = 73, Left = 75, Right = 77,
                     End = 79, Down = 80, PgDn = 81, Ins = 82, Del = 83;
inline constexpr int CtrlLeft = 115, CtrlRight = 116, CtrlPgDn = 118,
                     CtrlPgUp = 132, CtrlHome = 119, CtrlEnd = 117;
inline constexpr int AltF10 = 113;
inline constexpr int ShiftTab = 15;
// Alt+letter: the letter key's scan code.
inline constexpr int AltQ = 16, AltW = 17, AltE = 18, AltR = 19, AltT = 20,
                     AltY = 21, AltU = 22, AltI = 23, AltO = 24, AltP = 25,
                     AltA = 30, AltS = 31, AltD = 32, AltF = 33, AltG = 34,
                     AltH = 35, AltJ = 36, AltK = 37, AltL = 38, AltZ = 44,
                     AltX = 45, AltC = 46, AltV = 47, AltB = 48, AltN = 49,
                     AltM = 50;
}  // namespace scan

// Scan code of Alt+`letter` (either case), 0 for anything else.
int AltLetterScan(char letter);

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
