// The codes keys arrive as: the control characters the program acts on,
// and the PC scan codes of the extended keys (ReadKey returns them
// negated).
#pragma once

namespace klvd {

inline constexpr char kBell = 7, kBackspace = 8, kTab = 9, kEnter = 13, kEsc = 27;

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

}  // namespace klvd
