/*
 * Converts between numbers and their text without keeping any state between calls. RealText and
 * FormatUsing let snprintf produce the digits and then rearrange them, one picking the notation
 * from the digits themselves, the other fitting them to a mask. ReadNumber copies only the
 * characters it accepts into a string for strtod, so what follows the number never reaches the
 * parser.
 */
#include "base/numbers.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace klvd {

std::string NumberText(long long value) {
  std::string digits = std::to_string(value);
  return value < 0 ? digits : " " + digits;
}

std::string RealText(double value) {
  std::string sign = std::signbit(value) && value != 0 ? "-" : " ";
  if (std::isnan(value)) return " NAN";
  if (std::isinf(value)) return sign + "INF";
  if (value == 0) return " 0";

  // Seven significant digits d.dddddd and the decimal exponent of the first.
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.6e", std::fabs(value));
  std::string digits;
  digits += buffer[0];
  digits.append(buffer + 2, 6);
  int firstExponent = std::atoi(buffer + 9);

  // value = digits (as an integer of n digits) x 10^e
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  int n = static_cast<int>(digits.size());
  // Zeros trimmed from the digits move into e: 20 gives "2" with n 1 and e 1, 12.5 gives "125"
  // with n 3 and e -1.
  int e = firstExponent - n + 1;

  std::string text;
  // The test is on e, not on the first digit's exponent, so .00123456 (digits 123456, e -8) prints
  // as 1.23456E-03 while .001 (e -3) stays fixed.
  if (e >= -7 && e <= 7 && n + e <= 7) {
    if (e >= 0) {
      text = digits + std::string(static_cast<std::size_t>(e), '0');
    } else if (n + e > 0) {
      text = digits.substr(0, static_cast<std::size_t>(n + e)) + "." +
             digits.substr(static_cast<std::size_t>(n + e));
    } else {
      text = "." + std::string(static_cast<std::size_t>(-(n + e)), '0') + digits;
    }
  } else {
    text = digits.substr(0, 1);
    if (n > 1) text += "." + digits.substr(1);
    char exponent[16];
    std::snprintf(exponent, sizeof exponent, "E%c%02d", firstExponent < 0 ? '-' : '+',
                  std::abs(firstExponent));
    text += exponent;
  }
  return sign + text;
}

double ReadNumber(std::string_view text) {
  std::size_t i = 0;
  auto at = [&](std::size_t k) { return k < text.size() ? text[k] : '\0'; };
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  while (at(i) == ' ' || at(i) == '\t') ++i;

  std::string number;
  if (at(i) == '+' || at(i) == '-') number += text[i++];
  bool anyDigit = false;
  while (isDigit(at(i))) {
    number += text[i++];
    anyDigit = true;
  }
  if (at(i) == '.') {
    number += text[i++];
    while (isDigit(at(i))) {
      number += text[i++];
      anyDigit = true;
    }
  }
  if (!anyDigit) return 0;
  char e = at(i);
  if (e == 'E' || e == 'e' || e == 'D' || e == 'd') {
    // The exponent is gathered apart and joined only if a digit follows, so "5E+" reads as 5. A D
    // is written as e because strtod does not take D.
    std::size_t k = i + 1;
    std::string exponent = "e";
    if (at(k) == '+' || at(k) == '-') exponent += text[k++];
    if (isDigit(at(k))) {
      while (isDigit(at(k))) exponent += text[k++];
      number += exponent;
    }
  }
  double value = std::strtod(number.c_str(), nullptr);
  if (std::isinf(value)) return value < 0 ? -DBL_MAX : DBL_MAX;
  return value;
}

long long RoundHalfEven(double value) {
  if (std::isnan(value)) return 0;
  // Lies below 2^63 (about 9.223e18), so the cast below cannot overflow.
  constexpr double kLimit = 9.2e18;
  if (value >= kLimit) return std::numeric_limits<long long>::max();
  if (value <= -kLimit) return std::numeric_limits<long long>::min();
  return static_cast<long long>(std::nearbyint(value));  // default mode: to even
}

std::string FormatUsing(std::string_view mask, double value) {
  int intPlaces = 0;
  int decimals = 0;
  bool point = false;
  for (char c : mask) {
    if (c == '.') {
      point = true;
    } else if (c == '#') {
      (point ? decimals : intPlaces) += 1;
    }
  }
  double scale = std::pow(10.0, decimals);
  // Rounding before printing is what sends halves away from zero: 2.5 in "##." becomes 3, where
  // %.0f alone would give 2.
  double rounded = std::round(std::fabs(value) * scale) / scale;
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, rounded);
  std::string text = buffer;
  // A value that rounds to zero loses its sign: -.001 in "#.##" prints 0.00.
  bool negative = value < 0 && rounded != 0;
  if (negative) text = "-" + text;
  if (point && decimals == 0) text += ".";

  std::size_t width = static_cast<std::size_t>(intPlaces + (point ? 1 : 0) + decimals);
  if (text.size() > width) {
    // A lone "0" before the point is dropped before the field overflows.
    std::string::size_type zero = text.find("0.");
    // -.5 in "#.##" is one too wide as -0.50 and becomes -.50; 123 in "##." has no zero to drop
    // and becomes %123.
    if (zero == (negative ? 1u : 0u) && text.size() - 1 <= width && rounded < 1) {
      text.erase(zero, 1);
    } else {
      return "%" + text;
    }
  }
  return std::string(width - text.size(), ' ') + text;
}

}  // namespace klvd
