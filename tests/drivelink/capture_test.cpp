#include "drivelink/capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivelink/serial.h"
#include "drivelink/terminal_mode.h"
#include "editor/editor_files.h"
#include "link_fixture.h"

namespace klvd::test {
namespace {

class CaptureTest : public LinkTest {
 protected:
  // Lines beyond EditorLineCount are left out, so leftovers there cannot upset a comparison.
  std::vector<std::string> EditorText() const {
    const EditorBuffer& e = program.editor;
    return {e.Lines.begin(), e.Lines.begin() + e.EditorLineCount};
  }
};

TEST_F(CaptureTest, BatchesBecomeOneEditorLinePerCarriageReturn) {
  struct Case {
    const char* name;
    std::vector<std::string> batches;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"stopped right after the start", {}, {""}},
      {"CR LF gives one line per line shown", {"AB\r\nCD\r\n"}, {"AB", "CD", ""}},
      {"a lone LF starts no line", {"A\nB"}, {"AB"}},
      {"a lone CR does", {"A\rB"}, {"A", "B"}},
      {"bell, ack and backspace are not stored", {"A\x07\x06\x08" "B\x15\r"}, {"AB", ""}},
      {"a line goes on across batches", {"AB", "C\r", "\nD"}, {"ABC", "D"}},
      {"a line longer than the window stays one line", {std::string(130, 'x') + "\r\n"},
       {std::string(130, 'x'), ""}},
      {"codes 128 and above are stored", {"\xB0\xFF\r"}, {"\xB0\xFF", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Old text in two lines shows whether the start of a capture discards it: the row without
    // batches must end with a single empty line.
    program.editor.Lines[0] = "old";
    program.editor.Lines[1] = "older";
    program.editor.EditorLineCount = 2;
    StartCapture(program);
    EXPECT_TRUE(program.CaptureActive);
    for (const std::string& batch : c.batches) CaptureText(program, batch);
    EXPECT_EQ(StopCapture(program), 1);
    EXPECT_FALSE(program.CaptureActive);
    EXPECT_TRUE(program.editor.EditorModified);
    EXPECT_EQ(EditorText(), c.lines);
  }
  const std::string window = WindowText();
  EXPECT_NE(window.find("** HX COMMUNICATIONS CAPTURE TO EDITOR **"), std::string::npos) << window;
  EXPECT_NE(window.find("** DATA CAPTURE TO EDITOR STOPPED **"), std::string::npos) << window;
  EXPECT_EQ(window.find("MORE THAN"), std::string::npos) << window;
}

TEST_F(CaptureTest, The2001stCarriageReturnWrapsToLineZero) {
  StartCapture(program);
  std::string batch;
  for (int k = 0; k < EditorBuffer::EditorMaxLines; ++k) batch += "L" + std::to_string(k) + "\r\n";
  CaptureText(program, batch + "L2000");
  EXPECT_FALSE(program.CaptureWrapped);
  CaptureText(program, "\r\nNEW0\r\nNEW1");
  EXPECT_TRUE(program.CaptureWrapped);
  EXPECT_EQ(program.editor.Lines[0], "NEW0");
  EXPECT_EQ(program.editor.Lines[1], "NEW1");
  EXPECT_EQ(program.editor.Lines[2], "L2");
  EXPECT_EQ(program.editor.Lines[2000], "L2000");

  StopCapture(program);
  EXPECT_FALSE(program.CaptureWrapped);
  EXPECT_FALSE(program.CaptureActive);
  EXPECT_EQ(program.editor.EditorLineCount, EditorBuffer::EditorMaxLines);
  const std::string window = WindowText();
  EXPECT_NE(window.find("** MORE THAN 2000 LINES OF DATA WAS CAPTURED, THE FIRST **\n"
                        "** LINES WERE OVERWRITTEN, THE LAST LINE NUMBER IS  2 **\n"),
            std::string::npos)
      << window;
}

TEST_F(CaptureTest, LowTextStoreStopsTheCaptureWithoutStoringTheBatch) {
  StartCapture(program);
  CaptureText(program, std::string(kTextStoreBytes - 100000, 'a'));
  // Free space just above the threshold still stores a batch, however long.
  const std::int32_t free = FreeTextSpace(program);
  // Each character takes one byte, so this leaves exactly 5001 free. The check looks at the space
  // before the batch, not after it: "cc" is still stored at 5001 and brings the space down to
  // 4999, where the next batch is refused.
  CaptureText(program, std::string(static_cast<std::size_t>(free - 5001), 'b'));
  ASSERT_EQ(FreeTextSpace(program), 5001);
  CaptureText(program, "cc");
  EXPECT_TRUE(program.CaptureActive);
  ASSERT_EQ(FreeTextSpace(program), 4999);

  RecordScreens();
  // The error box waits for a key, so the key is scheduled before the batch that raises the box.
  AnswerLater(13);
  CaptureText(program, "\rdd");
  EXPECT_FALSE(program.CaptureActive);
  EXPECT_GT(ScreensShowing("ERROR - OUT OF MEMORY FOR DATA"), 0);
  // The refused batch begins with a return; a count still at 1 shows that not even that was
  // handled.
  EXPECT_EQ(program.editor.EditorLineCount, 1);
  EXPECT_EQ(program.editor.Lines[0].substr(program.editor.Lines[0].size() - 3), "bcc");
  EXPECT_NE(WindowText().find("** DATA CAPTURE TO EDITOR STOPPED **"), std::string::npos);
}

// After a wrap the lines past the one being filled still hold text: the
// free-space test has to count them.
TEST_F(CaptureTest, WrappedCaptureCountsTheOverwrittenLinesAsUsed) {
  StartCapture(program);
  const std::string line(522, 'w');
  std::string batch;
  for (int k = 0; k <= EditorBuffer::EditorMaxLines; ++k) batch += line + "\r";
  CaptureText(program, batch);
  ASSERT_TRUE(program.CaptureWrapped);
  RecordScreens();
  AnswerLater(13);
  CaptureText(program, "more");
  EXPECT_FALSE(program.CaptureActive);
  EXPECT_GT(ScreensShowing("ERROR - OUT OF MEMORY FOR DATA"), 0);
  EXPECT_EQ(program.editor.Lines[0], "");
}

TEST_F(CaptureTest, ShowIncomingHandsTheDrivesOutputToTheCapture) {
  OpenSim();
  StartCapture(program);
  ComWrite(program, "A=1\r");
  // Half a second of clock time lets the echo, the error text and the prompt arrive, so that one
  // ShowIncoming call can pass them on together.
  const double until = Now() + 0.5;
  while (Now() < until) ComWaitUntil(program, until);
  ShowIncoming(program);
  StopCapture(program);
  EXPECT_EQ(EditorText(), (std::vector<std::string>{"A=1", "ERR 10 UNKNOWN COMMAND", "-->"}));
}

}  // namespace
}  // namespace klvd::test
