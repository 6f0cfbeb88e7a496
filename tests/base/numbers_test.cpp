/*
 * Pins down how numbers turn into text and back, and how reals are rounded and fitted to print
 * masks. The larger tests walk a table of inputs and expected results and put the input in the
 * failure message, so a broken row names itself. The tests share no state, so a new rule needs
 * only a new row. NumberText and RealText put a blank where a minus sign would go, and ReadNumber
 * skips leading blanks, so such text can be read back.
 */
#include "base/numbers.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

namespace klvd {
namespace {

TEST(NumberText, LeadingBlankUnlessNegative) {
  EXPECT_EQ(NumberText(52), " 52");
  EXPECT_EQ(NumberText(0), " 0");
  EXPECT_EQ(NumberText(-3), "-3");
  // The smallest long long has no positive counterpart, so code that negates first and then prints
  // the digits would overflow here.
  EXPECT_EQ(NumberText(std::numeric_limits<long long>::min()), "-9223372036854775808");
}

// A small value stays in fixed notation while seven decimal places can hold its digits: 1e-7
// prints as .0000001, but 1.5e-7 needs eight places and goes to E notation. The float quotient
// 223685/3 is held as 74561.6640625 and so ends in .66, where a double quotient would round to
// .67.
TEST(RealText, SevenSignificantDigitsFixedOrENotation) {
  struct Case { double value; const char* text; };
  const Case cases[] = {
      {0.5, " .5"},
      {0.0005, " .0005"},
      {0.0045, " .0045"},
      {20, " 20"},
      {4096, " 4096"},
      {0, " 0"},
      {-0.0, " 0"},
      {1e-8, " 1E-08"},
      {12345678, " 1.234568E+07"},
      {1234567, " 1234567"},
      {9999999.6, " 1E+07"},     // rounding carries into an eighth digit
      {-0.5, "-.5"},
      {-4096, "-4096"},
      {-1.5e-9, "-1.5E-09"},
      {-12345678, "-1.234568E+07"},
      {3.14159265, " 3.141593"},
      {0.1, " .1"},
      {1e-7, " .0000001"},       // exponent -7 still fixed
      {1.5e-7, " 1.5E-07"},      // 8 digits after the point would be needed
      {123.456, " 123.456"},
      {1e15, " 1E+15"},
      {2.5e100, " 2.5E+100"},
      {static_cast<double>(0.1f), " .1"},  // single-precision values print as typed
      {static_cast<double>(223685.0f / 3.0f), " 74561.66"},
  };
  for (const Case& c : cases) EXPECT_EQ(RealText(c.value), c.text) << c.value;
}

TEST(RealText, NonFiniteValuesDoNotCrash) {
  EXPECT_EQ(RealText(std::numeric_limits<double>::infinity()), " INF");
  EXPECT_EQ(RealText(-std::numeric_limits<double>::infinity()), "-INF");
  EXPECT_EQ(RealText(std::nan("")), " NAN");
}

TEST(ReadNumber, LenientReading) {
  struct Case { const char* text; double value; };
  const Case cases[] = {
      {"42", 42},
      {"   42", 42},
      {"-7", -7},
      {"+7", 7},
      {"3.25xyz", 3.25},
      {".5", 0.5},
      {"5.", 5},
      {"1E3", 1000},
      {"1e-2", 0.01},
      {"2D2", 200},
      {"1E", 1},        // exponent without digits ends the number before it
      {"1E+", 1},
      {"12 34", 12},    // stops at the blank
      {"", 0},
      {"abc", 0},
      {"-", 0},
      {".", 0},
      {"  -.", 0},
      {"1.2.3", 1.2},
      {"0x10", 0},
      {"\t8", 8},
      {"19200\r", 19200},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(ReadNumber(c.text), c.value) << '"' << c.text << '"';
}

TEST(ReadNumber, OutOfRangeClampsToTheLargestDouble) {
  EXPECT_EQ(ReadNumber("1E999"), DBL_MAX);
  EXPECT_EQ(ReadNumber("-1E999"), -DBL_MAX);
  EXPECT_EQ(ReadNumber(std::string(5000, '9')), DBL_MAX);
}

TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
  struct Case { double value; long long rounded; };
  const Case cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {-0.5, 0}, {-1.5, -2},
                        {-2.5, -2}, {2.4, 2}, {2.6, 3}, {-2.6, -3}, {7, 7}};
  for (const Case& c : cases) EXPECT_EQ(RoundHalfEven(c.value), c.rounded) << c.value;
  // Values beyond long long stop at its limits and NaN gives 0; a bare cast of any of these would
  // be undefined behaviour.
  EXPECT_EQ(RoundHalfEven(1e300), std::numeric_limits<long long>::max());
  EXPECT_EQ(RoundHalfEven(-1e300), std::numeric_limits<long long>::min());
  EXPECT_EQ(RoundHalfEven(std::nan("")), 0);
}

// A value too wide for its mask is printed whole behind a percent sign, not cut. Rounding comes
// before that check: 9999.999 becomes 10000.00, five digits for four places. Halves go away from
// zero here, unlike in RoundHalfEven: 0.125 is exact in binary and prints as 0.13. A negative
// value that rounds to zero loses its sign.
TEST(FormatUsing, NumericMasks) {
  struct Case { const char* mask; double value; const char* text; };
  const Case cases[] = {
      {"##.", 1, " 1."},
      {"##.", 12, "12."},
      {"##.", 100, "%100."},
      {"#####.##", 1234.5, " 1234.50"},
      {"#####.##", 0.125, "    0.13"},
      {"#####.##", 12345.678, "12345.68"},
      {"#####.##", 123456, "%123456.00"},
      {"####.##", -12.345, " -12.35"},
      {"####.##", 99.5, "  99.50"},
      {"####.##", -0.001, "   0.00"},
      {"####", 7, "   7"},
      {"#.##", 0.5, "0.50"},
      {".##", 0.5, ".50"},           // no room for the leading zero
      {"####.##", 9999.999, "%10000.00"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatUsing(c.mask, c.value), c.text) << c.mask << " " << c.value;
}

}  // namespace
}  // namespace klvd
