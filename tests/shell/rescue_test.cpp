/*
 * Checks that unsaved editor text ends up in a .RESCUE file and that the next start announces it.
 * Each test gets its own folder under /tmp as HomeDir, most fill the editor through SetText, and
 * the rescue functions then run on the bench's program. Files are compared as raw bytes,
 * announcements through the text on the screen.
 */
#include "shell/rescue.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "kit/file_bytes.h"
#include "kit/test_platform.h"

namespace klvd {
namespace {

namespace fs = std::filesystem;

using test::ReadBytes;

class RescueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/klvd-rescue-XXXXXX";
    dir = mkdtemp(pattern);
    bench.program.HomeDir = dir.string() + "/";
  }
  void TearDown() override { fs::remove_all(dir); }

  // Overwrites lines from index 0 and leaves later ones as they were, so EditorLineCount alone
  // marks the end of the text. The modified flag is set here because WriteRescueFile returns false
  // without it.
  void SetText(std::vector<std::string> lines) {
    EditorBuffer& editor = bench.program.editor;
    for (std::size_t i = 0; i < lines.size(); ++i) editor.Lines[i] = lines[i];
    editor.EditorLineCount = static_cast<int>(lines.size());
    editor.EditorModified = true;
  }

  test::TestBench bench;
  fs::path dir;
};

TEST_F(RescueTest, NameIsBesideTheCurrentFile) {
  struct Case {
    std::string current;
    std::string expected;  // "~/" is HomeDir
  };
  const Case cases[] = {
      {"SAMPLE", "~/SAMPLE.RESCUE"},
      {"PUMP.DVA", "~/PUMP.DVA.RESCUE"},
      {"", "~/KLVD.RESCUE"},
      {"sub/AXIS", "~/sub/AXIS.RESCUE"},
      {"/var/tmp/X.PRG", "/var/tmp/X.PRG.RESCUE"},
  };
  for (const Case& c : cases) {
    bench.program.editor.CurrentFileName = c.current;
    std::string expected = c.expected;
    if (expected.rfind("~/", 0) == 0) expected = bench.program.HomeDir + expected.substr(2);
    EXPECT_EQ(RescueFileName(bench.program), expected) << c.current;
  }
}

TEST_F(RescueTest, WritesTheModifiedTextLineByLineWithItsBytes) {
  bench.program.editor.CurrentFileName = "PUMP";
  // The explicit length 3 keeps the NUL inside the line; without it the string would end after
  // "A".
  SetText({"KP=120", std::string("A\0B", 3), "", "\x1b[2J\xff"});
  // A line past the text must not be written.
  bench.program.editor.Lines[4] = "STALE";

  ASSERT_TRUE(WriteRescueFile(bench.program));
  // The 22 bytes are 8 for KP=120, 5 for the line with the NUL, 2 for the empty line and 7 for the
  // last one, each count including its CR LF.
  EXPECT_EQ(ReadBytes(dir / "PUMP.RESCUE"),
            std::string("KP=120\r\nA\0B\r\n\r\n\x1b[2J\xff\r\n", 22));
  EXPECT_FALSE(fs::exists(dir / "PUMP.RESCUE.tmp"));
}

TEST_F(RescueTest, UnmodifiedEditorLeavesNoFile) {
  SetText({"KP=120"});
  bench.program.editor.EditorModified = false;
  EXPECT_FALSE(WriteRescueFile(bench.program));
  EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(RescueTest, ReplacesAnEarlierRescueOnlyWhenComplete) {
  bench.program.editor.CurrentFileName = "PUMP";
  SetText({"NEW"});
  {
    // The temporary stream closes at the end of this statement, so the old content is on disk
    // before the rescue is written.
    std::ofstream(dir / "PUMP.RESCUE") << "OLD\r\n";
  }
  ASSERT_TRUE(WriteRescueFile(bench.program));
  EXPECT_EQ(ReadBytes(dir / "PUMP.RESCUE"), "NEW\r\n");

  // A folder in place of the temporary file: the write fails and the
  // earlier rescue stays.
  fs::create_directory(dir / "PUMP.RESCUE.tmp");
  SetText({"NEWER"});
  EXPECT_FALSE(WriteRescueFile(bench.program));
  EXPECT_EQ(ReadBytes(dir / "PUMP.RESCUE"), "NEW\r\n");
}

TEST_F(RescueTest, MissingFolderFailsQuietly) {
  bench.program.editor.CurrentFileName = "gone/PUMP";
  SetText({"KP=1"});
  EXPECT_FALSE(WriteRescueFile(bench.program));
}

TEST_F(RescueTest, NextStartAnnouncesEachRescueFile) {
  for (const char* name : {"B.RESCUE", "A.DVA.RESCUE", "C.RESCUE.tmp", "D.TXT"})
    std::ofstream(dir / name) << "X\r\n";
  // B is created first but A is expected first: the names come back sorted, and neither the
  // unfinished .tmp nor the .TXT file is among them.
  EXPECT_EQ(FindRescueFiles(bench.program.HomeDir),
            (std::vector<std::string>{"A.DVA.RESCUE", "B.RESCUE"}));

  AnnounceRescueFiles(bench.program);
  std::string screen = bench.ScreenText();
  EXPECT_NE(screen.find("THE EDITOR TEXT OF THE LAST RUN IS IN A.DVA.RESCUE"), std::string::npos)
      << screen;
  EXPECT_NE(screen.find("THE EDITOR TEXT OF THE LAST RUN IS IN B.RESCUE"), std::string::npos)
      << screen;
}

}  // namespace
}  // namespace klvd
