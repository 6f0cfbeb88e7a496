/*
 * Checks how the variable settings in a file are compared with a listing from the drive. A line is
 * split into name and value, two values are judged equal or not, and CompareVariables reports one
 * result per variable in the order of the file. A last check decides whether an answer counts as a
 * listing at all. These are plain functions on text, so no link or simulated drive is needed.
 */
#include "drivelink/variable_diff.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace klvd {
namespace {

TEST(VariableDiffTest, LinesAreReadAsTheTransferSendsThem) {
  struct Case {
    const char* line;
    bool sets;
    const char* name;
    const char* value;
  };
  // A name ends at a blank or an equals sign and keeps its letter case. A value keeps its inner
  // blanks, as in "5 Y". "MY VAR=5" is refused as a whole and not read as MY set to "VAR=5".
  const Case cases[] = {
      {"KP=100", true, "KP", "100"},
      {"KP = 100", true, "KP", "100"},
      {"KP  =  100   ; gain", true, "KP", "100"},
      {"kp 100", true, "kp", "100"},
      {"  KV   300  ", true, "KV", "300"},
      {"X = 5 Y", true, "X", "5 Y"},
      {"; KP=100", false, "", ""},
      {"   ; only a comment", false, "", ""},
      {"", false, "", ""},
      {"   ", false, "", ""},
      {"EN", false, "", ""},        // a command
      {"KP", false, "", ""},        // asks for the value, sets nothing
      {"KP=", false, "", ""},       // no value
      {"= 5", false, "", ""},       // no name
      {"MY VAR=5", false, "", ""},  // not one word
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    VariableSetting setting;
    ASSERT_EQ(ParseVariableSetting(c.line, setting), c.sets);
    // When the line sets nothing, the contents of setting are not looked at.
    if (!c.sets) continue;
    EXPECT_EQ(setting.name, c.name);
    EXPECT_EQ(setting.value, c.value);
  }
}

TEST(VariableDiffTest, ValuesCompareAsNumbersWhenBothAreNumbers) {
  struct Case {
    const char* file;
    const char* drive;
    bool same;
  };
  // Unless both sides are complete decimal numbers they are compared as text, ignoring case.
  // "0x10" is therefore not 16 and "1e" is not 1, while "inf" matches itself as text.
  const Case cases[] = {
      {"1", "1.000", true}, {"+1", "1", true},       {".5", "0.5", true},   {"1E3", "1000", true},
      {"-0", "0", true},    {"2.5e-1", ".25", true}, {"20", "20.1", false}, {"-1", "1", false},
      {"ON", "on", true},   {"10 Y", "10", false},   {"1.0.0", "1", false}, {"0x10", "16", false},
      {"inf", "inf", true}, {"1e", "1", false},      {"abc", "abd", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " vs " + c.drive);
    EXPECT_EQ(SameVariableValue(c.file, c.drive), c.same);
  }
}

TEST(VariableDiffTest, EachVariableIsSameDifferentOrUnknown) {
  const std::vector<std::string> file = {
      "; tuned by hand", "KP = 20.000 ; gain", "kv=300", "", "NOSUCH=1", "EN", "ACC 1000"};
  const std::vector<std::string> drive = {"ACC=1000", "KP=20", "KV=150"};
  const VariableDiff diff = CompareVariables(file, drive);

  std::vector<std::string> report;
  for (const VariableComparison& variable : diff.variables)
    report.push_back(DescribeComparison(variable));
  // Names match whatever their case, but the report prints them as the file does: kv is found as
  // KV.
  EXPECT_EQ(report, (std::vector<std::string>{"KP: same", "kv: differs: file 300 drive 150",
                                              "NOSUCH: unknown to the drive", "ACC: same"}));
  EXPECT_EQ(diff.variables[1].lineIndex, 2);
  EXPECT_EQ(diff.otherLines, std::vector<int>{5});
  EXPECT_FALSE(diff.AllSame());
  EXPECT_EQ(diff.CountOf(VariableState::Differs), 1);
  EXPECT_EQ(diff.CountOf(VariableState::Unknown), 1);
}

// Set twice, a variable ends with the last value: comparing the first line
// would call a drive that already matches different (and sending it would
// leave the wrong value).
TEST(VariableDiffTest, TheLastSettingOfAVariableIsTheOneCompared) {
  const std::vector<std::string> drive = {"KP=20"};
  struct Case {
    std::vector<std::string> file;
    VariableState state;
    int lineIndex;
  };
  const Case cases[] = {
      {{"KP=10", "KP=20"}, VariableState::Same, 1},
      {{"KP=20", "kp=10"}, VariableState::Differs, 1},
      {{"KP=20", "; KP=10"}, VariableState::Same, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.back());
    const VariableDiff diff = CompareVariables(c.file, drive);
    // There is one entry per variable, not one per line that sets it.
    ASSERT_EQ(diff.variables.size(), 1u);
    EXPECT_EQ(diff.variables[0].state, c.state);
    EXPECT_EQ(diff.variables[0].lineIndex, c.lineIndex);
  }
}

TEST(VariableDiffTest, TheListingsHeadingIsNotAVariable) {
  const std::vector<std::string> drive = {"; Halvex Unit TL VARIABLES", "TLKT=0.52"};
  const VariableDiff diff = CompareVariables({"; Halvex Unit TL VARIABLES", "TLKT=.52"}, drive);
  ASSERT_EQ(diff.variables.size(), 1u);
  EXPECT_TRUE(diff.AllSame());
  // The heading is not taken for a command either.
  EXPECT_TRUE(diff.otherLines.empty());
}

TEST(VariableListing, OnlyAnAnswerWithVariablesAndNoErrIsAListing) {
  struct Case {
    std::vector<std::string> lines;
    bool listing;
  };
  // One ERR line rejects the whole answer, even beside a valid setting, in any letter case and
  // after leading blanks. ERR must stand as a whole word, so a variable named ERRORS is accepted.
  const Case cases[] = {
      {{"ACC=1000", "KP=20"}, true},
      {{"; Halvex Unit TL VARIABLES", "TLIMAX=200"}, true},
      {{"ERR 99 UNKNOWN COMMAND"}, false},
      {{"KP=20", "err 10 UNKNOWN COMMAND"}, false},
      {{"  ERR=1"}, false},
      {{""}, false},  // what a lone bell line leaves
      {{"; only a heading"}, false},
      {{"UNKNOWNCOMMAND"}, false},
      {{"ERRORS=0", "KP=20"}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(IsVariableListing(c.lines), c.listing) << c.lines.back();
}

}  // namespace
}  // namespace klvd
