#include "scope/scope_data.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "editor/editor_buffer.h"
#include "kit/test_platform.h"
#include "screen/terminal_window.h"

namespace klvd {
namespace {

// Expected wherever a number does not fit a float: 1e999 is held here and -1e39 at its negative,
// so no infinity reaches the maxima and minima.
constexpr float kLargest = std::numeric_limits<float>::max();

// Replaces the whole buffer. The clear comes first so that lines of an earlier, longer text cannot
// remain below the new one. The line count never falls below 1, so an empty vector gives one blank
// line. There is no bounds check: the caller must pass no more lines than the buffer holds.
void Fill(EditorBuffer& editor, const std::vector<std::string>& lines) {
  ClearEditor(editor);
  for (std::size_t i = 0; i < lines.size(); ++i) editor.Lines[i] = lines[i];
  editor.EditorLineCount = std::max<int>(1, static_cast<int>(lines.size()));
}

// Copies the counted lines only, so a comparison with the result also checks EditorLineCount but
// says nothing about what lies beyond it.
std::vector<std::string> Text(const EditorBuffer& editor) {
  return {editor.Lines.begin(), editor.Lines.begin() + editor.EditorLineCount};
}

using Row = std::vector<float>;

// One buffer text and the data expected from it. The length of names sets how many channels are
// compared, so max, min and each row of values need at least that many entries.
struct ParseCase {
  const char* what;
  std::vector<std::string> lines;
  int sampleCount;
  int interval;
  int channelCount;
  std::vector<std::string> names;  // the used channels' names
  std::vector<Row> values;         // the used channels of every sample
  // Includes the starting 0, so a channel of -5, -6, -7 has the maximum 0 and not -5.
  Row max;
  Row min;
};

TEST(ParseScopeData, ReadsTheBufferAsTheDriveSentIt) {
  const ParseCase cases[] = {
      {"two channels; max and min start at 0",
       {"HX RECORDING", "3,2", "\"PFB\",\"VFB\"", "10,-5", "20,-6", "30,-7"},
       3, 2, 2, {"PFB", "VFB"},
       {{10, -5}, {20, -6}, {30, -7}}, {30, 0}, {0, -7}},
      {"count and interval rounded halves to even",
       {"HX RECORDING", "2.5,3.5", "\"A\"", "1", "2"},
       2, 4, 1, {"A"}, {{1}, {2}}, {2}, {0}},
      {"one channel: the name is line 2 without its first and last character",
       {"HX RECORDING", "1,1", "'IMON]", "-4"},
       1, 1, 1, {"IMON"}, {{-4}}, {0}, {-4}},
      {"missing fields read 0",
       {"HX RECORDING", "2,1", "\"A\",\"B\",\"C\"", "1,2", "4"},
       2, 1, 3, {"A", "B", "C"}, {{1, 2, 0}, {4, 0, 0}}, {4, 2, 0}, {0, 0, 0}},
      {"seven names: channelCount 7, five channels parsed",
       {"HX RECORDING", "1,1", "\"A\",\"B\",\"C\",\"D\",\"E\",\"F\",\"G\"", "1,2,3,4,5,6,7"},
       1, 1, 7, {"A", "B", "C", "D", "E"}, {{1, 2, 3, 4, 5}}, {1, 2, 3, 4, 5}, {0, 0, 0, 0, 0}},
      {"numbers read leniently",
       {"HX RECORDING", " 3 samples, 7.2 units", "\"A\",\"B\"", "  12abc,", "+.5,1E2", "x,-2.5e-1"},
       3, 7, 2, {"A", "B"}, {{12, 0}, {0.5f, 100}, {0, -0.25f}}, {12, 100}, {0, -0.25f}},
      {"beyond single precision held at the largest float; NaN text reads 0",
       {"HX RECORDING", "2,1", "\"A\",\"B\"", "1e999,-1e39", "NAN,1e38"},
       2, 1, 2, {"A", "B"}, {{kLargest, -kLargest}, {0, 1e38f}}, {kLargest, 1e38f}, {0, -kLargest}},
      {"sample lines beyond the buffer read as zeros",
       {"HX RECORDING", "3,1", "\"A\"", "5"},
       3, 1, 1, {"A"}, {{5}, {0}, {0}}, {5}, {0}},
      {"line 1 without a comma: interval 0",
       {"HX RECORDING", "1", "\"A\"", "9"},
       1, 0, 1, {"A"}, {{9}}, {9}, {0}},
      {"count and interval held in the 16-bit range",
       {"HX RECORDING", "-40000,99999", "\"A\"", "1"},
       -32768, 32767, 1, {"A"}, {}, {0}, {0}},
      {"no sample count: no samples",
       {"HX RECORDING", "abc", "\"A\"", "1"},
       0, 0, 1, {"A"}, {}, {0}, {0}},
      {"an empty name and a name without its closing quote",
       {"HX RECORDING", "0,1", "\"\",\"B\",\"C"},
       0, 1, 3, {"", "B", "C"}, {}, {0, 0, 0}, {0, 0, 0}},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.what);
    EditorBuffer editor;
    Fill(editor, c.lines);
    std::string progress;
    // Joining the pieces checks their order and wording together, however the parser splits them
    // into calls.
    ScopeDataSet data = ParseScopeData(editor, [&](std::string_view t) { progress += t; });
    EXPECT_EQ(data.sampleCount, c.sampleCount);
    EXPECT_EQ(data.interval, c.interval);
    EXPECT_EQ(data.channelCount, c.channelCount);
    const int used = static_cast<int>(c.names.size());
    // Must stop the test on a mismatch, because the loops below index the expected vectors by this
    // count.
    ASSERT_EQ(data.UsedChannels(), used);
    for (int k = 0; k < used; ++k) {
      const auto ch = static_cast<std::size_t>(k);
      EXPECT_EQ(data.names[ch], c.names[ch]) << "channel " << k + 1;
      EXPECT_EQ(data.max[ch], c.max[ch]) << "channel " << k + 1;
      EXPECT_EQ(data.min[ch], c.min[ch]) << "channel " << k + 1;
    }
    // Slots beyond the used channels must stay blank; in the seven-name case there are none left
    // to check.
    for (std::size_t k = static_cast<std::size_t>(used); k < kScopeMaxChannels; ++k)
      EXPECT_EQ(data.names[k], "");
    ASSERT_EQ(data.values.size(), c.values.size());
    for (std::size_t i = 0; i < c.values.size(); ++i)
      for (int k = 0; k < used; ++k)
        EXPECT_EQ(data.values[i][static_cast<std::size_t>(k)], c.values[i][static_cast<std::size_t>(k)])
            << "sample " << i + 1 << " channel " << k + 1;
    // The heading brings one dot of its own and each stored sample adds another, so three samples
    // end in four dots.
    EXPECT_EQ(progress, "CONVERTING DATA ." + std::string(c.values.size(), '.') + "\r\n");
  }
}

TEST(ParseScopeData, SamplesStopAtTheLastLineTheBufferCanHold) {
  EditorBuffer editor;
  editor.Lines[0] = "HX RECORDING";
  editor.Lines[1] = "32767,1";
  editor.Lines[2] = "\"A\"";
  // Fills the sample lines with 1 and then marks only the last one with 7, so reading 7 back
  // proves that the final buffer line was reached.
  for (int i = 3; i < EditorBuffer::EditorMaxLines; ++i) editor.Lines[static_cast<std::size_t>(i)] = "1";
  editor.Lines[EditorBuffer::EditorMaxLines - 1] = "7";
  editor.EditorLineCount = EditorBuffer::EditorMaxLines;
  int dots = 0;
  // Matches a lone dot exactly. The heading's dot arrives within a longer text and is not counted,
  // which leaves one dot per sample.
  ScopeDataSet data = ParseScopeData(editor, [&](std::string_view t) { dots += t == "."; });
  EXPECT_EQ(data.sampleCount, 32767);
  ASSERT_EQ(data.values.size(), static_cast<std::size_t>(EditorBuffer::EditorMaxLines - 3));
  EXPECT_EQ(data.values.back()[0], 7);
  EXPECT_EQ(dots, EditorBuffer::EditorMaxLines - 3);
}

TEST(ParseScopeData, ProgressGoesToTheTerminalWindow) {
  test::TestBench bench;
  TerminalReset(bench.program);
  Fill(bench.program.editor, {"HX RECORDING", "2,1", "\"A\"", "1", "2"});
  std::string echoed;
  bench.program.TerminalEcho = [&](std::string_view t) { echoed += t; };
  ScopeDataSet data = ParseScopeData(bench.program);
  EXPECT_EQ(data.values.size(), 2u);
  // Two samples: the heading's dot plus two more, then the line end.
  EXPECT_EQ(echoed, "CONVERTING DATA ...\r\n");
}

TEST(IsScopeRecording, OnlyUpperCaseRecordingOnLineZeroCounts) {
  struct Case {
    std::vector<std::string> lines;
    bool recording;
  };
  const Case cases[] = {
      {{"HX RECORDING", "1,1", "ERR 65 NO DATA RECORDED"}, true},  // line 2 does not decide
      {{"hx recording", "1,1", "\"A\""}, false},
      {{"XRECORDINGX"}, true},
      {{"HX PLAY", "HX RECORDING"}, false},
      {{""}, false},
  };
  for (const Case& c : cases) {
    EditorBuffer editor;
    Fill(editor, c.lines);
    EXPECT_EQ(IsScopeRecording(editor), c.recording) << c.lines[0];
  }
}

// Follows the parser's rules for the count: halves go to the even neighbour, so 2.5 gives 2 and
// 3.5 gives 4, while 1e9 is held at 32767.
TEST(ScopeSampleCount, RoundsTheNumberBeforeTheFirstComma) {
  const std::pair<const char*, int> cases[] = {
      {"10,1", 10}, {"2.5,1", 2}, {"3.5", 4}, {"", 0}, {"-7,2", -7}, {"1e9,1", 32767}};
  for (const auto& [line, count] : cases) {
    EditorBuffer editor;
    Fill(editor, {"HX RECORDING", line});
    EXPECT_EQ(ScopeSampleCount(editor), count) << line;
  }
}

struct StripCase {
  const char* what;
  std::vector<std::string> before;
  std::vector<std::string> after;
  // Counts the lines visited, not the lines changed: a line without a comma still earns its dot.
  int dots;
};

TEST(StripScopeTimeColumn, TakesTheTextUpToTheFirstCommaOffLinesTwoToSamplesPlusThree) {
  const StripCase cases[] = {
      {"a saved file; the last sample is the buffer's last line",
       {"HX RECORDING", "2,1", "\"TIME\",\"A\",\"B\"", " 0,1,2", " .0005,3,4"},
       {"HX RECORDING", "2,1", "\"A\",\"B\"", "1,2", "3,4"}, 3},
      {"fewer samples than lines: later lines keep their time",
       {"HX RECORDING", "1,1", "\"TIME\",\"A\"", " 0,1", " .0005,2", " .001,3"},
       {"HX RECORDING", "1,1", "\"A\"", "1", "2", " .001,3"}, 3},
      {"a line without a comma stays; added quotes and blanks stay after the comma",
       {"HX RECORDING", "2,1", "\"TIME\" , \"A\"", "0.0", "\"0\", 5"},
       {"HX RECORDING", "2,1", " \"A\"", "0.0", " 5"}, 3},
      {"no samples: only the names line",
       {"HX RECORDING", "0,1", "\"TIME\",\"A\"", " 0,1", " .0005,2", " .001,3"},
       {"HX RECORDING", "0,1", "\"A\"", "1", " .0005,2", " .001,3"}, 2},
      {"header only", {"HX RECORDING", "5,1"}, {"HX RECORDING", "5,1"}, 0},
  };
  for (const StripCase& c : cases) {
    SCOPED_TRACE(c.what);
    EditorBuffer editor;
    Fill(editor, c.before);
    int dots = 0;
    StripScopeTimeColumn(editor, [&](std::string_view t) { dots += t == "."; });
    EXPECT_EQ(Text(editor), c.after);
    EXPECT_EQ(dots, c.dots);
    // Nothing past the text was touched.
    EXPECT_EQ(editor.Lines[c.before.size()], "");
  }
}

TEST(ReportBadScopeData, TheDrivesErrorSixtyFiveOnLineTwoNamesTheRecordCommand) {
  const std::string noData = "NO DATA IS RECORDED... SEE THE RECORD COMMAND";  // one row at width 45
  const std::string notValid = "SCOPE DATA NOT VALID";
  struct Case {
    std::vector<std::string> lines;
    bool noRecording;
  };
  const Case cases[] = {
      {{"HX PLAY", "0,0", "ERR 65 NO DATA RECORDED"}, true},
      {{"HX PLAY", "0,0", "ERR 13 INVALID ARGUMENT"}, false},
      {{"HX PLAY", "0,0", "", "ERR 65"}, false},
      {{"VKP=1"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines.back());
    test::TestBench bench;
    Fill(bench.program.editor, c.lines);
    bench.display.Watch(noData);
    bench.display.Watch(notValid);
    // Queued before the call, since the message box waits for a key and the test has no chance to
    // press one later.
    bench.Key(13);
    ReportBadScopeData(bench.program);
    // Checking both texts shows that one message replaces the other and that they are not shown
    // together.
    EXPECT_EQ(bench.display.TimesShown(noData) > 0, c.noRecording);
    EXPECT_EQ(bench.display.TimesShown(notValid) > 0, !c.noRecording);
    EXPECT_EQ(bench.display.tones, 1);
  }
}

}  // namespace
}  // namespace klvd
