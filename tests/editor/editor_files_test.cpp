/*
 * Exercises loading, saving and measuring the editor's text, with real files in a scratch
 * directory and a scripted keyboard and screen. Loading normalises the text, expanding tabs,
 * dropping trailing blanks and stopping at EXIT, while saving writes the lines as they stand with
 * CR LF. Error and full boxes wait for a key, so a case queues Enter, or Esc to abandon, before
 * the call. The last tests drive EditorLineSplitter directly through a recording sink, to show
 * that line ends do not depend on how the bytes are cut into reads.
 */
#include "editor/editor_files.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "editor/editor_buffer.h"
#include "kit/failing_sync.h"
#include "kit/file_bytes.h"
#include "kit/test_platform.h"
#include "screen/runtime_error.h"

namespace klvd {
namespace {

namespace fs = std::filesystem;

using test::ReadBytes;
using test::WriteBytes;

// Numbers from 1, so line n of the text is at index n - 1 after a load.
std::string NumberedLines(int count, const char* ending = "\r\n") {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "LINE" + std::to_string(i) + ending;
  return text;
}

std::vector<std::string> TextOf(const EditorBuffer& editor) {
  return {editor.Lines.begin(), editor.Lines.begin() + editor.EditorLineCount};
}

// A scratch directory and a bench whose editor is to load or save there.
class EditorFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/klvd-edf-XXXXXX";
    dir = mkdtemp(pattern);
    path = dir / "TEST.DVA";
    bench.display.Watch("ERROR - THE EDITOR IS FULL");
  }
  void TearDown() override {
    // Taking an error code keeps a failed clean-up from throwing.
    std::error_code error;
    fs::remove_all(dir, error);
  }
  // Loads `bytes` from the scratch file; a message box would need a key.
  bool Load(std::string_view bytes) {
    WriteBytes(path, bytes);
    return LoadEditorFile(bench.program, path.string());
  }
  bool EditorFullShown() const { return bench.display.TimesShown("ERROR - THE EDITOR IS FULL") > 0; }
  void SetText(const std::vector<std::string>& lines) {
    EditorBuffer& editor = bench.program.editor;
    // Lines of an earlier, longer text must not stay behind past the new count.
    ClearEditor(editor);
    for (std::size_t i = 0; i < lines.size(); ++i) editor.Lines[i] = lines[i];
    editor.EditorLineCount = static_cast<int>(lines.size());
  }
  // Lists what is in the directory, so that a temporary file left by a save shows up.
  std::vector<fs::path> Entries() const {
    std::vector<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(dir)) entries.push_back(entry.path().filename());
    return entries;
  }

  fs::path dir;
  fs::path path;
  test::TestBench bench;
};

