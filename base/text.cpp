/*
 * Builds cleaned or capitalised copies of byte strings, leaving the input alone. OutsideText walks
 * by whole UTF-8 sequences, asking Utf8Length at each non-ASCII byte, while WithoutControlBytes
 * judges every byte by itself. Empty input gives an empty result.
 */
#include "base/text.h"

#include <cctype>

namespace klvd {

std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

namespace {

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 sequence at `pos`, or 0 when the byte
// there starts none (a lone continuation byte, a truncated or overlong form).
std::size_t Utf8Length(std::string_view text, std::size_t pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  std::size_t length = 0;
  if (lead >= 0xC2 && lead <= 0xDF) length = 2;
  else if (lead >= 0xE0 && lead <= 0xEF) length = 3;
  else if (lead >= 0xF0 && lead <= 0xF4) length = 4;
  // Checking the length first keeps the later reads of following bytes, here and in OutsideText,
  // inside the text.
  if (length == 0 || pos + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i)
    if (!IsContinuation(static_cast<unsigned char>(text[pos + i]))) return 0;
  const auto second = static_cast<unsigned char>(text[pos + 1]);
  // The lead narrows the second byte's range: E0 80 80 would be an overlong zero, and F4 90 would
  // start a value past U+10FFFF.
  if (lead == 0xE0 && second < 0xA0) return 0;
  if (lead == 0xF0 && second < 0x90) return 0;
  if (lead == 0xF4 && second > 0x8F) return 0;
  return length;
}

}  // namespace

std::string OutsideText(std::string_view text) {
  std::string kept;
  kept.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const auto b = static_cast<unsigned char>(text[pos]);
    if (b < 0x80) {
      if (b >= 0x20 && b != 0x7F) kept += text[pos];
      ++pos;
      continue;
    }
    const std::size_t length = Utf8Length(text, pos);
    // Only one byte is consumed here, so in E2 1B the E2 is kept and the escape is still examined
    // and dropped.
    if (length == 0) {
      if (b >= 0xA0) kept += text[pos];
      ++pos;
      continue;
    }
    const bool c1 = b == 0xC2 && static_cast<unsigned char>(text[pos + 1]) < 0xA0;
    if (!c1) kept.append(text.substr(pos, length));
    pos += length;
  }
  return kept;
}

std::string WithoutControlBytes(std::string_view text) {
  std::string kept;
  kept.reserve(text.size());
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b != 0x7F && (b < 0x80 || b >= 0xA0)) kept += c;
  }
  return kept;
}

}  // namespace klvd
