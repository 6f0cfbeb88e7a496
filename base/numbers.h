// Numbers as the program shows and reads them.
#pragma once

#include <string>
#include <string_view>

namespace klvd {

// Signed decimal text: a leading blank when not negative (" 52"), a minus
// sign otherwise ("-3").
std::string NumberText(long long value);

// The real-number text form: rounded to 7 significant digits; fixed notation
// without a zero before the point and without a point for whole numbers
// (" .5", " 20") when the exponent e of the digit string lies in -7..7 and
// digits + e <= 7, else E notation (" 1E-08", " 1.234568E+07"). A blank
// precedes zero and positive values, a minus sign negative ones. Infinities
// and NaN, which no drive value yields, read " INF", "-INF" and " NAN".
std::string RealText(double value);

// The lenient reader: leading blanks skipped, optional sign, digits, decimal
// point and exponent (E or D), stopping at the first character that cannot
// continue the number. No number reads as 0. Values beyond the range of a
// double read as the largest double of that sign.
double ReadNumber(std::string_view text);

// Real to integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
// Values beyond the range of long long, and NaN, are clamped (NaN to 0).
long long RoundHalfEven(double value);

// Formats with a numeric mask of '#' digit places, an optional '.' and
// decimal places ("##.", "#####.##"): digits right-aligned in the field,
// decimals rounded half away from zero, a leading zero when there is room,
// the sign taking a digit place. A value too wide for the mask is written
// whole with "%" in front, as formatted printing did.
std::string FormatUsing(std::string_view mask, double value);

}  // namespace klvd
