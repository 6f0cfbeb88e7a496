/*
 * Drives EditField with scripted keys and clicks, and FileNameCharAllowed with plain calls. The
 * field works in two phases: the first key decides whether the old value is kept, replaced or left
 * by an exit key, and after that the typed text is edited until Enter, Esc, Tab or a click. The
 * tests read the value, the exit code, the number of beeps and the frame displayed during the last
 * wait. File name mode passes characters through the same rules that FileNameCharAllowed is tested
 * for.
 */
#include "screen/edit_field.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <utility>

#include "kit/test_platform.h"
#include "screen/keys.h"

namespace klvd {
namespace {

// Differs from the 0x70 used for the surroundings below, so painted cells can be told from
// untouched ones.
constexpr int kAttr = 0x1E;


// A field of 8 characters at row 5, column 10, pre-filled with "OLD".
class EditFieldTest : public ::testing::Test {
 protected:
  test::TestBench bench;
  std::string value = "OLD";
  // Starts at a value that is no exit code in these tests, so a call that failed to set it would
  // show.
  int exitCode = -1;
  int clickRow = 0;
  int clickColumn = 0;
  void Run(int maxLength = 8, bool fileNameMode = false) {
    EditField(bench.program, value, exitCode, 5, 10, maxLength, clickRow, clickColumn,
              fileNameMode, kAttr);
  }
};

// The exit keys in the middle of the table leave at once with the old value. Once a character has
// been typed, Up and F1 only beep, while Esc and Tab still leave and throw the edit away. So
// "OLD", End, two Backspaces and W give "OW" on Enter, but End, b and Tab give "OLD".
TEST_F(EditFieldTest, FirstKeyDecidesWhatBecomesOfTheOldValue) {
  struct Case {
    const char* name;
    std::vector<int> keys;
    std::string value;
    int exit;
    int bells;
  };
  const int bs = 8;
  const Case cases[] = {
      {"Enter keeps", {13}, "OLD", 0, 0},
      {"a letter replaces", {'x', 'y', 13}, "XY", 0, 0},
      {"a blank replaces", {' ', 13}, " ", 0, 0},
      {"End keeps and appends", {-scan::End, 'x', 13}, "OLDX", 0, 0},
      {"Backspace starts empty", {bs, 'n', 13}, "N", 0, 0},
      {"Backspace then Enter empties", {bs, 13}, "", 0, 0},
      {"Esc", {27}, "OLD", 2, 0},
      {"Tab", {9}, "OLD", 4, 0},
      {"Up", {-scan::Up}, "OLD", 5, 0},
      {"Down", {-scan::Down}, "OLD", 8, 0},
      {"F1", {-scan::F1}, "OLD", 9, 0},
      {"F10", {-scan::F10}, "OLD", 10, 0},
      {"F2", {-scan::F2}, "OLD", 11, 0},
      {"Alt-X", {-scan::AltX}, "OLD", 45, 0},
      {"other extended keys beep", {-scan::F5, -scan::Left, 13}, "OLD", 0, 2},
      {"control characters beep", {1, 10, 13}, "OLD", 0, 2},
      {"Esc after typing keeps the old value", {'a', 'b', 27}, "OLD", 2, 0},
      {"Tab after typing keeps the old value", {-scan::End, 'b', 9}, "OLD", 4, 0},
      {"Up while editing beeps", {'a', -scan::Up, -scan::F1, 13}, "A", 0, 2},
      {"Backspace while editing", {-scan::End, bs, bs, 'W', 13}, "OW", 0, 0},
      {"Backspace on empty text", {bs, bs, 'k', 13}, "K", 0, 0},
      {"control character while editing beeps", {'a', 2, 13}, "A", 0, 1},
      {"full field beeps", {'1', '2', '3', '4', '5', '6', '7', '8', '9', 13}, "12345678", 0, 1},
  };
  for (const Case& c : cases) {
    // A fresh bench for every case keeps beeps and unread keys from being counted in the next one.
    test::TestBench b;
    for (int k : c.keys) b.Key(k);
    std::string v = "OLD";
    int exit = -1, row = 0, col = 0;
    EditField(b.program, v, exit, 5, 10, 8, row, col, false, kAttr);
    EXPECT_EQ(v, c.value) << c.name;
    EXPECT_EQ(exit, c.exit) << c.name;
    EXPECT_EQ(b.display.bells, c.bells) << c.name;
    // No key left over proves that the field did not return early.
    EXPECT_EQ(b.keyboard.Remaining(), 0u) << c.name;
  }
}

// With a length of 1, 'a' fills the field, 'b' is refused with a beep, Backspace makes room and
// 'c' goes in.
TEST_F(EditFieldTest, OneCharacterFieldBeepsOnASecondAndBackspaceMakesRoom) {
  bench.Keys({'a', 'b', 8, 'c', 13});
  value = "Z";
  Run(1);
  EXPECT_EQ(value, "C");
  EXPECT_EQ(bench.display.bells, 1);
}

TEST_F(EditFieldTest, PaintsTheFieldAndLeavesTheValuePaddedKeepingAttributes) {
  // Marks the whole row, so the '#' left at columns 9 and 17 shows exactly where painting stops.
  bench.program.screen.FillRect(5, 1, 5, 80, 0x70, '#');
  bench.Keys({-scan::End, 8, 13});
  Run(6);
  EXPECT_EQ(value, "OL");
  // Field: columns 10..16 painted; the final value is padded to 6.
  EXPECT_EQ(bench.Row(5, 9, 17), "#OL     #");
  EXPECT_EQ(bench.Attr(5, 9), 0x70);
  for (int c = 10; c <= 16; ++c) EXPECT_EQ(bench.Attr(5, c), kAttr) << c;
  EXPECT_EQ(bench.Attr(5, 17), 0x70);
  EXPECT_TRUE(bench.program.screen.Cursor().visible);
}

// The frame the terminal showed while the field waited for its last key.
std::string ShownField(const test::TestBench& bench) {
  std::string text;
  for (int c = 10; c <= 17; ++c) text += static_cast<char>(bench.display.shown[4 * 80 + c - 1].ch);
  return text;
}

// The value carries over from run to run: OLD, then Q, still Q after End and Enter, then empty. On
// entry the cursor stands on the first column although the old text is shown; only End moves it
// behind the text.
TEST_F(EditFieldTest, ShowsTheOldValueUntilTheFirstKeyThenTheTypedText) {
  bench.Keys({13});
  Run();
  EXPECT_EQ(ShownField(bench), "OLD     ");
  EXPECT_EQ(bench.display.shownCursor.row, 5);
  EXPECT_EQ(bench.display.shownCursor.col, 10);
  EXPECT_TRUE(bench.display.shownCursor.visible);

  bench.Keys({'q', 13});
  Run();
  EXPECT_EQ(ShownField(bench), "Q       ");
  EXPECT_EQ(bench.display.shownCursor.col, 11);

  bench.Keys({-scan::End, 13});
  Run();
  EXPECT_EQ(ShownField(bench), "Q       ");
  EXPECT_EQ(bench.display.shownCursor.col, 11);  // End: after the last character

  bench.Keys({8, 13});
  Run();
  EXPECT_EQ(ShownField(bench), "        ");  // Backspace first blanks the field
  EXPECT_EQ(bench.display.shownCursor.col, 10);
}

// Row 9 is outside the field on row 5, so a click anywhere ends the input and its place is passed
// back for the caller to act on.
TEST_F(EditFieldTest, AFirstClickLeavesWithExit7AndTheOldValue) {
  bench.ClickWhenWaiting({{9, 33}});
  Run();
  EXPECT_EQ(exitCode, 7);
  EXPECT_EQ(value, "OLD");
  EXPECT_EQ(clickRow, 9);
  EXPECT_EQ(clickColumn, 33);
}

// Unlike Esc or Tab, a click accepts the typed text as Enter does. The scripted keys are read
// first, and the click comes once the field is waiting with none left.
TEST_F(EditFieldTest, AClickWhileEditingTakesTheEditedText) {
  bench.Keys({'n', 'e', 'w'});
  bench.ClickWhenWaiting({{2, 4}});
  Run();
  EXPECT_EQ(exitCode, 7);
  EXPECT_EQ(value, "NEW");
  EXPECT_EQ(clickRow, 2);
  EXPECT_EQ(clickColumn, 4);
}

// These characters are decided without regard to what was typed before. Colon, slash and dot are
// left out here because they depend on it.
TEST(FileNameCharAllowed, RefusesWhatANameMayNotHold) {
  for (char ch : std::string("\"\\[ ]|<>+=;,"))
    EXPECT_FALSE(FileNameCharAllowed("AB", ch)) << "'" << ch << "'";
  for (char ch : std::string("AZaz09_-~!#$%&'()@^{}"))
    EXPECT_TRUE(FileNameCharAllowed("AB", ch)) << "'" << ch << "'";
}

// Each row is the text typed so far plus one more character, and only that character is judged.
// "A" takes a colon because it would be the second character, but "AB" does not; "../DIR" has two
// dots and takes a slash, whereas "../A.B" has three and does not.
TEST(FileNameCharAllowed, ChecksColonSlashAndDotAgainstTheTextSoFar) {
  struct Case { const char* typed; char ch; bool allowed; };
  const Case cases[] = {
      // ":" only as the second character, after neither "/" nor "."
      {"", ':', false}, {"A", ':', true}, {"/", ':', false}, {".", ':', false},
      {"AB", ':', false}, {"A:", ':', false},
      // "/" not after exactly one or three dots
      {"", '/', true}, {"DIR", '/', true}, {"..", '/', true}, {"A.B", '/', false},
      {".", '/', false}, {"../A.B", '/', false}, {"../DIR", '/', true},
      // "."
      {"", '.', true}, {"NAME", '.', true}, {".", '.', true},       // ".." only
      {"A.B", '.', false},                                          // one dot, not at the end
      {"..", '.', false},                                           // two dots ending in "."
      {"../A", '.', true},                                          // two dots not at the end
      {"../A.B", '.', false},                                       // three already
      {"DIR/", '.', false},                                         // after the separator
      {"NAMES.", '.', false},                                       // a dot at position 6
      {"AB.", '.', false},                                          // three long, no ":"
      {"A:.", '.', true},
      {"ABCD.", '.', false},                                        // a dot at position 5
      {"ABC.", '.', true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FileNameCharAllowed(c.typed, c.ch), c.allowed) << "'" << c.typed << "' + '" << c.ch << "'";
}

// A refused character beeps and is dropped, and typing goes on. In the last case eight letters
// fill the field, so the slash and the dot beep for want of room although the name rules would let
// them through.
TEST_F(EditFieldTest, FileNameModeBeepsOnRefusalsAndKeepsCase) {
  struct Case {
    const char* name;
    std::vector<int> keys;
    std::string value;
    int bells;
  };
  const Case cases[] = {
      {"case kept", {'d', 'a', 't', 'A', 13}, "datA", 0},
      {"colon as the first key", {':', 'c', ':', 13}, "c:", 1},
      {"backslash refused, slash taken", {'a', '\\', '/', 'b', 13}, "a/b", 1},
      {"blank refused", {'a', ' ', 'b', 13}, "ab", 1},
      {"each refused character", {'x', '"', '[', ']', '|', '<', '>', '+', '=', ';', ',', 13}, "x", 10},
      {"a third dot after ..", {'.', '.', '.', '/', 13}, "../", 1},
      {"slash after an extension", {'f', '.', 'c', '/', 13}, "f.c", 1},
      {"separator checks respect the length", {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', '/', '.', 13}, "abcdefgh", 2},
  };
  for (const Case& c : cases) {
    test::TestBench b;
    for (int k : c.keys) b.Key(k);
    std::string v = "OLD";
    int exit = -1, row = 0, col = 0;
    EditField(b.program, v, exit, 5, 10, 8, row, col, true, kAttr);
    EXPECT_EQ(v, c.value) << c.name;
    EXPECT_EQ(exit, 0) << c.name;
    EXPECT_EQ(b.display.bells, c.bells) << c.name;
  }
}

}  // namespace
}  // namespace klvd
