/*
 * Checks how files are found, replaced and newly made on a real file system. The fixture gives
 * every test an empty folder of its own, and the tests count its entries afterwards, so a
 * temporary file left behind shows up as an extra entry. A save runs in a fixed order: a FileSave
 * is built on a path, takes bytes through Write, and puts them under the target's name at Commit,
 * whose result is 0 or an errno value. WriteNewFile makes a file in one call and reports in the
 * same way.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "kit/failing_sync.h"
#include "kit/file_bytes.h"

namespace klvd {
namespace {

namespace fs = std::filesystem;

// The folder name holds the process id, so test programs running side by side do not share it.
// Tests within one process reuse the name, which works because the destructor removes the folder
// before the next test is built.
class FilesTest : public ::testing::Test {
 protected:
  FilesTest() : dir(fs::temp_directory_path() / ("klvd-files-" + std::to_string(getpid()))) {
    fs::create_directories(dir);
  }
  ~FilesTest() override { fs::remove_all(dir); }

  static std::string Read(const fs::path& path) { return test::ReadBytes(path); }
  static void Write(const fs::path& path, const std::string& bytes) {
    test::WriteBytes(path, bytes);
  }
  // Counts names directly in the folder, whatever their type; a link counts as one entry even if
  // its target is missing.
  int EntryCount() const {
    return static_cast<int>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
  }

  fs::path dir;
};

TEST_F(FilesTest, FindsANameThatDiffersOnlyInCase) {
  Write(dir / "test.dva", "x");
  // The answer carries the name as it is spelled on disk, not as it was asked for. An empty string
  // means that nothing matched.
  EXPECT_EQ(FindIgnoringCase((dir / "TEST.DVA").string()), (dir / "test.dva").string());
  EXPECT_EQ(FindIgnoringCase((dir / "test.dva").string()), (dir / "test.dva").string());
  EXPECT_EQ(FindIgnoringCase((dir / "OTHER.DVA").string()), "");
  // A link whose target is missing still counts as found, so the lookup has to go by the
  // directory's names and not by whether the target can be opened.
  fs::create_symlink(dir / "gone", dir / "dangling");
  EXPECT_EQ(FindIgnoringCase((dir / "dangling").string()), (dir / "dangling").string());
  EXPECT_EQ(FindIgnoringCase((dir / "nodir" / "x").string()), "");
}

TEST_F(FilesTest, CommitReplacesTheTargetKeepingItsPermissions) {
  fs::path target = dir / "KLVD.CNF";
  Write(target, "old");
  // 0640 is read and write for the owner and read for the group, the three bits expected after the
  // commit. A replacement made with default permissions would normally differ from them.
  chmod(target.c_str(), 0640);
  FileSave file(target.string());
  ASSERT_TRUE(file.Write("new "));
  ASSERT_TRUE(file.Write("bytes"));
  EXPECT_EQ(Read(target), "old");  // nothing visible before the commit
  EXPECT_EQ(file.Commit(), 0);
  EXPECT_EQ(Read(target), "new bytes");
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(EntryCount(), 1);
}

TEST_F(FilesTest, ALinkIsFollowedToTheFileItNames) {
  Write(dir / "real.cnf", "old");
  fs::create_symlink(dir / "real.cnf", dir / "link.cnf");
  FileSave file((dir / "link.cnf").string());
  file.Write("new");
  EXPECT_EQ(file.Commit(), 0);
  // Replacing the name that was given would turn the link into a plain file; the link has to
  // survive while the file behind it gets the new bytes.
  EXPECT_TRUE(fs::is_symlink(dir / "link.cnf"));
  EXPECT_EQ(Read(dir / "real.cnf"), "new");
}

TEST_F(FilesTest, AFailedOrAbandonedSaveLeavesTheOldFileAndNoTemporary) {
  fs::path target = dir / "KLVD.CNF";
  Write(target, "old");
  {
    FileSave abandoned(target.string());
    abandoned.Write("half");
  }
  EXPECT_EQ(Read(target), "old");
  EXPECT_EQ(EntryCount(), 1);

  // A file-size limit makes the write fail part way, as a full disk would.
  struct rlimit saved {};
  getrlimit(RLIMIT_FSIZE, &saved);
  struct rlimit small = saved;
  small.rlim_cur = 4;
  // By default SIGXFSZ ends the process when a write passes the limit. With the signal ignored,
  // the write fails with EFBIG instead.
  std::signal(SIGXFSZ, SIG_IGN);
  // The limit holds for the whole process, so it is lifted again before anything is checked. Only
  // the soft limit was lowered, which is why the saved value can be put back without privileges.
  // The text has 24 bytes, well past the limit of 4.
  setrlimit(RLIMIT_FSIZE, &small);
  int error = 0;
  {
    FileSave file(target.string());
    file.Write("far more than four bytes");
    error = file.Commit();
  }
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, SIG_DFL);
  EXPECT_EQ(error, EFBIG);
  EXPECT_EQ(Read(target), "old");
  EXPECT_EQ(EntryCount(), 1);

  // With no folder to write in, the error is known right after construction. Write then refuses
  // the bytes, and Commit repeats the same error.
  FileSave nowhere((dir / "missing" / "KLVD.CNF").string());
  EXPECT_EQ(nowhere.Error(), ENOENT);
  EXPECT_FALSE(nowhere.Write("x"));
  EXPECT_EQ(nowhere.Commit(), ENOENT);
}

TEST_F(FilesTest, ASyncThatFailsIsReportedAndKeepsTheOldFile) {
  // The bytes are written in full: only the sync tells that they are not on
  // the disk, and the rename must not go ahead without it.
  fs::path target = dir / (std::string("KLVD-") + test::kSyncFails + ".CNF");
  Write(target, "old");
  int error = 0;
  {
    FileSave file(target.string());
    EXPECT_TRUE(file.Write("new bytes"));
    error = file.Commit();
  }
  EXPECT_EQ(error, EIO);
  EXPECT_EQ(Read(target), "old");
  EXPECT_EQ(EntryCount(), 1);
}

// A new file is made only where nothing at all has the name: whatever is
// there (a file, a folder, a FIFO, a link, dangling or not) is taken and
// left exactly as it was, and nothing waits on a FIFO.
TEST_F(FilesTest, ANewFileIsMadeOnlyWhereTheNameIsFree) {
  const fs::path name = dir / "WATCH001.PNG";
  const fs::path elsewhere = dir / "elsewhere";
  struct Case {
    const char* what;
    std::function<void()> make;
  };
  const Case cases[] = {
      {"a regular file", [&] { Write(name, "old"); }},
      {"a folder", [&] { fs::create_directory(name); }},
      {"a FIFO nobody reads", [&] { ASSERT_EQ(mkfifo(name.c_str(), 0600), 0); }},
      {"a link to a file",
       [&] {
         Write(elsewhere, "old");
         fs::create_symlink(elsewhere, name);
       }},
      {"a dangling link", [&] { fs::create_symlink(elsewhere, name); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.make();
    // symlink_status looks at the link itself. Following it would report the target's type and
    // miss a link that had been replaced by a file.
    const fs::file_type before = fs::symlink_status(name).type();
    EXPECT_EQ(WriteNewFile(name.string(), "new"), EEXIST);
    EXPECT_EQ(fs::symlink_status(name).type(), before);
    // This check does follow links, so the old bytes are also compared in the case of a link to a
    // file.
    if (fs::is_regular_file(name)) {
      EXPECT_EQ(Read(name), "old");
    }
    // Only the link-to-a-file case makes this file itself. In the dangling case its appearance
    // would mean that the link had been followed and its target created.
    EXPECT_EQ(fs::exists(elsewhere), std::string(c.what) == "a link to a file")
        << "nothing made through the link";
    // Removing a link leaves its target alone, so both names are cleared to give the next case a
    // free name.
    fs::remove_all(name);
    fs::remove_all(elsewhere);
  }
  EXPECT_EQ(WriteNewFile(name.string(), "new bytes"), 0);
  EXPECT_EQ(Read(name), "new bytes");
  EXPECT_EQ(EntryCount(), 1);
}

TEST_F(FilesTest, ANewFileThatCannotBeWrittenIsReportedAndRemoved) {
  const fs::path lost = dir / (std::string("NEW-") + test::kSyncFails + ".PNG");
  EXPECT_EQ(WriteNewFile(lost.string(), "bytes"), EIO);
  // Checking the status of the name itself means that even a leftover dangling link would count as
  // something left behind.
  EXPECT_FALSE(fs::exists(fs::symlink_status(lost))) << "the partial file is left";
  EXPECT_EQ(WriteNewFile((dir / "no-folder" / "NEW.PNG").string(), "bytes"), ENOENT);
  EXPECT_EQ(EntryCount(), 0);
}

// A FIFO under the target's name, with a reader or without, reached
// directly or through a link: written through and left a FIFO, never
// replaced by a file; with nobody reading, an error at once.
TEST_F(FilesTest, AFifoIsWrittenThroughAndNeverReplaced) {
  struct Case {
    const char* name;
    bool throughLink;
    bool reader;
  };
  const Case cases[] = {
      {"a FIFO with a reader", false, true},
      {"a link to a FIFO with a reader", true, true},
      {"a FIFO nobody reads", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path fifo = dir / "PIPE.DVA";
    const fs::path target = c.throughLink ? dir / "LINK.DVA" : fifo;
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    if (c.throughLink) fs::create_symlink(fifo, target);
    int readEnd = -1;
    // Opening without blocking lets the read end exist before there is a writer. It stays open
    // during the save, since a FIFO without a reader refuses a non-blocking writer with ENXIO.
    if (c.reader) readEnd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    EXPECT_EQ(SaveWayFor(target.string()), SaveWay::WriteThrough);
    {
      FileSave file(target.string());
      file.Write("KP=20\r\n");
      EXPECT_EQ(file.Commit(), c.reader ? 0 : ENXIO);
    }
    if (c.reader) {
      char bytes[16] = {};
      // The 7 bytes are K, P, =, 2, 0, CR and LF. The buffer is zeroed and larger than that, so it
      // can be read as a terminated string below.
      EXPECT_EQ(read(readEnd, bytes, sizeof bytes), 7);
      EXPECT_EQ(std::string(bytes), "KP=20\r\n");
      close(readEnd);
    }
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(fifo)));
    if (c.throughLink) {
      EXPECT_TRUE(fs::is_symlink(fs::symlink_status(target)));
    }
    EXPECT_EQ(EntryCount(), c.throughLink ? 2 : 1);
    // Without a link both paths are the same; the second remove then finds nothing, which is not
    // an error.
    fs::remove(target);
    fs::remove(fifo);
  }
  EXPECT_EQ(SaveWayFor((dir / "new.dva").string()), SaveWay::Replace);
}

}  // namespace
}  // namespace klvd
