// Saves onto a full disk: a small tmpfs (mounted here, which needs root)
// filled to the last page. Every kind of save must leave the previous file
// as it was, leave no half-written file behind and show the disk-full box.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "editor/editor_buffer.h"
#include "editor/editor_files.h"
#include "kit/file_bytes.h"
#include "kit/test_platform.h"
#include "scope/save_to_disk.h"
#include "screen/runtime_error.h"
#include "screen/terminal_window.h"
#include "shell/configuration.h"

namespace klvd {
namespace {

namespace fs = std::filesystem;

using test::ReadBytes;

// Gives each test a small disk of its own, mounted at dir and made the current directory. SetUp
// can stop part-way with a skip and TearDown still runs, so dir, mounted and old each record a
// step that has been done and has to be undone.
class DiskFullTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "mounting the small disk needs root";
    char pattern[] = "/tmp/klvd-diskfull-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    if (mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k") != 0) {
      // Kept before fs::remove, which may overwrite errno.
      int err = errno;
      fs::remove(dir);
      // Tells TearDown that there is no directory left to remove.
      dir.clear();
      GTEST_SKIP() << "cannot mount a tmpfs: " << std::strerror(err);
    }
    mounted = true;
    old = fs::current_path();
    fs::current_path(dir);
    program.colors.NormalAttr = 0x1F;
    program.colors.ReverseAttr = 0x70;
    TerminalReset(program);
    bench.display.Watch(RuntimeErrorLines(program.branding, rte::kDiskFull)[1]);
  }
  void TearDown() override {
    // The order matters: a mount that is a process's current directory is busy and cannot be
    // unmounted, and the mount point can be removed only once nothing is mounted on it.
    if (!old.empty()) fs::current_path(old);
    if (mounted) umount(dir.c_str());
    if (!dir.empty()) fs::remove(dir);
  }

  // Writes `name` with `bytes`, then fills the disk to the last byte.
  void PreviousFileThenFull(const std::string& name, const std::string& bytes) {
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before the filler takes the rest of the disk.
    std::ofstream(dir / name, std::ios::binary) << bytes;
    std::ofstream filler(dir / "FILLER", std::ios::binary);
    std::string block(4096, 'F');
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
    }
  }

  void SetText(int lines) {
    EditorBuffer& editor = program.editor;
    for (int i = 0; i < lines; ++i) editor.Lines[i] = "KP" + std::to_string(i) + "=12345678901234567890";
    editor.EditorLineCount = lines;
    editor.EditorModified = true;
  }

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
    // Directory order is unspecified, and the names are compared as a list.
    std::sort(names.begin(), names.end());
    return names;
  }

  test::TestBench bench;
  Program& program = bench.program;
  fs::path dir;
  fs::path old;
  bool mounted = false;
};

TEST_F(DiskFullTest, EverySaveKeepsThePreviousFileAndShowsError61) {
  struct Case {
    const char* what;
    const char* file;           // the previous file
    std::function<bool(Program&)> save;  // true when it reports success
    std::vector<int> keys;  // the dialog's acceptance and overwrite answer, the box
  };
  const Case cases[] = {
      {"editor save",
       "PUMP.DVA",
       [](Program& p) { return SaveEditorFile(p, "PUMP.DVA", 0, p.editor.EditorLineCount - 1); },
       {13}},
      {"block save",
       "BLOCK.DVA",
       [](Program& p) { return SaveEditorFile(p, "BLOCK.DVA", 2, 900); },
       {13}},
      {"variables to disk",
       "SAMPLE.DVA",
       [](Program& p) {
         // The type gives SAMPLE the extension DVA, so the save meets the previous file and asks
         // before overwriting, which the 'y' answers.
         SetDocumentType(p, DocumentKind::AllVariables);
         return SaveToDisk(p);
       },
       {13, 'y', 13}},
      {"scope data to disk",
       "SAMPLE.CSV",
       [](Program& p) {
         SetDocumentType(p, DocumentKind::ScopeData);
         return SaveToDisk(p);
       },
       {13, 'y', 13}},
      {"configuration",
       "KLVD.CNF",
       [](Program& p) { return SaveConfiguration(p, "KLVD.CNF").saved; },
       {13, 13}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Empties the disk, filler included, so that the next previous file can be written.
    for (const auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());
    // Restarts the count, so that a box from an earlier case cannot satisfy this one.
    bench.display.watched.clear();
    bench.display.Watch(RuntimeErrorLines(program.branding, rte::kDiskFull)[1]);
    program.editor.CurrentFileName = "SAMPLE";
    const std::string previous = "PREVIOUS\r\nCONTENT\r\n";
    PreviousFileThenFull(c.file, previous);
    SetText(1000);
    // Scope data is given the lines of a recording in place of the KP lines: three head lines,
    // then numbers.
    if (std::string(c.what) == "scope data to disk") {
      program.editor.Lines[0] = "HX RECORDING";
      program.editor.Lines[1] = "2,1";
      program.editor.Lines[2] = "\"PFB\"";
      for (int i = 3; i < 1000; ++i) program.editor.Lines[i] = std::to_string(i * 1000);
    }
    for (int key : c.keys) bench.Key(key);

    // Starts as true, so a save that ends in the exception also fails the check below.
    bool saved = true;
    try {
      saved = c.save(program);
    } catch (const test::OutOfScriptedInput&) {
      // Caught here so that the remaining cases still run.
      ADD_FAILURE() << "the save waited for another key:\n" << bench.ScreenText();
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadBytes(dir / c.file), previous);
    std::vector<std::string> expected = {"FILLER", c.file};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(), expected) << "a partial file was left";
    EXPECT_GE(bench.display.TimesShown(RuntimeErrorLines(program.branding, rte::kDiskFull)[1]), 1)
        << bench.ScreenText();
    EXPECT_EQ(bench.keyboard.Remaining(), 0u);
  }
}

// The same call fails and then succeeds once the filler is gone, so a failed save must leave
// nothing that blocks the next. One Enter is queued, for the first call's box.
TEST_F(DiskFullTest, SaveSucceedsOnceThereIsRoomAgain) {
  PreviousFileThenFull("PUMP.DVA", "OLD\r\n");
  SetText(200);
  bench.Key(13);
  EXPECT_FALSE(SaveEditorFile(program, "PUMP.DVA", 0, 199));
  fs::remove(dir / "FILLER");
  EXPECT_TRUE(SaveEditorFile(program, "PUMP.DVA", 0, 199));
  // The first line is 24 characters and its CR LF makes 26, so 30 take in the four of KP1= as
  // well.
  EXPECT_EQ(ReadBytes(dir / "PUMP.DVA").substr(0, 30), "KP0=12345678901234567890\r\nKP1=");
}

}  // namespace
}  // namespace klvd
