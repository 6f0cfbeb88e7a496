#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace klvd {
namespace {

TEST(Cp437Test, KnownGlyphs) {
  struct Case {
    int code;
    char32_t glyph;
  };
  const Case cases[] = {
      {0, U' '},        {1, U'\u263A'},   {3, U'\u2665'},   {31, U'\u25BC'},  {32, U' '},
      {65, U'A'},       {127, U'\u2302'}, {128, U'\u00C7'}, {176, U'\u2591'}, {179, U'\u2502'},
      {186, U'\u2551'}, {196, U'\u2500'}, {201, U'\u2554'}, {205, U'\u2550'}, {219, U'\u2588'},
      {224, U'\u03B1'}, {227, U'\u03C0'}, {248, U'\u00B0'}, {254, U'\u25A0'}, {255, U'\u00A0'},
  };
  for (const Case& c : cases) EXPECT_EQ(Cp437ToUnicode(static_cast<std::uint8_t>(c.code)), c.glyph) << c.code;
}

TEST(Cp437Test, EveryCodeFrom1HasItsOwnGlyph) {
  std::set<char32_t> seen;
  // Starts at 1 because code 0 shows the same space as code 32 and would fail the uniqueness
  // check.
  for (int code = 1; code < 256; ++code) {
    char32_t glyph = Cp437ToUnicode(static_cast<std::uint8_t>(code));
    EXPECT_GE(glyph, U' ') << code << " would be a control character on the terminal";
    EXPECT_TRUE(seen.insert(glyph).second) << code << " shares its glyph";
  }
}

TEST(Cp437Test, UpperHalfMapsBackFromUnicode) {
  for (int code = 128; code < 256; ++code) {
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<std::uint8_t>(code))), code) << code;
  }
  EXPECT_EQ(UnicodeToCp437(U'a'), 'a');
  EXPECT_EQ(UnicodeToCp437(U'\u20AC'), 0) << "euro sign";
  EXPECT_EQ(UnicodeToCp437(U'\u263A'), 0) << "typed smiley is not ^A";
  EXPECT_EQ(UnicodeToCp437(U'\U0001F600'), 0);
}

TEST(Cp437Test, AsciiFallbackIsPrintableAndReadable) {
  for (int code = 0; code < 256; ++code) {
    char c = Cp437ToAscii(static_cast<std::uint8_t>(code));
    EXPECT_TRUE(c >= 32 && c < 127) << code;
    // Codes 32 to 126 are plain ASCII and must come through unchanged; 127 is outside because its
    // glyph is a house.
    if (code >= 32 && code < 127) {
      EXPECT_EQ(c, code);
    }
  }
  struct Case {
    int code;
    char ascii;
  };
  const Case cases[] = {{179, '|'}, {186, '|'}, {196, '-'}, {205, '-'}, {218, '+'}, {201, '+'},
                        {188, '+'}, {176, '#'}, {219, '#'}, {130, 'e'}, {142, 'A'}, {0, ' '}};
  for (const Case& c : cases) EXPECT_EQ(Cp437ToAscii(static_cast<std::uint8_t>(c.code)), c.ascii) << c.code;
}

}  // namespace
}  // namespace klvd
