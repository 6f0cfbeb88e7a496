#include "drivelink/variable_poll.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivelink/link_fixture.h"

namespace klvd {
namespace {

TEST(PollFieldsTest, FieldsAreReadWholeOrNotAtAll) {
  struct Case {
    const char* line;
    std::size_t count;
    bool ok;
    std::vector<double> values;
  };
  const Case cases[] = {
      {"        1234         100", 2, true, {1234, 100}},
      // A negative value filling its field runs into the one before it.
      {"        1234-1234567.890", 2, true, {1234, -1234567.890}},
      {"   1.5E+03  -2", 2, true, {1500, -2}},
      {"12.5", 1, true, {12.5}},
      {"        1234", 2, false, {}},
      {"  1234  100  7", 2, false, {}},
      {"  12ab", 1, false, {}},
      {"  1E", 1, false, {}},
      {"  .", 1, false, {}},
      {"  1E999", 1, false, {}},
      {"", 1, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<double> values;
    std::vector<std::string> texts;
    EXPECT_EQ(ReadPollFields(c.line, c.count, values, texts), c.ok);
    if (c.ok) {
      EXPECT_EQ(values, c.values);
    }
  }
}

TEST(PollFieldsTest, TheTextsAreTheDrivesTrimmed) {
  std::vector<double> values;
  std::vector<std::string> texts;
  ASSERT_TRUE(ReadPollFields("     -12.500         .25", 2, values, texts));
  EXPECT_EQ(texts, (std::vector<std::string>{"-12.500", ".25"}));
}

TEST(PollFieldsTest, TheWireLimitCountsEverythingTheDriveSends) {
  // "P PFB" echoes as 7 characters, one field of 12, CR LF, "-->": 24.
  EXPECT_DOUBLE_EQ(PollWireLimit(9600, "P PFB", 1), 960.0 / 24);
  EXPECT_DOUBLE_EQ(PollWireLimit(19200, "P PFB VFB", 2), 1920.0 / (11 + 24 + 5));
}

class VariablePollTest : public test::LinkTest {};

TEST_F(VariablePollTest, TheDriveAnswersEveryName) {
  OpenSim();
  Drive().Receive("EN\r", Now());
  const std::string command = PollCommandFor({"PFB", "VFB", "IMON"});
  EXPECT_EQ(command, "P PFB VFB IMON");
  const PollAnswer answer = PollVariables(program, command, 3);
  ASSERT_EQ(answer.outcome, PollOutcome::Answered) << answer.driveText;
  EXPECT_EQ(answer.values, (std::vector<double>{*Drive().Variable("PFB"), 0, 0.4}));
  EXPECT_EQ(answer.texts.size(), 3u);
  EXPECT_EQ(test::SentTexts(*wire), (std::vector<std::string>{"P PFB VFB IMON"}));
  // The command went in one piece: every character of it at the same moment,
  // and the carriage return only after its echo had come.
  const std::size_t end = command.size();
  ASSERT_EQ(wire->written, command + "\r");
  EXPECT_EQ(wire->times[0], wire->times[end - 1]);
  EXPECT_GT(wire->times[end], wire->times[end - 1]);
}

TEST_F(VariablePollTest, EachWayOfFailingIsToldApart) {
  void (*const garbled)(DriveFaults&) = [](DriveFaults& f) { f.garbledEcho = true; };
  struct Case {
    const char* name;
    std::string command;
    void (*fault)(DriveFaults&);
    PollOutcome outcome;
    const char* driveText;
  };
  const Case cases[] = {
      {"unknown name", "P PFB NOSUCH", [](DriveFaults&) {}, PollOutcome::DriveError,
       "ERR 11 UNKNOWN VARIABLE"},
      {"silent", "P PFB VFB", [](DriveFaults& f) { f.silent = true; }, PollOutcome::NoAnswer, ""},
      {"no prompt", "P PFB VFB", [](DriveFaults& f) { f.noPrompt = true; }, PollOutcome::NoAnswer,
       nullptr},
      // A garbled echo: the command the drive took is not the one sent.
      {"garbled echo", "P PFB VFB", garbled, PollOutcome::BadAnswer, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::SimBench fresh;
    ASSERT_NO_FATAL_FAILURE(fresh.OpenSim());
    c.fault(fresh.serial.drive.Drive().Faults());
    const double start = fresh.clock.now;
    const PollAnswer answer = PollVariables(fresh.program, c.command, 2);
    EXPECT_EQ(answer.outcome, c.outcome) << answer.driveText;
    if (c.driveText != nullptr) {
      EXPECT_EQ(answer.driveText, c.driveText);
    }
    EXPECT_TRUE(answer.values.empty());
    // A line whose echo did not come back right is dropped, never run.
    if (c.fault == garbled) {
      EXPECT_EQ(fresh.log->written, c.command + "\x1b") << "the drive was told to run it";
    }
    // A failed poll gives up within a few seconds, so the watch goes on.
    EXPECT_LT(fresh.clock.now - start, 8.0);
  }
}

TEST_F(VariablePollTest, APollAfterASilenceStartsClean) {
  OpenSim();
  Drive().Faults().silent = true;
  EXPECT_EQ(PollVariables(program, "P PFB", 1).outcome, PollOutcome::NoAnswer);
  Drive().Faults().silent = false;
  // The drive saw nothing of the last poll; the escape after it leaves
  // nothing of it in the drive's line either way.
  const PollAnswer answer = PollVariables(program, "P PFB", 1);
  EXPECT_EQ(answer.outcome, PollOutcome::Answered) << answer.driveText;
  EXPECT_EQ(answer.values, (std::vector<double>{*Drive().Variable("PFB")}));
}

}  // namespace
}  // namespace klvd
