/*
 * Feeds terminal byte strings to a KeyDecoder and checks the key and mouse events that come out.
 * Bytes go in through Feed with a time, Flush settles whatever is still pending once the escape
 * wait is over, and Next hands out the finished events. The times are plain numbers passed in by
 * the tests, so nothing here sleeps. Tables of sequences cover what different terminals send; the
 * remaining tests cover split reads, broken input, character sets, mouse reports and sequences
 * added at run time.
 */
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/terminal.h"
#include "screen/keys.h"

namespace klvd {
namespace {

constexpr double kStart = 100.0;

// Keys and mouse reports are kept apart, so the order between a key and a mouse report is not
// recorded.
struct Decoded {
  std::vector<int> keys;
  std::vector<MouseReport> mice;
};

// Takes events until Next returns false, which leaves the decoder's queue empty. Bytes still
// waiting for the rest of a sequence are not events and stay behind.
Decoded Drain(KeyDecoder& decoder) {
  Decoded out;
  InputEvent event;
  while (decoder.Next(event)) {
    if (event.kind == InputEvent::Kind::Key) {
      out.keys.push_back(event.key);
    } else {
      out.mice.push_back(event.mouse);
    }
  }
  return out;
}

// Feeds the bytes in one read, then lets the Esc wait pass.
std::vector<int> KeysOf(const std::string& bytes, KeyDecoder decoder = KeyDecoder()) {
  // The decoder is this function's own copy, so a test can pass one configured decoder several
  // times without pending bytes carrying over.
  decoder.Feed(bytes, kStart);
  decoder.Flush(kStart + 1);
  return Drain(decoder).keys;
}

// Makes a sequence legible in a failure message, where a raw ESC would act on the terminal that
// displays it.
std::string Printable(const std::string& bytes) {
  std::string text;
  for (unsigned char c : bytes) {
    if (c == 0x1b) {
      text += "ESC";
    } else if (c < 32 || c >= 127) {
      text += "\\x" + std::to_string(c);
    } else {
      text += static_cast<char>(c);
    }
  }
  return text;
}

// The sign of key tells two kinds apart: characters and control codes are positive, such as 13 for
// Enter, while keys without a character are the negated scan code, such as -scan::F1.
struct KeyCase {
  const char* name;
  std::string bytes;
  int key;
};

// Recorded from tmux 3.3a (`tmux send-keys`, read with `cat -v`) with the
// pane's TERM set to tmux-256color, screen-256color and xterm-256color: tmux
// sends the same bytes under all three. Arrows change with the keypad mode
// (application mode is what the program sets), the rest does not.
const std::vector<KeyCase> kRecorded = {
    {"F1", "\x1bOP", -scan::F1},
    {"F2", "\x1bOQ", -scan::F2},
    {"F3", "\x1bOR", -scan::F3},
    {"F4", "\x1bOS", -scan::F4},
    {"F5", "\x1b[15~", -scan::F5},
    {"F6", "\x1b[17~", -scan::F6},
    {"F7", "\x1b[18~", -scan::F7},
    {"F8", "\x1b[19~", -scan::F8},
    {"F9", "\x1b[20~", -scan::F9},
    {"F10", "\x1b[21~", -scan::F10},
    {"Alt-F10", "\x1b[21;3~", -scan::AltF10},
    {"Up", "\x1b[A", -scan::Up},
    {"Down", "\x1b[B", -scan::Down},
    {"Left", "\x1b[D", -scan::Left},
    {"Right", "\x1b[C", -scan::Right},
    {"Up (keypad mode)", "\x1bOA", -scan::Up},
    {"Down (keypad mode)", "\x1bOB", -scan::Down},
    {"Left (keypad mode)", "\x1bOD", -scan::Left},
    {"Right (keypad mode)", "\x1bOC", -scan::Right},
    {"Home", "\x1b[1~", -scan::Home},
    {"End", "\x1b[4~", -scan::End},
    {"PgUp", "\x1b[5~", -scan::PgUp},
    {"PgDn", "\x1b[6~", -scan::PgDn},
    {"Ins", "\x1b[2~", -scan::Ins},
    {"Del", "\x1b[3~", -scan::Del},
    {"Ctrl+Left", "\x1b[1;5D", -scan::CtrlLeft},
    {"Ctrl+Right", "\x1b[1;5C", -scan::CtrlRight},
    {"Ctrl+PgUp", "\x1b[5;5~", -scan::CtrlPgUp},
    {"Ctrl+PgDn", "\x1b[6;5~", -scan::CtrlPgDn},
    {"Ctrl+Home", "\x1b[1;5H", -scan::CtrlHome},
    {"Ctrl+End", "\x1b[1;5F", -scan::CtrlEnd},
    {"Shift+Up", "\x1b[1;2A", -scan::Up},
    {"Shift+Tab", "\x1b[Z", -scan::ShiftTab},
    {"Backspace", "\x7f", 8},
    {"Enter", "\r", 13},
    {"Ctrl+J", "\n", 10},
    {"Tab", "\t", 9},
    {"Alt-X", "\x1bx", -scan::AltX},
    {"Alt-V", "\x1bv", -scan::AltV},
    {"Alt-C", "\x1b" "c", -scan::AltC},
    {"Alt-S", "\x1bs", -scan::AltS},
    {"Alt-E", "\x1b" "e", -scan::AltE},
    {"Alt-O", "\x1bo", -scan::AltO},
    {"Alt-H", "\x1bh", -scan::AltH},
};

// The same keys as other terminals send them.
const std::vector<KeyCase> kOtherTerminals = {
    {"xterm Home (normal mode)", "\x1b[H", -scan::Home},
    {"xterm End (normal mode)", "\x1b[F", -scan::End},
    {"xterm Home (keypad mode)", "\x1bOH", -scan::Home},
    {"xterm End (keypad mode)", "\x1bOF", -scan::End},
    {"rxvt Home", "\x1b[7~", -scan::Home},
    {"rxvt End", "\x1b[8~", -scan::End},
    {"vt220 F1", "\x1b[11~", -scan::F1},
    {"vt220 F2", "\x1b[12~", -scan::F2},
    {"vt220 F3", "\x1b[13~", -scan::F3},
    {"vt220 F4", "\x1b[14~", -scan::F4},
    {"Linux console F1", "\x1b[[A", -scan::F1},
    {"Linux console F3", "\x1b[[C", -scan::F3},
    {"Linux console F5", "\x1b[[E", -scan::F5},
    {"xterm Alt-F10", "\x1b[21;3~", -scan::AltF10},
    {"rxvt Alt-F10 (meta prefix)", "\x1b\x1b[21~", -scan::AltF10},
    {"rxvt Ctrl+Left", "\x1bOd", -scan::CtrlLeft},
    {"rxvt Ctrl+Right", "\x1bOc", -scan::CtrlRight},
    {"rxvt Ctrl+PgUp", "\x1b[5^", -scan::CtrlPgUp},
    {"rxvt Ctrl+PgDn", "\x1b[6^", -scan::CtrlPgDn},
    {"xterm Ctrl+Alt+Left", "\x1b[1;7D", -155},
    {"old xterm Ctrl+F1", "\x1bO5P", -94},
    {"Shift+F1", "\x1b[1;2P", -84},
    {"Ctrl+F1", "\x1b[1;5P", -94},
    {"Alt+F1", "\x1b[1;3P", -104},
    {"Ctrl+Up", "\x1b[1;5A", -141},
    {"Alt+Up", "\x1b[1;3A", -152},
    {"F11", "\x1b[23~", -133},
    {"F12", "\x1b[24~", -134},
    {"keypad Enter", "\x1bOM", 13},
    {"keypad 7", "\x1bOw", '7'},
    {"keypad minus", "\x1bOm", '-'},
    {"Alt-1", "\x1b" "1", -120},
    {"Alt-0", "\x1b" "0", -129},
};

// Each case starts with a fresh decoder. Comparing the whole list, not just the first key, also
// catches leftover bytes that come out as extra keys.
void ExpectKeys(const std::vector<KeyCase>& cases) {
  for (const KeyCase& c : cases) {
    EXPECT_EQ(KeysOf(c.bytes), std::vector<int>{c.key}) << c.name << ": " << Printable(c.bytes);
  }
}

TEST(KeyDecoderTest, DecodesEveryKeyAsTmuxSendsIt) { ExpectKeys(kRecorded); }

TEST(KeyDecoderTest, DecodesOtherTerminalsForms) { ExpectKeys(kOtherTerminals); }

TEST(KeyDecoderTest, AltWithEveryLetterGivesThatLettersScanCode) {
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    int expected = -AltLetterScan(letter);
    // A letter without a scan code would make the expected key 0, so the test stops here instead
    // of comparing against a meaningless value.
    ASSERT_NE(expected, 0) << letter;
    EXPECT_EQ(KeysOf(std::string("\x1b") + letter), std::vector<int>{expected}) << "Alt-" << letter;
    char upper = static_cast<char>(letter - 'a' + 'A');
    if (upper == 'O') continue;  // ESC O starts a sequence; tested below
    EXPECT_EQ(KeysOf(std::string("\x1b") + upper), std::vector<int>{expected}) << "Alt-" << upper;
  }
}

TEST(KeyDecoderTest, KeysInOneReadComeOutInOrder) {
  std::string bytes;
  std::vector<int> expected;
  // Each entry of the table is complete in itself, so the decoder can find the boundaries without
  // a wait. A lone ESC added to the table could be read as a prefix of the entry after it and
  // upset this test.
  for (const KeyCase& c : kRecorded) {
    bytes += c.bytes;
    expected.push_back(c.key);
  }
  EXPECT_EQ(KeysOf(bytes), expected);
}

TEST(KeyDecoderTest, ModifiedFormsOfEveryModifier) {
  // xterm's modifier 2..8: Shift, Alt, Shift+Alt, Ctrl, Ctrl+Shift, Ctrl+Alt,
  // Ctrl+Alt+Shift. Alt wins over Ctrl, Ctrl over Shift.
  const int leftByModifier[] = {0, 0, -75, -155, -155, -115, -115, -155, -155};
  const int pgUpByModifier[] = {0, 0, -73, -153, -153, -132, -132, -153, -153};
  for (int m = 2; m <= 8; ++m) {
    std::string mod = std::to_string(m);
    EXPECT_EQ(KeysOf("\x1b[1;" + mod + "D"), std::vector<int>{leftByModifier[m]}) << m;
    // Keys ending in a tilde carry the modifier after their own number, whereas the arrow above
    // has a fixed 1 in that place and is told by its last letter. Both forms need checking.
    EXPECT_EQ(KeysOf("\x1b[5;" + mod + "~"), std::vector<int>{pgUpByModifier[m]}) << m;
  }
}

TEST(KeyDecoderTest, ControlCodesPassThroughAsThemselves) {
  for (int code = 1; code < 32; ++code) {
    // 27 is ESC, which does not pass straight through but waits for a possible sequence.
    if (code == 27) continue;
    EXPECT_EQ(KeysOf(std::string(1, static_cast<char>(code))), std::vector<int>{code}) << code;
  }
  // Ctrl+C, Ctrl+S, Ctrl+Q and Ctrl+Z, which a terminal in its usual mode turns into signals or
  // flow control, must arrive as ordinary keys.
  EXPECT_EQ(KeysOf("\x03\x13\x11\x1a"), (std::vector<int>{3, 19, 17, 26}));
  // The length is given explicitly because a string built from a plain literal would end before
  // the NUL and test nothing.
  EXPECT_EQ(KeysOf(std::string(1, '\0')), std::vector<int>{}) << "NUL is no key";
}

TEST(KeyDecoderTest, PrintableAsciiPassesThrough) {
  std::string text;
  std::vector<int> expected;
  // Stops short of 127, which is decoded as Backspace and comes out as 8.
  for (int c = 32; c < 127; ++c) {
    text += static_cast<char>(c);
    expected.push_back(c);
  }
  EXPECT_EQ(KeysOf(text), expected);
}

TEST(KeyDecoderTest, LoneEscapeWaitsThenIsTheEscKey) {
  KeyDecoder decoder;
  decoder.Feed("\x1b", kStart);
  EXPECT_FALSE(decoder.HasEvents());
  // The deadline tells the caller when a Flush will have an effect. It is the time of the read
  // plus the wait.
  EXPECT_DOUBLE_EQ(decoder.Deadline(), kStart + kEscapeWait);
  decoder.Flush(kStart + kEscapeWait / 2);
  EXPECT_FALSE(decoder.HasEvents()) << "flushed before the wait was over";
  // The wait counts as over at the deadline itself, not only after it, so a caller that wakes
  // exactly then gets the key.
  decoder.Flush(kStart + kEscapeWait);
  EXPECT_EQ(Drain(decoder).keys, std::vector<int>{27});
  // With nothing pending there is nothing to wake up for.
  EXPECT_EQ(decoder.Deadline(), kForever);
}

TEST(KeyDecoderTest, EscapeThenKeyAfterTheWaitAreTwoKeys) {
  KeyDecoder decoder;
  decoder.Feed("\x1b", kStart);
  // This Flush is what separates the keys: the same two bytes without it would be Alt-X.
  decoder.Flush(kStart + 1);
  decoder.Feed("x", kStart + 1.1);
  EXPECT_EQ(Drain(decoder).keys, (std::vector<int>{27, 'x'}));
}

TEST(KeyDecoderTest, EscapeTwiceIsEscTwice) {
  EXPECT_EQ(KeysOf("\x1b\x1b"), (std::vector<int>{27, 27}));
  // The first ESC stands alone and the second joins the x. This differs from a doubled ESC before
  // a whole sequence, which is one key with Alt, as in the rxvt form of Alt-F10.
  EXPECT_EQ(KeysOf("\x1b\x1bx"), (std::vector<int>{27, -scan::AltX}));
}

TEST(KeyDecoderTest, EscapeBeforeAControlOrDigitlessKeyIsTwoKeys) {
  // Enter and the full stop have no Alt form here, so neither byte may be lost: the ESC becomes a
  // key of its own and the other byte follows.
  EXPECT_EQ(KeysOf("\x1b\r"), (std::vector<int>{27, 13}));
  EXPECT_EQ(KeysOf("\x1b."), (std::vector<int>{27, '.'}));
}

TEST(KeyDecoderTest, SequenceSplitAcrossReadsIsOneKey) {
  const std::vector<std::string> sequences = {"\x1b[1;5D", "\x1bOP", "\x1b[21;3~", "\x1b[[A",
                                              "\x1b[<0;10;5M", "\xe2\x96\x91"};
  for (const std::string& seq : sequences) {
    // Tries each possible split, including awkward ones such as ESC O before P, which would be
    // Alt-O if the wait ran out, and a UTF-8 character broken between its bytes.
    for (std::size_t cut = 1; cut < seq.size(); ++cut) {
      KeyDecoder decoder;
      decoder.Feed(seq.substr(0, cut), kStart);
      decoder.Flush(kStart + kEscapeWait / 2);
      EXPECT_FALSE(decoder.HasEvents()) << Printable(seq) << " cut at " << cut;
      decoder.Feed(seq.substr(cut), kStart + kEscapeWait / 2);
      decoder.Flush(kStart + 1);
      EXPECT_TRUE(decoder.HasEvents()) << Printable(seq) << " cut at " << cut;
      Decoded out = Drain(decoder);
      // The list mixes keys with a mouse report, so the two counts are added: one sequence must
      // give one event of either kind.
      EXPECT_EQ(out.keys.size() + out.mice.size(), 1u) << Printable(seq) << " cut at " << cut;
    }
  }
}

TEST(KeyDecoderTest, WaitRestartsWithEveryRead) {
  KeyDecoder decoder;
  decoder.Feed("\x1b[", kStart);
  decoder.Feed("1;", kStart + 0.03);
  // Only 0.01 has passed since the latest read, although the sequence began 0.04 ago. Measuring
  // from the first byte could drop a sequence that is still arriving slowly.
  decoder.Flush(kStart + 0.04);
  EXPECT_FALSE(decoder.HasEvents());
  decoder.Feed("5C", kStart + 0.05);
  EXPECT_EQ(Drain(decoder).keys, std::vector<int>{-scan::CtrlRight});
}

TEST(KeyDecoderTest, EscOAloneAfterTheWaitIsAltO) {
  // ESC O could begin a function key or be Alt-O. Only the silence after it decides.
  EXPECT_EQ(KeysOf("\x1bO"), std::vector<int>{-scan::AltO});
}

TEST(KeyDecoderTest, UnknownSequencesAreDroppedWhole) {
  const std::vector<std::string> unknown = {
      "\x1b[99~",     "\x1b[1;5E", "\x1b[?1;2c", "\x1b[>0;95;0c", "\x1b[200~", "\x1bOz",
      "\x1b[1;2;3;4X", "\x1b[",    "\x1b[12;",   "\x1b[[Z",
  };
  for (const std::string& seq : unknown) {
    KeyDecoder decoder;
    decoder.Feed(seq, kStart);
    decoder.Flush(kStart + 1);
    // A key sent afterwards shows that nothing of the unknown sequence is still pending to swallow
    // it. Some entries are unfinished and are dropped by the Flush, not by their last byte.
    decoder.Feed("a", kStart + 2);
    EXPECT_EQ(Drain(decoder).keys, std::vector<int>{'a'}) << Printable(seq);
  }
}

TEST(KeyDecoderTest, BrokenSequenceDropsOnlyItsStart) {
  // A control character cannot be part of a sequence: the sequence so far is
  // dropped and the character is a key.
  EXPECT_EQ(KeysOf("\x1b[1;\r"), std::vector<int>{13});
  // Unlike the sequence above, ESC O has a meaning of its own, so breaking it off yields Alt-O
  // instead of nothing.
  EXPECT_EQ(KeysOf("\x1bO\r"), (std::vector<int>{-scan::AltO, 13}));
}

TEST(KeyDecoderTest, EndlessSequenceIsDroppedWithoutWaiting) {
  KeyDecoder decoder;
  // There is no Flush here, so Feed itself has to give up on the sequence. None of the hundred
  // digits may turn into a key, yet the x behind them must.
  decoder.Feed("\x1b[" + std::string(100, '1') + "x", kStart);
  EXPECT_EQ(Drain(decoder).keys, std::vector<int>{'x'});
}

TEST(KeyDecoderTest, Utf8InputBecomesCp437) {
  struct Case {
    const char* text;
    int code;
  };
  const Case cases[] = {
      {"\xc3\xa9", 130},      // é
      {"\xc3\xbc", 129},      // ü
      {"\xc3\x87", 128},      // Ç
      {"\xe2\x96\x91", 176},  // ░
      {"\xe2\x95\x94", 201},  // ╔
      {"\xc2\xa0", 255},      // no-break space
      {"\xce\xb1", 224},      // α
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeysOf(c.text), std::vector<int>{c.code}) << c.text;
  }
  // The literal is split because 'a' is a hex digit and would otherwise be read as part of the
  // escape before it.
  EXPECT_EQ(KeysOf("\xe2\x82\xac" "a"), std::vector<int>{'a'}) << "the euro sign has no CP437 code";
  EXPECT_EQ(KeysOf("\xf0\x9f\x98\x80" "a"), std::vector<int>{'a'}) << "nor has an emoji";
  // 0x80 continues a character that never began, and 0xC3 begins one that the 'a' does not
  // continue. The 'a' must survive as a key.
  EXPECT_EQ(KeysOf("\x80\xc3" "a"), std::vector<int>{'a'}) << "broken UTF-8 is dropped";
  // Taken at face value these bytes encode 0x41, the letter 'A', in two bytes where one is enough.
  // UTF-8 forbids that, so no key may come out.
  EXPECT_EQ(KeysOf("\xc1\x81"), std::vector<int>{}) << "overlong form";
}

