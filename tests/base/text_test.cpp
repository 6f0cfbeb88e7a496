/*
 * Checks two filters that strip control bytes from text: one recognises UTF-8 sequences, the other
 * treats each byte alone.
 */
#include "base/text.h"

#include <gtest/gtest.h>

#include <string>

namespace klvd {
namespace {

struct OutsideTextCase {
  const char* what;
  std::string in;
  std::string out;
};

TEST(OutsideTextTest, DropsEveryControlAndKeepsEveryCharacter) {
  // Literals are split before B or 2 because a hex escape would swallow those digits. Bytes C2 9B
  // form one C1 control and vanish whole, but in the cut-off E2 82 only 82 goes.
  const OutsideTextCase cases[] = {
      {"plain", "FTDI FT232R USB UART", "FTDI FT232R USB UART"},
      {"C0 and ESC", "A\x1b[2JB\r\n\tC\x07", "A[2JBC"},
      {"DEL", "A\x7f" "B", "AB"},
      {"8-bit CSI", "A\x9b" "2JB", "A2JB"},
      {"every C1 byte", std::string("\x80\x85\x9f", 3), ""},
      {"C1 as UTF-8", "A\xc2\x9b" "2J\xc2\x85" "B", "A2JB"},
      {"UTF-8 kept", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x94\x8c", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x94\x8c"},
      {"no-break space kept", "\xc2\xa0", "\xc2\xa0"},
      {"Latin-1 byte kept", "\xe9t\xe9", "\xe9t\xe9"},
      {"truncated UTF-8 lead, C1 tail", "\xe2\x82", "\xe2"},
      {"NUL inside", std::string("A\0B", 3), "AB"},
  };
  for (const auto& c : cases) EXPECT_EQ(OutsideText(c.in), c.out) << c.what;
}

TEST(WithoutControlBytesTest, DropsControlBytesOfEightBitText) {
  // Octal escapes stop after three digits, so no splitting is needed. Here C2 85 loses only 85,
  // since C2 counts as a letter.
  const OutsideTextCase cases[] = {
      {"DEL and C1 bytes", "a\177b\200\233c\237", "abc"},
      {"CP437 letters and lines kept", "\240\263\304\377", "\240\263\304\377"},
      {"no UTF-8 reading", "\302\205d", "\302d"},
      {"C0", "a\x1b[2J\r\n", "a[2J"},
  };
  for (const auto& c : cases) EXPECT_EQ(WithoutControlBytes(c.in), c.out) << c.what;
}

}  // namespace
}  // namespace klvd
