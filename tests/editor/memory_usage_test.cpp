#include "editor/memory_usage.h"

#include <gtest/gtest.h>

#include "editor/editor_buffer.h"
#include "kit/test_platform.h"

namespace klvd {
namespace {

void SetText(EditorBuffer& editor, const std::vector<std::string>& lines) {
  ClearEditor(editor);
  for (std::size_t i = 0; i < lines.size(); ++i) editor.Lines[i] = lines[i];
  editor.EditorLineCount = static_cast<int>(lines.size());
}

TEST(ProgramMemory, CountsWithAndWithoutComments) {
  struct Case {
    const char* line;
    int with, without;
  };
  const Case cases[] = {
      {"  ;12345", 9, 0},      // only a comment after blanks
      {"ABC  ;1234", 11, 4},   // the blanks before the comment go too
      {"", 1, 1},
      {"ABC", 4, 4},
      {";", 2, 0},
      {"A;B;C", 6, 2},         // the first ";" starts the comment
      {"\"A;B\"", 6, 3},       // quotes do not hide it
      {" X ;", 5, 3},          // leading blanks before text stay
  };
  for (const Case& c : cases) {
    EditorBuffer editor;
    SetText(editor, {c.line});
    ProgramMemoryCounts counts = CountProgramMemory(editor);
    EXPECT_EQ(counts.withComments, c.with) << c.line;
    EXPECT_EQ(counts.withoutComments, c.without) << c.line;
  }
  EditorBuffer editor;
  SetText(editor, {"  ;12345", "ABC  ;1234", ""});
  editor.Lines[3] = "NOT IN THE TEXT";
  ProgramMemoryCounts counts = CountProgramMemory(editor);
  EXPECT_EQ(counts.withComments, 21);
  EXPECT_EQ(counts.withoutComments, 5);

  // A full editor of long lines passes what 16 bits hold.
  SetText(editor, std::vector<std::string>(2000, std::string(40, 'X')));
  EXPECT_EQ(CountProgramMemory(editor).withoutComments, 82000);
}

TEST(ProgramMemory, PercentFree) {
  EXPECT_DOUBLE_EQ(PercentFreeDouble(1500, 1000), -50.0);
  EXPECT_FLOAT_EQ(PercentFreeSingle(1500, 1000), -50.0f);
  EXPECT_DOUBLE_EQ(PercentFreeDouble(9, 16000), 99.9);
  EXPECT_DOUBLE_EQ(PercentFreeDouble(1001, 1000), -0.1);  // toward minus infinity
  EXPECT_DOUBLE_EQ(PercentFreeDouble(0, 4000), 100.0);
  // 66 of 1000 is 93.4% free; the double-precision form comes out just
  // below 934 thousandths before rounding down, the single one does not.
  EXPECT_DOUBLE_EQ(PercentFreeDouble(66, 1000), 93.3);
  EXPECT_FLOAT_EQ(PercentFreeSingle(66, 1000), 93.4f);
}

class MemoryUsageDisplay : public ::testing::Test {
 protected:
  std::string ShownBox() const {
    std::string text;
    for (int row = 1; row <= 25; ++row) text += bench.Shown(row) + "\n";
    return text;
  }
  test::TestBench bench;
};

TEST_F(MemoryUsageDisplay, AsksForTheSizeAndShowsBothTotals) {
  SetText(bench.program.editor, {std::string(1499, 'A')});  // 1500 bytes
  bench.display.Watch("ENTER THE SIZE OF THE HX MEMORY: (4000 or 16000)");
  bench.display.Watch("16000");
  bench.Type("1000");
  bench.Keys({13, 'x'});
  ShowProgramMemoryUsage(bench.program);
  EXPECT_GT(bench.display.TimesShown("ENTER THE SIZE OF THE HX MEMORY: (4000 or 16000)"), 0);
  EXPECT_GT(bench.display.TimesShown("16000"), 0);  // the pre-filled default
  std::string box = ShownBox();
  EXPECT_NE(box.find("** PROGRAM MEMORY USAGE **"), std::string::npos) << box;
  EXPECT_NE(box.find("TOTAL BYTES WITH COMMENTS:     1500.00  ( -50.00% FREE) "), std::string::npos)
      << box;
  EXPECT_NE(box.find("TOTAL BYTES WITHOUT COMMENTS:  1500.00  ( -50.00% FREE)"), std::string::npos)
      << box;
  EXPECT_NE(box.find("(Percentages based on  1000 bytes of HX program space)"), std::string::npos)
      << box;
  EXPECT_NE(box.find("Press any key to continue . . ."), std::string::npos) << box;
  EXPECT_EQ(bench.program.editor.Session.MemorySize, 1000);
  EXPECT_EQ(bench.keyboard.Remaining(), 0u);
}

TEST_F(MemoryUsageDisplay, SizeOutOfRangeOrTabAsksAgainOtherKeysCancel) {
  EditorSession& session = bench.program.editor.Session;
  session.MemorySize = 4000;
  bench.display.Watch("** PROGRAM MEMORY USAGE **");
  bench.Type("999");
  bench.Key(13);  // too small: asked again
  bench.Type("16001");
  bench.Key(13);  // too large: asked again
  bench.Key(9);   // Tab: asked again
  bench.Key(-80);  // Down: asked again
  bench.Key(27);   // Esc: no display
  ShowProgramMemoryUsage(bench.program);
  EXPECT_EQ(bench.display.TimesShown("** PROGRAM MEMORY USAGE **"), 0);
  EXPECT_EQ(session.MemorySize, 4000);
  EXPECT_EQ(bench.keyboard.Remaining(), 0u);

  bench.Type("2500.5");  // five characters at most: "2500."
  bench.Keys({13, 13});
  ShowProgramMemoryUsage(bench.program);
  EXPECT_EQ(session.MemorySize, 2500);
  EXPECT_NE(ShownBox().find("(Percentages based on  2500 bytes of HX program space)"),
            std::string::npos)
      << ShownBox();
}

}  // namespace
}  // namespace klvd