TEST(KeyDecoderTest, Latin1InputBecomesCp437) {
  KeyDecoder decoder;
  decoder.SetUtf8(false);
  // The same two letters, é and ü, as single Latin-1 bytes must give the codes their UTF-8 forms
  // give above.
  EXPECT_EQ(KeysOf("\xe9\xfc", decoder), (std::vector<int>{130, 129}));
}

TEST(KeyDecoderTest, MouseReportsAreEventsNotKeys) {
  struct Case {
    const char* name;
    std::string bytes;
    int button;
    bool pressed;
    int row, col;
  };
  // SGR reports put the column before the row, so 10;5 is row 5, column 10. X10 sends button 2 for
  // the right button, a '"' once 32 is added, which becomes 3 here. Its release code does not say
  // which button, hence 0, whereas SGR marks a release with a small m and keeps the button. Ctrl
  // adds 16, which must not change the button.
  const std::vector<Case> cases = {
      // X10: ESC [ M, then button, column and row, each + 32.
      {"X10 left press", "\x1b[M !!", 1, true, 1, 1},
      {"X10 left press at 5,10", std::string("\x1b[M ") + char(32 + 10) + char(32 + 5), 1, true, 5, 10},
      {"X10 right press", std::string("\x1b[M\"") + char(32 + 80) + char(32 + 25), 3, true, 25, 80},
      {"X10 release", "\x1b[M#!!", 0, false, 1, 1},
      {"X10 column past 95", std::string("\x1b[M ") + char(32 + 150) + char(32 + 3), 1, true, 3, 150},
      {"SGR left press", "\x1b[<0;10;5M", 1, true, 5, 10},
      {"SGR left release", "\x1b[<0;10;5m", 1, false, 5, 10},
      {"SGR middle press", "\x1b[<1;2;3M", 2, true, 3, 2},
      {"SGR Ctrl+left press", "\x1b[<16;2;3M", 1, true, 3, 2},
  };
  for (const Case& c : cases) {
    KeyDecoder decoder;
    // The trailing k shows that the report was consumed to its exact length: a byte too few would
    // add a key, a byte too many would swallow the k.
    decoder.Feed(c.bytes + "k", kStart);
    Decoded out = Drain(decoder);
    EXPECT_EQ(out.keys, std::vector<int>{'k'}) << c.name;
    ASSERT_EQ(out.mice.size(), 1u) << c.name;
    EXPECT_EQ(out.mice[0].button, c.button) << c.name;
    EXPECT_EQ(out.mice[0].pressed, c.pressed) << c.name;
    EXPECT_EQ(out.mice[0].row, c.row) << c.name;
    EXPECT_EQ(out.mice[0].col, c.col) << c.name;
  }
}