TEST_F(EditorFilesTest, LoadingRules) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
  };
  // Trailing tabs go the same way as trailing blanks, and EXIT is recognised after that trimming,
  // but only from the first column and in capitals. In the case with tabs to every stop, X is at
  // column 8 counting from 0, YZ at 16, and two tabs lead from 18 to 24 and 32; 1234567 ends
  // before 39, so its tab adds one blank. The NUL strings are built with explicit lengths, since a
  // literal alone would end at the first NUL.
  const Case cases[] = {
      {"CR LF", "A\r\nB\r\n", {"A", "B"}},
      {"LF", "A\nB\n", {"A", "B"}},
      {"CR only", "A\rB\r", {"A", "B"}},
      {"mixed ends, empty lines kept", "A\r\n\nB\r\rC", {"A", "", "B", "", "C"}},
      {"LF CR is two ends", "A\n\rB", {"A", "", "B"}},
      {"last line without an end", "A\r\nB", {"A", "B"}},
      {"empty file", "", {""}},
      {"one line end", "\r\n", {""}},
      {"tab", "A\tB\r\n", {"A       B"}},
      {"tabs to every stop", "\tX\tYZ\t\t1234567\t.", {std::string(8, ' ') + "X" + std::string(7, ' ') +
                                                        "YZ" + std::string(14, ' ') + "1234567 ."}},
      {"tab after 8 characters", "12345678\tX", {"12345678        X"}},
      {"trailing blanks and tabs", "A  \t \r\nB \r\n", {"A", "B"}},
      {"only blanks", "     \r\n", {""}},
      {"EXIT ends the text", "A\r\nEXIT\r\nB\r\n", {"A"}},
      {"EXIT with blanks", "A\r\nEXIT   \r\nB\r\n", {"A"}},
      {"EXIT with a tab", "EXIT\t\r\nB\r\n", {""}},
      {"EXIT first", "EXIT\r\nB\r\n", {""}},
      {"exit in lower case", "exit\r\nB\r\n", {"exit", "B"}},
      {"EXIT after a blank", " EXIT\r\nB\r\n", {" EXIT", "B"}},
      {"EXIT inside a line", "EXITS\r\nB", {"EXITS", "B"}},
      {"NUL bytes kept", std::string("A\0B\r\n\0\r\n", 7), {std::string("A\0B", 3), std::string("\0", 1)}},
  };
  for (const Case& c : cases) {
    // The case with five lines has index 5 as the first line past its text, so a load that left
    // old lines standing would fail the check there.
    bench.program.editor.Lines[5] = "stale";
    EXPECT_TRUE(Load(c.bytes)) << c.name;
    const EditorBuffer& editor = bench.program.editor;
    EXPECT_EQ(TextOf(editor), c.lines) << c.name;
    EXPECT_EQ(editor.Lines[editor.EditorLineCount], "") << c.name;
    EXPECT_FALSE(EditorFullShown()) << c.name;
  }
}

TEST_F(EditorFilesTest, LineEndsSplitAcrossReadsCountOnce) {
  // The reads are 64 KiB: put the CR of a CR LF, and a tab, on the boundary.
  for (std::size_t length : {65535u, 65534u, 65536u}) {
    std::string first(length, 'x');
    ASSERT_TRUE(Load(first + "\r\nB\r\n"));
    EXPECT_EQ(TextOf(bench.program.editor), (std::vector<std::string>{first, "B"})) << length;
    std::string tabbed(length, 'y');
    ASSERT_TRUE(Load(tabbed + "\tZ"));
    // A tab fills up to the next multiple of 8, at least one blank: 65535 % 8 is 7, giving 1, and
    // 65536 % 8 is 0, giving 8.
    EXPECT_EQ(bench.program.editor.Lines[0], tabbed + std::string(8 - length % 8, ' ') + "Z") << length;
  }
}

TEST_F(EditorFilesTest, LoadAnnouncesPrintsDotsAndNamesTheDocument) {
  EditorBuffer& editor = bench.program.editor;
  editor.CurrentFileName = "TEST";
  editor.EditorModified = true;
  ASSERT_TRUE(Load("A\r\nB\r\nEXIT\r\nC\r\n"));
  std::string screen = bench.ScreenText();
  EXPECT_NE(screen.find("** LOADING ALL VARIABLES FROM DISK **"), std::string::npos) << screen;
  bool dots = false;  // one per line read, the EXIT line's included
  // rfind from position 0 tests the start of the row. Three dots stand for A, B and EXIT; the
  // blanks after them rule out a fourth for C, which is not read.
  for (int row = 2; row <= 24; ++row) dots = dots || bench.Row(row).rfind("...    ", 0) == 0;
  EXPECT_TRUE(dots) << screen;
  EXPECT_NE(screen.find("** ALL VARIABLES LOADED FROM DISK FILENAME -> TEST **"), std::string::npos)
      << screen;
  EXPECT_EQ(editor.DisplayName, "TEST");
  EXPECT_FALSE(editor.EditorModified);
}

