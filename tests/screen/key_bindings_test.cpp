/*
 * Checks that KeyCode turns key strings into numbers, negative for extended keys, and that
 * FindBoundKey looks such a number up in a table.
 */
#include "screen/key_bindings.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "screen/keys.h"

namespace klvd {
namespace {

TEST(KeyBindingsTest, StringKeysBecomeReadKeyCodes) {
  struct Case {
    std::string key;
    int code;
  };
  const Case cases[] = {
      {"a", 'a'},
      {"\r", 13},
      {"\x1b", 27},
      {std::string(1, static_cast<char>(196)), 196},  // CP437 above 127 stays positive
      {ExtendedKey(scan::Up), -scan::Up},
      {ExtendedKey(scan::AltX), -scan::AltX},
      {ExtendedKey(scan::CtrlPgUp), -scan::CtrlPgUp},  // scan codes above 127
      {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(KeyCode(c.key), c.code) << c.code;
}

TEST(KeyBindingsTest, TheFirstBindingOfAKeyIsFoundAndAnUnboundKeyHasNone) {
  constexpr std::array table{BoundKey<int>{13, 1}, BoundKey<int>{-scan::Up, 2},
                             BoundKey<int>{13, 3}};
  ASSERT_NE(FindBoundKey(table, -scan::Up), nullptr);
  EXPECT_EQ(FindBoundKey(table, -scan::Up)->action, 2);
  // Key 13 is bound twice and the earlier action wins, so the order of a table matters.
  EXPECT_EQ(FindBoundKey(table, 13)->action, 1);
  EXPECT_EQ(FindBoundKey(table, scan::Up), nullptr);  // 'H' is not Up
}

}  // namespace
}  // namespace klvd