TEST(KeyDecoderTest, WheelAndMotionAreNoClicks) {
  // In SGR, 64 and 65 are the wheel and 32 marks motion. The X10 form sends a backquote, 96, which
  // is 64 after taking off 32. All are consumed without an event.
  for (const std::string& seq : {std::string("\x1b[<64;1;1M"), std::string("\x1b[<65;1;1M"),
                                 std::string("\x1b[<32;4;4M"), std::string("\x1b[M`!!")}) {
    KeyDecoder decoder;
    decoder.Feed(seq, kStart);
    decoder.Flush(kStart + 1);
    Decoded out = Drain(decoder);
    EXPECT_TRUE(out.keys.empty()) << Printable(seq);
    EXPECT_TRUE(out.mice.empty()) << Printable(seq);
  }
}

TEST(KeyDecoderTest, AddedSequenceOverridesTheBuiltInMeaning) {
  KeyDecoder decoder;
  // Without the addition these bytes mean F1, so getting F10 shows that added sequences are looked
  // up first.
  EXPECT_TRUE(decoder.AddSequence("\x1b[11~", -scan::F10));
  EXPECT_EQ(KeysOf("\x1b[11~", decoder), std::vector<int>{-scan::F10});
}

TEST(KeyDecoderTest, AddedSequenceOfAnotherShape) {
  KeyDecoder decoder;
  EXPECT_TRUE(decoder.AddSequence("\x1b#3", -scan::F3));
  EXPECT_EQ(KeysOf("\x1b#3", decoder), std::vector<int>{-scan::F3});
  EXPECT_EQ(KeysOf("\x1b#", decoder), (std::vector<int>{27, '#'})) << "an unfinished one after the wait";
  EXPECT_EQ(KeysOf("\x1bx", decoder), std::vector<int>{-scan::AltX});
}