TEST_F(EditorFilesTest, LineLimit) {
  struct Case {
    const char* name;
    std::string bytes;
    bool full;
    int count;
    const char* last;
  };
  const Case cases[] = {
      {"2000 lines", NumberedLines(2000), false, 2000, "LINE2000"},
      {"2001 lines, the last without an end", NumberedLines(2000) + "LINE2001", true, 2001, "LINE2001"},
      {"2001 lines", NumberedLines(2001), true, 2001, "LINE2001"},
      {"2500 lines", NumberedLines(2500), true, 2001, "LINE2001"},
      {"EXIT as line 2001", NumberedLines(2000) + "EXIT\r\nMORE\r\n", false, 2000, "LINE2000"},
      {"2000 lines and an empty one", NumberedLines(2000) + "\r\n", true, 2001, ""},
  };
  for (const Case& c : cases) {
    test::TestBench fresh;
    fresh.display.Watch("ERROR - THE EDITOR IS FULL");
    if (c.full) fresh.Key(13);  // closes the message box
    WriteBytes(path, c.bytes);
    EXPECT_TRUE(LoadEditorFile(fresh.program, path.string())) << c.name;
    const EditorBuffer& editor = fresh.program.editor;
    EXPECT_EQ(fresh.display.TimesShown("ERROR - THE EDITOR IS FULL") > 0, c.full) << c.name;
    EXPECT_EQ(editor.EditorLineCount, c.count) << c.name;
    EXPECT_EQ(editor.Lines[c.count - 1], c.last) << c.name;
    // With 2001 lines this is index 2001, the last of the buffer's 2002 slots, so a full text
    // still has an empty line after it.
    EXPECT_EQ(editor.Lines[c.count], "") << c.name;
    EXPECT_EQ(fresh.keyboard.Remaining(), 0u) << c.name;
  }
}

TEST_F(EditorFilesTest, HostileFilesLoadByTheSameRules) {
  // A 10 MB line, kept whole.
  ASSERT_TRUE(Load(std::string(10 * 1024 * 1024, 'Q') + "\r\nEND"));
  EXPECT_EQ(bench.program.editor.EditorLineCount, 2);
  EXPECT_EQ(bench.program.editor.Lines[0].size(), 10u * 1024 * 1024);
  EXPECT_EQ(bench.program.editor.Lines[1], "END");
  EXPECT_EQ(FreeTextSpace(bench.program), 0);  // larger than the text store

  // Millions of lines: reading stops at the limit.
  bench.Key(13);
  ASSERT_TRUE(Load(std::string(3'000'000, '\n')));
  EXPECT_EQ(bench.program.editor.EditorLineCount, 2001);
  EXPECT_TRUE(EditorFullShown());

  // Binary data: lines are wherever CR and LF fall, nothing else is lost.
  std::mt19937 random(7);
  std::string binary(1 << 20, '\0');
  for (char& c : binary) c = static_cast<char>(random());
  // About 2 bytes in 256 are CR or LF, so 1 MiB holds some 8000 line ends and the full box is
  // expected.
  bench.Key(13);
  bool loaded = Load(binary);
  EXPECT_TRUE(loaded);
  const EditorBuffer& editor = bench.program.editor;
  ASSERT_GE(editor.EditorLineCount, 1);
  ASSERT_LE(editor.EditorLineCount, 2001);
  for (int i = 0; i < editor.EditorLineCount; ++i) {
    EXPECT_EQ(editor.Lines[i].find_first_of("\r\n\t"), std::string::npos) << i;
    EXPECT_TRUE(editor.Lines[i].empty() || editor.Lines[i].back() != ' ') << i;
  }
}

