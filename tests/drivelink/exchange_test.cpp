/*
 * Checks the exchange with the drive: how text is sent, how echoes and answers are read, and what
 * happens on silence, on errors and with an enabled drive. SendToDrive leaves the echoes in the
 * receive buffer, and the readers take them from there up to a length, a prompt or a time-out and
 * leave the rest for the next call. The scripted line delivers bytes at exact clock times, which
 * lets deadlines be tested to the microsecond, while the simulated drive produces its own echoes
 * and answers.
 */
#include "drivelink/exchange.h"

#include <gtest/gtest.h>

#include "drivelink/serial.h"
#include "link_fixture.h"

namespace klvd::test {
namespace {

constexpr double kTick = 0.055;

class ExchangeTest : public LinkTest {};

TEST_F(ExchangeTest, SingleCharacterGoesOutAtOnceWithoutEchoWait) {
  for (const char* text : {"\r", "\x1b"}) {
    SCOPED_TRACE(testing::PrintToString(text));
    OpenScripted();
    wire->written.clear();
    const double start = Now();
    SendToDrive(program, text);
    EXPECT_EQ(wire->written, text);
    // The comparison is exact on purpose: even a short wait for an echo would have moved the
    // clock.
    EXPECT_EQ(Now(), start);
  }
}

TEST_F(ExchangeTest, LongerTextWaitsForEachEchoOrOneTick) {
  struct Case {
    const char* name;
    const char* baudCode;
    bool silent;
    double secondWriteAfter;  // seconds after the first write
  };
  // Without an echo the wait is the longer of one tick and CharTimeMs, so it is 55 ms at 9600 baud
  // but 64 ms at 300.
  const Case cases[] = {
      // 9600 baud: A reaches the drive after 1.04 ms, its echo is back 1.04 ms later.
      {"echo ends the wait", "2", false, 2 * 10.0 / 9600},
      {"no echo: one PC tick", "2", true, kTick},
      // 300 baud: CharTimeMs 64 is longer than a tick.
      {"no echo at 300 baud: CharTimeMs", "7", true, 0.064},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimBench fresh;
    fresh.serial.drive.Drive().Faults().silent = c.silent;
    ASSERT_NO_FATAL_FAILURE(fresh.OpenSim(c.baudCode));
    SendToDrive(fresh.program, "AB");
    ASSERT_EQ(fresh.log->written, "AB");
    EXPECT_NEAR(fresh.log->times[1] - fresh.log->times[0], c.secondWriteAfter, 1e-9);
    // The last character waits the same way before SendToDrive returns.
    EXPECT_NEAR(fresh.clock.now - fresh.log->times[1], c.secondWriteAfter, 1e-9);
  }
}

TEST_F(ExchangeTest, OfflineSendShowsTheOfflinePromptAndSendsNothing) {
  // The port is opened before the rate goes offline, so the empty wire log shows that the offline
  // setting alone holds the text back.
  OpenSim();
  UseRate("L");
  SendToDrive(program, "DUMP\r");
  EXPECT_EQ(wire->written, "");
  EXPECT_EQ(bench.Row(24).substr(0, 8), "Offline>");
  EXPECT_EQ(program.terminal.Row, 24);
  EXPECT_EQ(program.terminal.Column, 9);
}

TEST_F(ExchangeTest, ReadCharsReadsExactlyTheEcho) {
  OpenSim();
  SendToDrive(program, "PLAY\r");
  std::string text;
  // The sixth character is the line feed that the drive adds after the echoed return: P, L, A, Y,
  // CR, LF.
  EXPECT_EQ(ReadChars(program, 6, 1, true, text), 1);
  EXPECT_EQ(text, "PLAY\r\n");
  // The answer stays waiting for the next reader.
  std::string answer;
  EXPECT_EQ(ReadUntilPrompt(program, true, answer), 1);
  EXPECT_EQ(answer.substr(0, 7), "HX PLAY");
}

// Time-outs are reached only when the clock has gone past start + t.
TEST_F(ExchangeTest, ReadCharTimesOutOnlyAfterItsSeconds) {
  struct Case {
    double arrivesAfter;
    int ok;
  };
  // A character that arrives exactly at 2.0 seconds still counts; one that comes a microsecond
  // later does not.
  const Case cases[] = {{1.0, 1}, {2.0, 1}, {2.0 + kTick, 0}, {2.0 + 1e-6, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arrivesAfter);
    ScriptedLine& scripted = OpenScripted();
    const double start = Now();
    scripted.Arrive(start + c.arrivesAfter, "X");
    char ch = '?';
    EXPECT_EQ(ReadChar(program, 2.0, false, ch), c.ok);
    EXPECT_EQ(ch, c.ok ? 'X' : '\0');
    if (c.ok == 0) {
      EXPECT_GT(Now(), start + 2.0);
      // The wait may pass the deadline by less than a microsecond only, or the character of the
      // last row would be picked up after all.
      EXPECT_LT(Now(), start + 2.0 + 1e-6);
    }
    // This moves past the arrival time of the current row, so none of its characters is still due
    // when the next row starts.
    bench.clock.now += 10;
  }
}

TEST_F(ExchangeTest, ReadCharsFailureKeepsWhatArrivedAndReportsWithTone) {
  ScriptedLine& scripted = OpenScripted();
  RecordScreens();
  scripted.Arrive(Now() + 0.5, "AB");
  AnswerLater(13);
  std::string text;
  EXPECT_EQ(ReadChars(program, 3, 1.0, true, text), 0);
  // The two characters are handed over although the call failed, so a caller has to go by the
  // result and not by whether there is text.
  EXPECT_EQ(text, "AB");
  EXPECT_EQ(bench.display.tones, 1);
  EXPECT_EQ(ScreensShowing("COMMUNICATIONS LOSS OR"), 1);
  EXPECT_EQ(ScreensShowing("TIME OUT ERROR - THE HX DOES NOT"), 1);
}

TEST_F(ExchangeTest, SilentFailuresShowNothing) {
  OpenScripted();
  std::string text;
  EXPECT_EQ(ReadChars(program, 1, 0.5, false, text), 0);
  EXPECT_EQ(ReadUntilPrompt(program, false, text), 0);
  EXPECT_EQ(ReadAtLeast(program, 1, text), 0);
  EXPECT_EQ(bench.display.tones, 0);
}

TEST_F(ExchangeTest, EveryPromptFormEndsTheAnswerEvenSplitAcrossReads) {
  for (const char* prompt : {"->", "l>", "=>"}) {
    SCOPED_TRACE(prompt);
    ScriptedLine& scripted = OpenScripted();
    const double start = Now();
    scripted.Arrive(start + 0.1, std::string("OK\r\n") + prompt[0]);
    // The second half comes 1.8 seconds after the first, inside the two-second limit between
    // characters, so the prompt has to be recognised across two reads.
    scripted.Arrive(start + 1.9, std::string(1, prompt[1]) + "MORE");
    std::string answer;
    EXPECT_EQ(ReadUntilPrompt(program, false, answer), 1);
    EXPECT_EQ(answer, std::string("OK\r\n") + prompt);
    // Reading stops right behind the prompt, and the four characters of MORE stay for the next
    // reader.
    EXPECT_EQ(ComWaiting(program), 4);
    bench.clock.now += 10;
  }
}

TEST_F(ExchangeTest, ArrowInsideAnEchoEndsTheAnswerThere) {
  OpenSim();
  SendToDrive(program, "KP=>5\r");
  std::string answer;
  EXPECT_EQ(ReadUntilPrompt(program, true, answer), 1);
  // The search cannot tell an echoed => from a prompt, so it ends inside the echo and leaves the 5
  // and what follows unread.
  EXPECT_EQ(answer, "KP=>");
}

TEST_F(ExchangeTest, PromptAfterFourSecondsOfOutputFails) {
  ScriptedLine& scripted = OpenScripted();
  RecordScreens();
  const double start = Now();
  // Gaps of half a second stay below the two-second limit, so it is the limit of four seconds for
  // the whole answer that ends the search. The arrivals from 0.5 to 4.0 make eight characters, and
  // the one at 4.5 is the ninth.
  for (int i = 1; i <= 12; ++i) scripted.Arrive(start + 0.5 * i, "A");
  scripted.Arrive(start + 6.1, "-->");
  AnswerLater(13);
  std::string answer;
  EXPECT_EQ(ReadUntilPrompt(program, true, answer), 0);
  // The character that arrived after the deadline is still taken.
  EXPECT_EQ(answer, std::string(9, 'A'));
  EXPECT_EQ(ScreensShowing("ERROR LOOKING FOR SYSTEM PROMPT"), 1);
  EXPECT_EQ(bench.display.tones, 0);
}

TEST_F(ExchangeTest, TwoSecondsWithoutACharacterEndsThePromptSearch) {
  ScriptedLine& scripted = OpenScripted();
  const double start = Now();
  scripted.Arrive(start + 0.2, "AB");
  // The last character came at 0.2, so the search gives up just after 2.2 and this prompt is too
  // late.
  scripted.Arrive(start + 2.5, "->");
  std::string answer;
  EXPECT_EQ(ReadUntilPrompt(program, false, answer), 0);
  EXPECT_EQ(answer, "AB");
  EXPECT_GT(Now(), start + 2.2);
  EXPECT_LT(Now(), start + 2.3);
}

TEST_F(ExchangeTest, ReadAtLeastStopsAtTheLengthOrAfterFourSeconds) {
  ScriptedLine& scripted = OpenScripted();
  double start = Now();
  scripted.Arrive(start + 1, "ABC");
  scripted.Arrive(start + 3, "DEF");
  std::string text;
  EXPECT_EQ(ReadAtLeast(program, 4, text), 1);
  EXPECT_EQ(text, "ABCD");

  start = Now();
  // EF is left over from the first call and G makes three of the four characters wanted. The four
  // seconds run anew for each call, and the text is replaced, not appended to.
  scripted.Arrive(start + 3.9, "G");
  EXPECT_EQ(ReadAtLeast(program, 4, text), 0);
  EXPECT_EQ(text, "EFG");
  EXPECT_GT(Now(), start + 4.0);
}

class DisableTest : public LinkTest {
 protected:
  void Enable() { Drive().Receive("EN\r", Now()); }
};

TEST_F(DisableTest, DisabledDriveIsNotAsked) {
  OpenSim();
  // A result of 1 means that the drive is disabled when the call returns, here without any
  // question to the user.
  EXPECT_EQ(DisableDriveIfEnabled(program), 1);
  EXPECT_EQ(wire->written, "READY\r");
}

TEST_F(DisableTest, EnabledDriveIsDisabledWhenTheUserAgrees) {
  struct Case {
    std::vector<int> keys;
    int ok;
    bool enabledAfter;
  };
  // Enter counts as yes and Esc as no. When the user declines, the result is 0 and the drive stays
  // enabled.
  const Case cases[] = {{{13}, 1, false}, {{'Y'}, 1, false}, {{'N'}, 0, true}, {{27}, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys[0]);
    SimBench fresh;
    ASSERT_NO_FATAL_FAILURE(fresh.OpenSim());
    fresh.serial.drive.Drive().Receive("EN\r", fresh.clock.now);
    for (int k : c.keys) fresh.Key(k);
    EXPECT_EQ(DisableDriveIfEnabled(fresh.program), c.ok);
    EXPECT_EQ(fresh.serial.drive.Drive().Enabled(), c.enabledAfter);
    EXPECT_EQ(fresh.keyboard.Remaining(), 0u);
  }
}

TEST_F(DisableTest, AOneAnywhereInTheAnswerAsks) {
  DriveConfig config;
  // The drive is disabled, but its prompt contains a 1. The digit is looked for in the whole
  // answer, prompt included, so the question comes up all the same.
  config.prompt = "1-->";
  bench.serial.drive = PacedDrive(9600, config);
  OpenSim();
  RecordScreens();
  AnswerLater('N');
  EXPECT_EQ(DisableDriveIfEnabled(program), 0);
  EXPECT_EQ(ScreensShowing("IS IT OK TO DISABLE THE DRIVE ?"), 1);
}

TEST_F(DisableTest, StaleCharactersAreFlushedFirst) {
  OpenScripted();
  // Left in the buffer, this would end the prompt search at once, and its 1 would bring up the
  // question, for which no key is scheduled here.
  line->buffer = "1->";
  const double start = Now();
  line->Arrive(start + 0.01, "R");
  line->Arrive(start + 0.3, "EADY\r\n0\r\n-->");
  EXPECT_EQ(DisableDriveIfEnabled(program), 1);
}

TEST_F(DisableTest, NoAnswerFailsWithThePromptBox) {
  Drive().Faults().silent = true;
  OpenSim();
  RecordScreens();
  AnswerLater(13);
  EXPECT_EQ(DisableDriveIfEnabled(program), 0);
  EXPECT_EQ(ScreensShowing("ERROR LOOKING FOR SYSTEM PROMPT"), 1);
}

class AnswerErrorTest : public LinkTest {};

TEST_F(AnswerErrorTest, DriveErrorShowsTheAnswerWithoutControlCharacters) {
  RecordScreens();
  AnswerLater(27);
  // CR, LF and the bell are stripped before the answer is shown, which is why KP=5 and ERR run
  // together in the box. The bell accounts for the one tone.
  std::string key = ShowAnswerError(program, "KP=5", 3, "KP=5\r\nERR 12 VALUE\a\r\n-->");
  EXPECT_EQ(key, "\x1b");
  EXPECT_EQ(bench.display.tones, 1);
  EXPECT_EQ(ScreensShowing("AN ERROR WAS RECEIVED FROM THE DRIVE:"), 1);
  EXPECT_EQ(ScreensShowing("KP=5ERR 12 VALUE-->"), 1);
  EXPECT_EQ(ScreensShowing("ERROR COMPARING"), 0);
}

TEST_F(AnswerErrorTest, BellAloneCountsAsAnError) {
  RecordScreens();
  AnswerLater(13);
  ShowAnswerError(program, "X", 0, "X\a");
  EXPECT_EQ(ScreensShowing("AN ERROR WAS RECEIVED FROM THE DRIVE:"), 1);
}

TEST_F(AnswerErrorTest, MismatchShowsTheComparisonWithTheLineNumber) {
  RecordScreens();
  AnswerLater('A');
  std::string key = ShowAnswerError(program, "KP=5", 0, "KP=6\r\n");
  EXPECT_EQ(key, "A");
  EXPECT_EQ(bench.display.tones, 0);
  EXPECT_EQ(ScreensShowing("ERROR COMPARING THE FOLLOWING STRING . . ."), 1);
  EXPECT_EQ(ScreensShowing("EXPECTED => KP=5"), 1);
  EXPECT_EQ(ScreensShowing("RECEIVED => KP=6 "), 1);
  // The line number is passed counting from 0 and shown counting from 1. Its own leading blank
  // makes two blanks after the arrow.
  EXPECT_EQ(ScreensShowing("EDITOR LINE NUMBER =>  1 "), 1);
  EXPECT_EQ(ScreensShowing("AN ERROR WAS RECEIVED"), 0);
}

// Control characters are dropped and nothing takes their place, so the text closes up; only the
// bell leaves a trace, one tone each. Blanks and bytes from 128 up are kept.
TEST(PrintableOnlyTest, KeepsPrintableAndSoundsEachBell) {
  struct Case {
    std::string text;
    std::string kept;
    int tones;
  };
  const Case cases[] = {
      {"ABC", "ABC", 0},
      {"A\aB\a", "AB", 2},
      {"\r\n\t\x1b\x01X", "X", 0},
      {"\xB0\xFF ", "\xB0\xFF ", 0},
  };
  for (const Case& c : cases) {
    TestBench bench;
    EXPECT_EQ(PrintableOnly(bench.program, c.text), c.kept) << testing::PrintToString(c.text);
    EXPECT_EQ(bench.display.tones, c.tones) << testing::PrintToString(c.text);
  }
}

}  // namespace
}  // namespace klvd::test
