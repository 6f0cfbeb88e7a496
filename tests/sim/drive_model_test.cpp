/*
 * Feeds bytes to a DriveModel and compares the exact characters that come back: echo, answer and
 * prompt. Most tests send a whole line through Answer, which gets the reply from Command and
 * strips the echo, while tests of echo, addressing and faults look at the raw reply. A model keeps
 * its state from one call to the next, so the table tests build a fresh one for each row. Time is
 * an argument in seconds, which lets motion be checked without a clock.
 */
#include "sim/drive_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace klvd {
namespace {

// The bytes the drive answers to a command line sent with its carriage return.
std::string Command(DriveModel& drive, const std::string& line, double now = 0) {
  return drive.Receive(line + "\r", now);
}

// What follows the echo and its CR LF: the answer and the prompt.
std::string Answer(DriveModel& drive, const std::string& line, double now = 0) {
  // The echo is checked and then cut off, so this helper suits only a drive that echoes. For READY
  // the echo is 7 characters long, which leaves "0\r\n-->".
  std::string all = Command(drive, line, now);
  const std::string echo = line + "\r\n";
  EXPECT_EQ(all.substr(0, echo.size()), echo) << "echo of " << line;
  // A reply shorter than the echo would make substr throw; with the clamp the caller gets an empty
  // string and the test reports an ordinary failure.
  return all.substr(std::min(echo.size(), all.size()));
}

TEST(DriveModelEcho, EchoesEveryCharacterAndCrAsCrLfThenPrompt) {
  DriveModel drive;
  EXPECT_EQ(drive.Receive("DUM", 0), "DUM");
  EXPECT_EQ(drive.TypedLine(), "DUM");
  // Only two characters are compared, because the answer to DUM follows them and is not the
  // subject here.
  EXPECT_EQ(drive.Receive("\r", 0).substr(0, 2), "\r\n");
  EXPECT_EQ(Command(drive, ""), "\r\n-->");
  // The echo of a command of n characters plus CR is n + 2 characters.
  EXPECT_EQ(Command(drive, "READY").substr(0, 7), "READY\r\n");
}

TEST(DriveModelEcho, LineFeedsAndControlCharactersAreIgnoredHighCharactersEchoed) {
  DriveModel drive;
  EXPECT_EQ(drive.Receive("\n\x01\x02", 0), "");
  EXPECT_EQ(drive.Receive("\xE9", 0), "\xE9");
}

TEST(DriveModelEcho, BackspaceErasesOneTypedCharacter) {
  DriveModel drive;
  drive.Receive("REDX", 0);
  EXPECT_EQ(drive.Receive("\b\b", 0), "\b\b");
  EXPECT_EQ(drive.TypedLine(), "RE");
  EXPECT_EQ(drive.Receive("\b\b\b", 0), "\b\b");  // nothing left to erase for the third
  // The line is empty by now, so DEL must neither be echoed nor stored as a character.
  EXPECT_EQ(drive.Receive("\x7f", 0), "");
  // The erased characters are not part of the command.
  drive.Receive("READX\bY\r", 0);
  EXPECT_EQ(drive.TypedLine(), "");
}

TEST(DriveModelEcho, EraseThenCarriageReturnGivesAFreshPrompt) {
  DriveModel drive;
  drive.Receive("KP", 0);
  // Both characters are erased, so the carriage return runs an empty line and no value of KP is
  // printed.
  EXPECT_EQ(drive.Receive("\b\b\r", 0), "\b\b\r\n-->");
}

TEST(DriveModelEcho, EscAbandonsTheTypedLine) {
  DriveModel drive;
  drive.Receive("KP=99", 0);
  EXPECT_EQ(drive.Receive("\x1b", 0), "\r\n-->");
  EXPECT_EQ(drive.TypedLine(), "");
  // 20 is the starting value: the assignment was typed in full but never ended with a carriage
  // return, so it must not run.
  EXPECT_EQ(drive.Variable("KP"), 20);
}

TEST(DriveModelEcho, OverlongLineIsRefusedWithABell) {
  DriveModel drive;
  drive.Receive(std::string(80, 'A'), 0);
  // The 81st character gets a bell in place of its echo, and the 80 before it stay in the line.
  EXPECT_EQ(drive.Receive("B", 0), "\a");
  EXPECT_EQ(drive.TypedLine().size(), 80u);
}

// One row of a command table; the line has no carriage return, since Command adds it.
struct AnswerCase {
  std::string line;
  std::string answer;  // after the echo, prompt included
};

TEST(DriveModelCommands, AnswersOfAFreshDrive) {
  // A bare name prints its value plainly, while P right-aligns each value in 12 columns with no
  // separator, so 1234 has 8 spaces before it. Commands with nothing to report give the prompt
  // alone.
  const std::vector<AnswerCase> cases = {
      {"READY", "0\r\n-->"},
      {"ready", "0\r\n-->"},
      {"OPMODE", "0\r\n-->"},
      {"KP", "20\r\n-->"},
      {"TLKT", "0.52\r\n-->"},
      {"P VNUM", "           1\r\n-->"},
      {"P PFB VFB IMON PEXT", "        1234           0           0           0\r\n-->"},
      {"P PRD", "        1234\r\n-->"},
      {"P NOSUCH", "ERR 11 UNKNOWN VARIABLE\r\n-->"},
      {"P", "ERR 13 INVALID ARGUMENT\r\n-->"},
      {"FROB", "ERR 10 UNKNOWN COMMAND\r\n-->"},
      {"PFB=3", "ERR 14 READ ONLY VARIABLE\r\n-->"},
      {"KP=abc", "ERR 13 INVALID ARGUMENT\r\n-->"},
      {"OPMODE 12", "ERR 12 VALUE OUT OF RANGE\r\n-->"},
      {"OPMODE 1.5", "ERR 13 INVALID ARGUMENT\r\n-->"},
      {"J 10", "ERR 21 DRIVE IS DISABLED\r\n-->"},
      {"J 0", "-->"},
      {"J", "ERR 13 INVALID ARGUMENT\r\n-->"},
      {"IZERO=50", "ERR 30 SERVICE WORD REQUIRED\r\n-->"},
      {"ERR HIST", "F03 MOTOR OVER TEMPERATURE\r\nF07 FEEDBACK LOSS\r\nF12 UNDER VOLTAGE\r\n-->"},
      {"ERR", "ERR 13 INVALID ARGUMENT\r\n-->"},
      {"PLAY", "HX PLAY\r\n0,0\r\nERR 65 NO DATA RECORDED\r\n-->"},
      {"TUNE 25 2", "TUNING COMPLETE\r\n-->"},
      {"TUNE 0 2", "ERR 12 VALUE OUT OF RANGE\r\n-->"},
      {"TUNE 25", "ERR 13 INVALID ARGUMENT\r\n-->"},
      {"VER", "Halvex Unit FIRMWARE 3.41\r\n-->"},
      {"   ", "-->"},
      {"\\0", "-->"},
  };
  for (const AnswerCase& c : cases) {
    // A new drive for each row keeps commands such as TUNE, which changes KP, from affecting the
    // rows after it.
    DriveModel drive;
    EXPECT_EQ(Answer(drive, c.line), c.answer) << "command " << c.line;
  }
}

TEST(DriveModelCommands, AssignmentFormsTheTransmitSends) {
  for (const std::string line : {"KP 100", "KP=100", "KP= 100", "KP =100", "kp=100"}) {
    DriveModel drive;
    EXPECT_EQ(Answer(drive, line), "-->") << line;
    // The prompt alone is also the reply to a blank line, so the stored value is what proves that
    // the assignment was understood.
    EXPECT_EQ(drive.Variable("KP"), 100) << line;
  }
}

TEST(DriveModelCommands, EnableDisableAndReady) {
  DriveModel drive;
  EXPECT_EQ(Answer(drive, "EN"), "-->");
  EXPECT_TRUE(drive.Enabled());
  EXPECT_EQ(Answer(drive, "READY"), "1\r\n-->");
  EXPECT_EQ(Answer(drive, "DIS"), "-->");
  EXPECT_FALSE(drive.Enabled());
  EXPECT_EQ(Answer(drive, "READY"), "0\r\n-->");
}

TEST(DriveModelCommands, OpmodeChangesOnlyWhileDisabled) {
  DriveModel drive;
  Answer(drive, "EN");
  EXPECT_EQ(Answer(drive, "OPMODE 2"), "ERR 20 DRIVE IS ENABLED\r\n-->");
  EXPECT_EQ(Answer(drive, "OPMODE 0"), "-->");  // no change is no harm
  Answer(drive, "DIS");
  EXPECT_EQ(Answer(drive, "OPMODE 2"), "-->");
  EXPECT_EQ(Answer(drive, "OPMODE"), "2\r\n-->");
  Answer(drive, "EN");
  // The drive is enabled first so that ERR 21 cannot be the reason for the refusal.
  EXPECT_EQ(Answer(drive, "J 10"), "ERR 22 WRONG OPMODE\r\n-->");
}

TEST(DriveModelCommands, DumpListsWritableVariablesThatTransmitBackCleanly) {
  DriveModel source;
  // 77 differs from the starting 20, so finding it in the target later shows that the listing
  // carried it over.
  source.Receive("KP=77\r", 0);
  const std::string dump = Answer(source, "DUMP");
  // With fewer than 3 characters the subtraction below would wrap around and substr would throw,
  // so the test stops here instead.
  ASSERT_GE(dump.size(), 3u);
  EXPECT_EQ(dump.substr(dump.size() - 3), "-->");
  EXPECT_NE(dump.find("KP=77\r\n"), std::string::npos);
  EXPECT_NE(dump.find("VNUM=1\r\n"), std::string::npos);
  EXPECT_EQ(dump.find("PFB"), std::string::npos);    // read-only
  EXPECT_EQ(dump.find("TLKT"), std::string::npos);   // TL set
  EXPECT_EQ(dump.find("IZERO"), std::string::npos);  // locked

  DriveModel target;
  std::size_t start = 0;
  // Sends each listed line back as a command. The closing prompt has no CR LF behind it, so the
  // search fails there and the prompt is never sent.
  while (true) {
    const std::size_t end = dump.find("\r\n", start);
    if (end == std::string::npos) break;
    const std::string line = dump.substr(start, end - start);
    EXPECT_EQ(Answer(target, line), "-->") << line;
    start = end + 2;
  }
  EXPECT_EQ(target.Variable("KP"), 77);
}

TEST(DriveModelCommands, ExtraVariablesAreListedAfterTheOthersAndWritable) {
  DriveConfig config;
  config.extraVariables = 500;
  DriveModel drive(config);
  const std::string dump = Answer(drive, "DUMP");
  const std::size_t first = dump.find("V0001=1\r\n");
  // This has to stop the test: npos is the largest size_t, so the order check below would pass
  // even with V0001 missing.
  ASSERT_NE(first, std::string::npos);
  EXPECT_LT(dump.find("VNUM=1\r\n"), first);
  // The prompt directly behind V0500 shows that the extra variables end the listing.
  EXPECT_NE(dump.find("\r\nV0500=500\r\n-->"), std::string::npos);
  EXPECT_EQ(dump.find("V0501"), std::string::npos);
  EXPECT_EQ(Answer(drive, "v0250=7.5"), "-->");
  EXPECT_EQ(Answer(drive, "V0250"), "7.5\r\n-->");
  EXPECT_NE(Answer(drive, "DUMP").find("\r\nV0250=7.5\r\n"), std::string::npos);

  DriveModel plain;
  EXPECT_EQ(Answer(plain, "DUMP").find("V0001"), std::string::npos);
  // Without extra variables the name is unknown, and an unknown name on its own counts as a
  // command: ERR 10, not the ERR 11 that P gives.
  EXPECT_EQ(Answer(plain, "V0001"), "ERR 10 UNKNOWN COMMAND\r\n-->");
}

TEST(DriveModelCommands, DumpTlStartsWithALineNamingTheDrive) {
  DriveModel drive;
  const std::string dump = Answer(drive, "DUMP TL");
  EXPECT_EQ(dump.substr(0, dump.find("\r\n")), "; Halvex Unit TL VARIABLES");
  EXPECT_NE(dump.find("\r\nTLKT=0.52\r\n"), std::string::npos);
  // The two listings are kept apart: DUMP leaves out TLKT, and DUMP TL leaves out KP.
  EXPECT_EQ(dump.find("KP="), std::string::npos);
  EXPECT_EQ(Answer(drive, "TLKT=0.6"), "-->");
  EXPECT_EQ(Answer(drive, "DUMP XX"), "ERR 13 INVALID ARGUMENT\r\n-->");
}

TEST(DriveModelCommands, TuneSetsTheGains) {
  DriveModel drive;
  Answer(drive, "TUNE 25 2");
  EXPECT_EQ(drive.Variable("KP"), 25);
  EXPECT_EQ(drive.Variable("KV"), 150);
}

TEST(DriveModelCommands, ServiceWordUnlocksIzeroUntilOff) {
  DriveConfig config;
  config.serviceWord = "OPENUP";
  DriveModel drive(config);
  EXPECT_EQ(Answer(drive, "TARNLEY"), "ERR 10 UNKNOWN COMMAND\r\n-->");
  EXPECT_EQ(Answer(drive, "OPENUP"), "-->");
  EXPECT_TRUE(drive.Unlocked());
  EXPECT_EQ(Answer(drive, "IZERO=50.5"), "-->");
  EXPECT_EQ(drive.Variable("IZERO"), 50.5);
  EXPECT_EQ(Answer(drive, "IZERO=101"), "ERR 12 VALUE OUT OF RANGE\r\n-->");
  EXPECT_EQ(Answer(drive, "OPENUP OFF"), "-->");
  EXPECT_FALSE(drive.Unlocked());
  EXPECT_EQ(Answer(drive, "IZERO=20"), "ERR 30 SERVICE WORD REQUIRED\r\n-->");
  // Locking again keeps the value set while unlocked, and neither refused assignment, 101 or 20,
  // has replaced it.
  EXPECT_EQ(drive.Variable("IZERO"), 50.5);
}

TEST(DriveModelCommands, EchoAndPromptVariablesSwitchThemOff) {
  DriveModel drive;
  drive.Receive("ECHO=0\r", 0);
  // Command is used because Answer would expect an echo. The carriage return still gives CR LF
  // with the echo off, so the value starts on a new line.
  EXPECT_EQ(Command(drive, "READY"), "\r\n0\r\n-->");
  drive.Receive("PROMPT=0\r", 0);
  EXPECT_EQ(Command(drive, "READY"), "\r\n0\r\n");
}

TEST(DriveModelRecording, PlayListsTheRecordingInTheScopeLayout) {
  DriveModel drive;
  EXPECT_FALSE(drive.HasRecording());
  EXPECT_EQ(Answer(drive, "RECORD 4,2,\"VFB\",\"KP\""), "-->");
  ASSERT_TRUE(drive.HasRecording());
  const std::string play = Answer(drive, "PLAY");
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Collects the lines that end in CR LF; what follows the last one stays at start, where the
  // prompt is checked.
  for (std::size_t end; (end = play.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(play.substr(start, end - start));
  }
  EXPECT_EQ(play.substr(start), "-->");
  // Three heading lines plus the 4 samples asked for. The assertion also guards the indexing
  // below.
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_NE(lines[0].find("RECORDING"), std::string::npos);
  EXPECT_EQ(lines[1], "4,2");
  EXPECT_EQ(lines[2], "\"VFB\",\"KP\"");
  // VFB at rest plus the 5 Hz test sine, sampled every 1 ms; KP constant.
  EXPECT_EQ(lines[3], "0,20");
  // After 1 ms the sine is sin(2 * pi * 5 * 0.001), about 0.0314, so 3.1 fits an amplitude of
  // about 100.
  EXPECT_EQ(lines[4], "3.1,20");
}

TEST(DriveModelRecording, RecordChecksItsArguments) {
  // Arguments may be separated by spaces as well as commas. A sample count of 0 or 1001 is out of
  // range, and five names are accepted where six are not.
  const std::vector<AnswerCase> cases = {
      {"RECORD 10 1", "ERR 13 INVALID ARGUMENT\r\n-->"},
      {"RECORD 0 1 VFB", "ERR 12 VALUE OUT OF RANGE\r\n-->"},
      {"RECORD 1001 1 VFB", "ERR 12 VALUE OUT OF RANGE\r\n-->"},
      {"RECORD 10 0 VFB", "ERR 12 VALUE OUT OF RANGE\r\n-->"},
      {"RECORD 10 1 VFB NOPE", "ERR 11 UNKNOWN VARIABLE\r\n-->"},
      {"RECORD 10 1 A B C D E F", "ERR 13 INVALID ARGUMENT\r\n-->"},
      {"RECORD 10 1 PFB PRD VFB IMON PEXT", "-->"},
  };
  for (const AnswerCase& c : cases) {
    DriveModel drive;
    EXPECT_EQ(Answer(drive, c.line), c.answer) << c.line;
  }
}

TEST(DriveModelMotion, JogMovesTheMotorWhileEnabled) {
  DriveModel drive;
  drive.Receive("EN\r", 0);
  drive.Receive("J 223685\r", 0);  // 100 RPM with VNUM = VDEN = 1
  drive.Advance(0.6);              // one turn: 4096 counts
  EXPECT_EQ(drive.Variable("PFB"), 1234 + 4096);
  // PFB keeps counting, but PRD repeats with every turn, so a full turn brings it back to 1234.
  EXPECT_EQ(drive.Variable("PRD"), 1234);
  EXPECT_EQ(drive.Variable("VFB"), 223685);
  EXPECT_GT(*drive.Variable("IMON"), 0);
  drive.Receive("J 0\r", 0.6);
  // Advance takes a point in time, not a duration: the motor stands still from 0.6 to 2.
  drive.Advance(2);
  EXPECT_EQ(drive.Variable("PFB"), 1234 + 4096);
  drive.Receive("J -223685\r", 2);
  // Receive brings the motion up to its own time before the command acts: 0.3 s at 100 RPM takes
  // 2048 counts off 5330, leaving 3282.
  drive.Receive("DIS\r", 2.3);  // half a turn back, then stopped
  drive.Advance(5);
  EXPECT_EQ(drive.Variable("PFB"), 1234 + 2048);
  EXPECT_EQ(drive.Variable("VFB"), 0);
  EXPECT_EQ(drive.Variable("IMON"), 0);
}

TEST(DriveModelMotion, VelocityUnitsScaleTheJog) {
  DriveModel drive;
  // With VNUM at 4 the same speed needs a quarter of the number, 223685 / 4 = 55921.25, and so
  // gives the same 4096 counts.
  drive.SetVariable("VNUM", 4);
  drive.Receive("EN\r", 0);
  drive.Receive("J  55921.25\r", 0);  // 100 RPM at VNUM 4
  drive.Advance(0.6);
  EXPECT_EQ(drive.Variable("PFB"), 1234 + 4096);
  EXPECT_EQ(Answer(drive, "J 3000000"), "ERR 12 VALUE OUT OF RANGE\r\n-->");  // beyond VLIM
}

TEST(DriveModelMotion, ZeroModeHoldsTheResolverAtItsElectricalZero) {
  DriveModel drive;
  drive.Receive("ZERO 1\r", 0);
  drive.Advance(1);
  EXPECT_EQ(drive.Variable("PRD"), 1234);  // not while disabled
  drive.Receive("EN\r", 1);
  // ZERO 1 was sent before EN and is still in force, so enabling is enough to move PRD from 1234
  // to 12.
  drive.Advance(1.1);
  EXPECT_EQ(drive.Variable("PRD"), 12);
  EXPECT_EQ(Answer(drive, "P PRD", 1.2), "          12\r\n-->");
}

TEST(DriveModelMultiDrop, OnlyTheAddressedAxisAnswers) {
  DriveConfig first;
  DriveConfig second;
  second.axis = 'B';
  second.selected = false;
  DriveModel a(first);
  DriveModel b(second);
  // Gives both drives the same bytes, as on a shared wire. The braces evaluate left to right, so
  // the result is a's reply, then b's.
  auto line = [&](const std::string& bytes) {
    return std::vector<std::string>{a.Receive(bytes, 0), b.Receive(bytes, 0)};
  };
  EXPECT_EQ(line("READY\r"), (std::vector<std::string>{"READY\r\n0\r\n-->", ""}));
  // Lower case selects too; the addressed drive echoes the "\" it held back.
  EXPECT_EQ(line("\\"), (std::vector<std::string>{"", ""}));
  EXPECT_EQ(line("b"), (std::vector<std::string>{"", "\\b"}));
  EXPECT_EQ(line("\r"), (std::vector<std::string>{"", "\r\n-->"}));
  EXPECT_TRUE(b.Selected());
  EXPECT_FALSE(a.Selected());
  EXPECT_EQ(line("EN\r"), (std::vector<std::string>{"", "EN\r\n-->"}));
  EXPECT_TRUE(b.Enabled());
  EXPECT_FALSE(a.Enabled());
  // A "\" inside a line does not address anyone.
  EXPECT_EQ(line("X\\0\r"),
            (std::vector<std::string>{"", "X\\0\r\nERR 10 UNKNOWN COMMAND\r\n-->"}));
  // The first drive kept the default axis 0, so this selects it again and silences b.
  EXPECT_EQ(line("\\0\r"), (std::vector<std::string>{"\\0\r\n-->", ""}));
  // An address nobody has silences the line.
  EXPECT_EQ(line("\\7\rREADY\r"), (std::vector<std::string>{"", ""}));
}

TEST(DriveModelMultiDrop, AddrVariableMovesTheAxis) {
  DriveModel drive;
  drive.Receive("ADDR 3\r", 0);
  EXPECT_EQ(drive.Axis(), '3');
  // The old address now belongs to nobody here, so it deselects the drive until \3 calls it back.
  EXPECT_EQ(drive.Receive("\\0\r", 0), "");
  EXPECT_EQ(drive.Receive("\\3\r", 0), "\\3\r\n-->");
}

TEST(DriveModelFaults, EachFaultChangesTheAnswerToReady) {
  struct FaultCase {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*set)(DriveFaults&);
    std::string answer;
  };
  // The garbled echo has the lowest bit of each letter flipped, R to S and E to D for instance,
  // while the CR LF stays intact.
  const std::vector<FaultCase> cases = {
      {"none", [](DriveFaults&) {}, "READY\r\n0\r\n-->"},
      {"silent", [](DriveFaults& f) { f.silent = true; }, ""},
      {"no echo", [](DriveFaults& f) { f.noEcho = true; }, "\r\n0\r\n-->"},
      {"garbled echo", [](DriveFaults& f) { f.garbledEcho = true; }, "SD@EX\r\n0\r\n-->"},
      {"no prompt", [](DriveFaults& f) { f.noPrompt = true; }, "READY\r\n0\r\n"},
      {"errors", [](DriveFaults& f) { f.errAlways = true; },
       "READY\r\nERR 10 UNKNOWN COMMAND\r\n-->"},
  };
  for (const FaultCase& c : cases) {
    DriveModel drive;
    c.set(drive.Faults());
    // The whole reply is compared, since several faults change the echo that Answer would insist
    // on.
    EXPECT_EQ(drive.Receive("READY\r", 0), c.answer) << c.name;
  }
}

TEST(DriveModelFaults, GarbledEchoStillRunsTheCommand) {
  DriveModel drive;
  drive.Faults().garbledEcho = true;
  drive.Receive("KP=5\r", 0);
  // Only the copy sent back is altered; the command is read from the characters as they came in.
  EXPECT_EQ(drive.Variable("KP"), 5);
}

TEST(DriveModelFaults, ErrorsForEveryLineIncludeTheEmptyOne) {
  DriveModel drive;
  drive.Faults().errAlways = true;
  EXPECT_EQ(drive.Receive("\r", 0), "\r\nERR 10 UNKNOWN COMMAND\r\n-->");
}

}  // namespace
}  // namespace klvd