// A failed open or read must be noticed before the buffer is cleared, so that the text and the
// display name survive. Enter in the error box makes the load return false; Esc throws
// CommandAbandoned instead.
TEST_F(EditorFilesTest, FilesThatCannotBeReadRaiseTheErrorAndKeepTheBuffer) {
  struct Case {
    const char* name;
    fs::path target;
    int key;
  };
  fs::create_directory(dir / "SUB");
  const Case cases[] = {
      {"missing file", dir / "NONE.DVA", 13},
      {"missing directory", dir / "NO" / "NONE.DVA", 13},
      {"a directory", dir / "SUB", 13},
  };
  for (const Case& c : cases) {
    SetText({"KEEP", "ME"});
    bench.program.editor.DisplayName = "OLD";
    bench.Key(c.key);  // closes the error box
    EXPECT_FALSE(LoadEditorFile(bench.program, c.target.string())) << c.name;
    EXPECT_EQ(TextOf(bench.program.editor), (std::vector<std::string>{"KEEP", "ME"})) << c.name;
    EXPECT_EQ(bench.program.editor.DisplayName, "OLD") << c.name;
    EXPECT_EQ(bench.keyboard.Remaining(), 0u) << c.name;
  }
  bench.Key(27);
  EXPECT_THROW(LoadEditorFile(bench.program, (dir / "NONE.DVA").string()), CommandAbandoned);
}

TEST_F(EditorFilesTest, SaveWritesCrLfLinesAsTheyAre) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    int first, last;
    std::string bytes;
  };
  const Case cases[] = {
      {"one empty line", {""}, 0, 0, "\r\n"},
      {"blanks and tabs kept", {"A  ", "\tB", ""}, 0, 2, "A  \r\n\tB\r\n\r\n"},
      {"a block", {"1", "2", "3", "4"}, 1, 2, "2\r\n3\r\n"},
      {"range clipped to the text", {"1", "2"}, -5, 99, "1\r\n2\r\n"},
  };
  for (const Case& c : cases) {
    SetText(c.lines);
    // Longer than what the cases write, so a leftover tail would show.
    WriteBytes(path, "OLD CONTENTS THAT ARE LONGER\r\n");
    EXPECT_TRUE(SaveEditorFile(bench.program, path.string(), c.first, c.last)) << c.name;
    EXPECT_EQ(ReadBytes(path), c.bytes) << c.name;
    EXPECT_EQ(Entries(), std::vector<fs::path>{"TEST.DVA"}) << c.name;  // no temporary left
  }
  // A long line goes out whole, and the dots go to the screen cursor.
  SetText({std::string(200000, 'L'), "S"});
  bench.program.screen.Locate(10, 5);
  ASSERT_TRUE(SaveEditorFile(bench.program, path.string(), 0, 1));
  EXPECT_EQ(ReadBytes(path), std::string(200000, 'L') + "\r\nS\r\n");
  EXPECT_EQ(bench.Row(10, 5, 6), "..");
}

