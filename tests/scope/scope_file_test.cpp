/*
 * Gives ScopeFileLines a buffer and checks the lines meant for the file: title and counts
 * unchanged, a quoted TIME name added, and each sample preceded by its time in seconds.
 */
#include "scope/scope_file.h"

#include <gtest/gtest.h>

#include "editor/editor_buffer.h"

namespace klvd {
namespace {

TEST(ScopeFileLines, AddTheTimeColumn) {
  EditorBuffer editor;
  const char* text[] = {"HX RECORDING", "12,1", "\"PFB\",\"VFB\"", "1,2", "3,4", "5,6",
                        "7,8", "9,10", "11,12", "13,14", "15,16", "17,18", "19,20", "21,22",
                        "23,24"};
  editor.EditorLineCount = 15;
  for (int i = 0; i < 15; ++i) editor.Lines[i] = text[i];
  std::vector<std::string> lines = ScopeFileLines(editor);
  ASSERT_EQ(lines.size(), 15u);
  EXPECT_EQ(lines[0], "HX RECORDING");
  EXPECT_EQ(lines[1], "12,1");
  EXPECT_EQ(lines[2], "\"TIME\",\"PFB\",\"VFB\"");
  EXPECT_EQ(lines[3], " 0,1,2");
  EXPECT_EQ(lines[4], " .0005,3,4");
  // Sample n lies at (n - 1) x interval / 2000 seconds, here 9 x 1 / 2000 = .0045.
  EXPECT_EQ(lines[12], " .0045,19,20");  // the tenth sample line
  EXPECT_EQ(lines[14], " .0055,23,24");
}

TEST(ScopeFileLines, IntervalIsReadAsARealAndShortBuffersStayWhole) {
  EditorBuffer editor;
  editor.EditorLineCount = 5;
  editor.Lines[0] = "HX RECORDING";
  editor.Lines[1] = "2,2.5";
  editor.Lines[2] = "\"A\"";
  editor.Lines[3] = "1";
  editor.Lines[4] = "2";
  std::vector<std::string> lines = ScopeFileLines(editor);
  // The fraction counts: 1 x 2.5 / 2000 = .00125, where an interval rounded to 2 would give .001.
  EXPECT_EQ(lines[4], " .00125,2");

  // A new buffer has one blank line and no names line, so no TIME name may be added.
  EditorBuffer one;
  EXPECT_EQ(ScopeFileLines(one), std::vector<std::string>{""});
}

}  // namespace
}  // namespace klvd
