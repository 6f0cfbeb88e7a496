#include "platform/key_codes.h"

#include <cctype>
#include <cstring>

namespace klvd {

int AltLetterScan(char letter) {
  // Scan codes of the letter keys, row by row of the PC keyboard.
  static const char* kRows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
  static const int kFirst[] = {16, 30, 44};
  char up = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  for (int r = 0; r < 3; ++r) {
    const char* at = std::strchr(kRows[r], up);
    if (up != '\0' && at != nullptr) return kFirst[r] + static_cast<int>(at - kRows[r]);
  }
  return 0;
}

}  // namespace klvd