// The saver gathers short lines into blocks of 64 KiB and writes a line of
// 64 KiB or more on its own; the loader reads 64 KiB at a time. Lines on
// either side of long ones, and line ends on those boundaries, must all come
// back from a save and a load.
TEST_F(EditorFilesTest, LinesAroundVeryLongLinesAreSavedAndLoadedBack) {
  constexpr std::size_t kChunk = 64 * 1024;
  auto longLine = [](std::size_t length, char c) { return std::string(length, c); };
  // `count` numbered short lines of `bytes` bytes each with their CR LF.
  auto shortLines = [](int count, std::size_t bytes = 10) {
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) {
      std::string number = std::to_string(i);
      lines.push_back("S" + std::string(bytes - 3 - number.size(), '0') + number);
    }
    return lines;
  };
  auto join = [](std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> lines;
    for (const auto& part : parts) lines.insert(lines.end(), part.begin(), part.end());
    return lines;
  };
  struct Case {
    const char* name;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"short lines, 64 KiB, short lines",
       join({shortLines(3), {longLine(kChunk, 'L')}, shortLines(3)})},
      {"one byte short of 64 KiB between short lines",
       join({shortLines(3), {longLine(kChunk - 1, 'L')}, shortLines(3)})},
      {"one byte past 64 KiB between short lines",
       join({shortLines(3), {longLine(kChunk + 1, 'L')}, shortLines(3)})},
      {"several long lines in a row", join({shortLines(2),
                                            {longLine(kChunk, 'A'), longLine(3 * kChunk + 7, 'B')},
                                            shortLines(2),
                                            {longLine(kChunk + 5, 'C')}})},
      {"a long line last", join({shortLines(5), {longLine(200000, 'L')}})},
      // 655 lines of 100 bytes are 65500: with a line of 34 the block is
      // 64 KiB exactly, with one of 33 a byte short, when the long line comes.
      {"a block of 64 KiB before a long line",
       join({shortLines(655, 100), {std::string(34, 'x')}, {longLine(kChunk, 'L')}, {"T"}})},
      {"a block just short of 64 KiB before a long line",
       join({shortLines(655, 100), {std::string(33, 'x')}, {longLine(kChunk, 'L')}, {"T"}})},
      // After "AB\r\n" a line of 64 KiB - 6 ends its CR LF at the end of the
      // first read, one of - 5 splits its CR LF across two reads, one of - 4
      // starts the second read with its CR LF.
      {"a CR LF ending the first read", join({{"AB"}, {longLine(kChunk - 6, 'L')}, shortLines(2)})},
      {"a CR LF split across two reads",
       join({{"AB"}, {longLine(kChunk - 5, 'L')}, shortLines(2)})},
      {"a CR LF starting the second read",
       join({{"AB"}, {longLine(kChunk - 4, 'L')}, shortLines(2)})},
      {"a long line after a nearly full block",
       join({shortLines(650, 100), {longLine(kChunk * 2, 'L')}, {"T"}})},
  };
  for (const Case& c : cases) {
    // SetText writes to the fixed lines without a check of its own.
    ASSERT_LE(c.lines.size(), std::size_t{EditorBuffer::EditorMaxLines}) << c.name;
    SetText(c.lines);
    const int last = static_cast<int>(c.lines.size()) - 1;
    ASSERT_TRUE(SaveEditorFile(bench.program, path.string(), 0, last)) << c.name;
    std::string expected;
    for (const std::string& line : c.lines) expected += line + "\r\n";
    const std::string saved = ReadBytes(path);
    // Size and equality are checked apart, so that a failure prints the sizes and not the whole
    // text.
    EXPECT_EQ(saved.size(), expected.size()) << c.name;
    EXPECT_TRUE(saved == expected) << c.name;

    // Without this a load that did nothing would still find the saved text in the buffer.
    ClearEditor(bench.program.editor);
    ASSERT_TRUE(LoadEditorFile(bench.program, path.string())) << c.name;
    const std::vector<std::string> loaded = TextOf(bench.program.editor);
    EXPECT_EQ(loaded.size(), c.lines.size()) << c.name;
    EXPECT_TRUE(loaded == c.lines) << c.name;
  }
}

