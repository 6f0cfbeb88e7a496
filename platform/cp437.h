// Code page 437, the PC's character set, and the terminal's characters.
//
// The cell model holds CP437 codes; the terminal shows Unicode (or plain
// ASCII where the locale is not UTF-8), and typed non-ASCII characters come
// back as the CP437 code of the same glyph.
#pragma once

#include <cstdint>
#include <string>

namespace klvd {

// The glyph of a CP437 code: the classic symbols for 1-31 (smileys, card
// suits, arrows), U+2302 for 127, a blank for 0.
char32_t Cp437ToUnicode(std::uint8_t code);

// The CP437 code of a typed character, 0 when CP437 has no such glyph.
// ASCII maps to itself; the symbols shown for 1-31 and 127 do not map back,
// because those codes are control characters when typed.
std::uint8_t UnicodeToCp437(char32_t ch);

// A printable ASCII stand-in for a CP437 code, for terminals that cannot
// show Unicode: box lines as + - |, shades and blocks as #, accented letters
// as their base letter.
char Cp437ToAscii(std::uint8_t code);

// Appends the UTF-8 bytes of `cp`.
void AppendUtf8(std::string& out, char32_t cp);

}  // namespace klvd