TEST(KeyDecoderTest, ShortOrControlSequencesAreRefused) {
  KeyDecoder decoder;
  EXPECT_FALSE(decoder.AddSequence("\x1bx", -scan::F1)) << "would hide Alt-X";
  EXPECT_FALSE(decoder.AddSequence("\x08", -scan::Left)) << "would hide ^H";
  EXPECT_FALSE(decoder.AddSequence("", -scan::Left));
  // The same decoder is used after the refusals to show that they left no trace in it.
  EXPECT_EQ(KeysOf("\x1bx\x08", decoder), (std::vector<int>{-scan::AltX, 8}));
}

// The terminal's own key strings, read from terminfo as the terminal does
// at start-up, decode to the keys they name.
TEST(KeyDecoderTest, TerminfoKeyStringsOfCommonTerminals) {
  struct Case {
    const char* term;
    std::vector<std::pair<std::string, int>> keys;
  };
  const std::vector<Case> cases = {
      {"xterm-256color", {{"\x1bOH", -scan::Home}, {"\x1bOF", -scan::End}, {"\x1b[1;5D", -scan::CtrlLeft}}},
      {"tmux-256color", {{"\x1b[1~", -scan::Home}, {"\x1b[21;3~", -scan::AltF10}}},
      {"screen-256color", {{"\x1b[1~", -scan::Home}, {"\x1b[4~", -scan::End}}},
      {"linux", {{"\x1b[[A", -scan::F1}, {"\x1b[1~", -scan::Home}, {"\x1b[4~", -scan::End}}},
      {"rxvt", {{"\x1b[7~", -scan::Home}, {"\x1b[8~", -scan::End}, {"\x1bOd", -scan::CtrlLeft}}},
  };
  for (const Case& c : cases) {
    KeyDecoder decoder;
    int added = AddTerminfoKeys(decoder, c.term);
    // Zero added keys is taken as a missing terminfo entry. It fails the test but the loop goes
    // on, so the other terminals are still checked.
    if (added == 0) {
      ADD_FAILURE() << "no terminfo entry for " << c.term;
      continue;
    }
    for (const auto& [bytes, key] : c.keys) {
      EXPECT_EQ(KeysOf(bytes, decoder), std::vector<int>{key}) << c.term << ": " << Printable(bytes);
    }
  }
  KeyDecoder decoder;
  EXPECT_EQ(AddTerminfoKeys(decoder, "no-such-terminal-type"), 0);
}

}  // namespace
}  // namespace klvd