// Saving must reach the file behind the link. Replacing the name TEST.DVA itself would turn the
// link into a plain file and leave REAL.DVA with the old text.
TEST_F(EditorFilesTest, SaveThroughALinkReplacesItsFileAndKeepsPermissions) {
  fs::path real = dir / "REAL.DVA";
  WriteBytes(real, "OLD\r\n");
  fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink(real, path);
  SetText({"NEW"});
  ASSERT_TRUE(SaveEditorFile(bench.program, path.string(), 0, 0));
  EXPECT_TRUE(fs::is_symlink(path));
  EXPECT_EQ(ReadBytes(real), "NEW\r\n");
  EXPECT_EQ(fs::status(real).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(EditorFilesTest, FailedSaveRaisesTheErrorAndLeavesTheOldFile) {
  const std::string old = "OLD\r\nFILE\r\n";
  WriteBytes(path, old);
  // With CR LF a line is 62 bytes, so the save needs 124000, far above the 4096 allowed below.
  std::vector<std::string> lines(2000, std::string(60, 'Z'));
  SetText(lines);

  // The file-size limit makes the writes fail part-way (EFBIG).
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default SIGXFSZ ends the process; ignored, it lets the write return EFBIG, which the saver
  // can report.
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Only the soft limit is lowered, so an ordinary process can raise it again afterwards.
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  bench.Key(13);
  bool saved_ok = SaveEditorFile(bench.program, path.string(), 0, 1999);
  // Restored before the checks, so that later files and test output are not cut off by the limit.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_FALSE(saved_ok);
  EXPECT_EQ(ReadBytes(path), old);
  EXPECT_EQ(Entries(), std::vector<fs::path>{"TEST.DVA"});
  EXPECT_EQ(bench.keyboard.Remaining(), 0u);  // the error box was shown and closed

  // A directory that does not exist: nothing is created; Esc abandons.
  bench.Key(27);
  EXPECT_THROW(SaveEditorFile(bench.program, (dir / "NO" / "X.DVA").string(), 0, 0), CommandAbandoned);
  EXPECT_FALSE(fs::exists(dir / "NO"));
}

// Every byte written, but the sync fails (the disk lost the write): the
// save is reported as failed and the old file stays.
TEST_F(EditorFilesTest, SaveWhoseSyncFailsRaisesTheErrorAndLeavesTheOldFile) {
  // The name asks for the failure: it contains test::kSyncFails.
  const fs::path target = dir / (std::string("MOTOR-") + test::kSyncFails + ".DVA");
  const std::string old = "OLD\r\nFILE\r\n";
  WriteBytes(target, old);
  SetText({"KP=100", "KV=300"});
  bench.display.Watch(RuntimeErrorLines(bench.program.branding, rte::kDiskMediaError)[1]);
  bench.Key(13);
  EXPECT_FALSE(SaveEditorFile(bench.program, target.string(), 0, 1));
  EXPECT_EQ(
      bench.display.TimesShown(RuntimeErrorLines(bench.program.branding, rte::kDiskMediaError)[1]),
      1);
  EXPECT_EQ(bench.keyboard.Remaining(), 0u);
  // The new text may therefore take the old file's place only after a successful sync.
  EXPECT_EQ(ReadBytes(target), old);
  EXPECT_EQ(Entries(), std::vector<fs::path>{target.filename()});
}

TEST_F(EditorFilesTest, BlockBytesAndTheTextStore) {
  SetText({"", "ABC", "12345"});
  // A line costs its length plus one, so an empty line still counts 1.
  EXPECT_EQ(BlockBytes(bench.program.editor, 0, 2), 1 + 4 + 6);
  EXPECT_EQ(BlockBytes(bench.program.editor, 1, 1), 4);
  EXPECT_EQ(BlockBytes(bench.program.editor, 2, 9), 6);  // lines past the text do not count

  // The store is charged with the text, the names and the session's strings.
  EditorBuffer& editor = bench.program.editor;
  editor.CurrentFileName = "SAMPLE";
  editor.DisplayName = "";
  // The text takes 11, as counted above, SAMPLE 6 + 1 and the empty display name 1.
  const std::int32_t base = kTextStoreBytes - 11 - 7 - 1 - 3;
  EXPECT_EQ(FreeTextSpace(bench.program), base);
  editor.Session.UndeleteLine = "GONE";
  EXPECT_EQ(FreeTextSpace(bench.program), base - 4);

  PasteBuffer paste;
  paste.Lines = {"XY", ""};
  paste.LineCount = 2;
  paste.ByteCount = 4;
  // A paste buffer is charged only once it is valid.
  EXPECT_EQ(FreeTextSpace(bench.program, paste), base - 4);  // not valid yet
  paste.Valid = true;
  EXPECT_EQ(FreeTextSpace(bench.program, paste), base - 4 - 4);
  // ByteCount still says 4, so the result of 0 shows that the charge comes from the lines
  // themselves and that the free space does not go below zero.
  paste.Lines = {std::string(kTextStoreBytes, 'P')};
  EXPECT_EQ(FreeTextSpace(bench.program, paste), 0);

  paste.Lines.clear();
  bench.Key(13);
  ShowFreeMemory(bench.program, paste);
  std::string shown;
  // Joins all 25 rows, so the test does not depend on where the box is drawn.
  for (int row = 1; row <= 25; ++row) shown += bench.Shown(row) + "\n";
  EXPECT_NE(shown.find("THE TOTAL EDITOR AND CUT/COPY SPACE FREE IS:"), std::string::npos) << shown;
  EXPECT_NE(shown.find(std::to_string(base - 4)), std::string::npos) << shown;
}

// Lines as the splitter hands them on; stops after `stopAfter` lines.
class RecordedLines final : public EditorLineSink {
 public:
  explicit RecordedLines(std::size_t stopAfter = SIZE_MAX) : stopAfter_(stopAfter) {}
  bool Text(const char* begin, const char* end) override {
    // Pieces are gathered until EndLine, because a line cut by a read can arrive in more than one
    // Text call.
    line_.append(begin, end);
    return true;
  }
  bool EndLine() override {
    lines.push_back(std::move(line_));
    // A moved-from string holds an unspecified value, so it is emptied before the next line.
    line_.clear();
    // False asks the splitter to stop: with a limit of 2 the second line is recorded and then the
    // answer is false.
    return lines.size() < stopAfter_;
  }
  std::vector<std::string> lines;

 private:
  std::size_t stopAfter_;
  std::string line_;
};

// `bytes` fed in pieces cut at `cuts` (offsets, in order).
std::vector<std::string> SplitInPieces(std::string_view bytes,
                                       const std::vector<std::size_t>& cuts) {
  // The cuts must be in rising order and within the bytes; two equal ones feed an empty piece.
  // Finish hands on a last line that has no end.
  RecordedLines sink;
  EditorLineSplitter splitter(sink);
  std::size_t from = 0;
  for (std::size_t cut : cuts) {
    splitter.Feed(bytes.data() + from, bytes.data() + cut);
    from = cut;
  }
  splitter.Feed(bytes.data() + from, bytes.data() + bytes.size());
  splitter.Finish();
  return sink.lines;
}

// The line ends come out the same wherever the reads cut the bytes, an
// empty read between two pieces included.
TEST(EditorLineSplitterTest, LinesDoNotDependOnWhereTheReadsCut) {
  struct Case {
    const char* bytes;
    std::vector<std::string> lines;
  };
  // In the third case the ends are CR, CR LF, LF and CR, which makes four empty lines. No bytes
  // give no line here, while LoadEditorFile turns an empty file into one empty line.
  const Case cases[] = {
      {"A\r\nB\r\n", {"A", "B"}},         {"A\rB\nC", {"A", "B", "C"}},
      {"\r\r\n\n\r", {"", "", "", ""}},   {"A\n\rB\r", {"A", "", "B"}},
      {"AB\r\n\r\nCD", {"AB", "", "CD"}}, {"", {}},
  };
  for (const Case& c : cases) {
    const std::string_view bytes = c.bytes;
    EXPECT_EQ(SplitInPieces(bytes, {}), c.lines) << c.bytes;
    for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
      EXPECT_EQ(SplitInPieces(bytes, {cut}), c.lines) << c.bytes << " cut at " << cut;
      // An empty piece between CR and LF must not make the splitter forget the CR; otherwise the
      // LF would count as a second end.
      EXPECT_EQ(SplitInPieces(bytes, {cut, cut}), c.lines) << c.bytes << " empty read at " << cut;
    }
    std::vector<std::size_t> everyByte;
    for (std::size_t i = 1; i < bytes.size(); ++i) everyByte.push_back(i);
    EXPECT_EQ(SplitInPieces(bytes, everyByte), c.lines) << c.bytes << " byte by byte";
  }
}

// The sink refuses after its second line, so Feed returns false and C and D, though in the same
// piece, are not handed on.
TEST(EditorLineSplitterTest, ASinkThatStopsGetsNothingMore) {
  const std::string bytes = "A\r\nB\r\nC\r\nD";
  RecordedLines sink(2);
  EditorLineSplitter splitter(sink);
  EXPECT_FALSE(splitter.Feed(bytes.data(), bytes.data() + bytes.size()));
  EXPECT_EQ(sink.lines, (std::vector<std::string>{"A", "B"}));
}

}  // namespace
}  // namespace klvd
