// The transcript: the terminal window's lines as they are completed, in a
// file of their own, with or without the time each line was shown.
#include "shell/transcript.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "kit/file_bytes.h"
#include "kit/test_platform.h"
#include "kit/work_folder.h"
#include "screen/terminal_window.h"

namespace klvd {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::system_clock;

using test::ReadBytes;

// The local time zone is UTC while a test runs, so the stamps are known.
class TranscriptTest : public ::testing::Test {
 protected:
  TranscriptTest() {
    const char* tz = std::getenv("TZ");
    if (tz != nullptr) oldTz_ = tz;
    hadTz_ = tz != nullptr;
    setenv("TZ", "UTC", 1);
    tzset();
  }
  ~TranscriptTest() override {
    if (hadTz_) {
      setenv("TZ", oldTz_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

  std::unique_ptr<Transcript> Open(bool timestamps) {
    std::string error;
    auto transcript = Transcript::Open(path.string(), timestamps, &error, [this] { return now; });
    EXPECT_NE(transcript, nullptr) << error;
    return transcript;
  }

  test::WorkFolder folder{"klvd-transcript-"};
  fs::path path = folder.Path() / "session.txt";
  // 2027-01-04 12:34:56.789 UTC
  system_clock::time_point now =
      system_clock::time_point(std::chrono::seconds(1799066096)) + milliseconds(789);

 private:
  std::string oldTz_;
  bool hadTz_ = false;
};

// What the window shows, line by line: overwriting after a carriage return,
// backspace, ack and nak spelled out, the other control characters dropped,
// CP437 as UTF-8; the unfinished last line written on closing.
TEST_F(TranscriptTest, HoldsTheWindowsLinesAsPlainText) {
  struct Case {
    const char* what;
    std::string shown;
    std::string file;
  };
  const Case cases[] = {
      {"an exchange", "\r\n** OPENING COM1 AT 9600 BAUD **\r\n-->READY\r\n0\r\n-->",
       "\n** OPENING COM1 AT 9600 BAUD **\n-->READY\n0\n-->\n"},
      {"a notice", "\n\r** ALL VARIABLES RECEIVED FROM HX **\n\r",
       "\n** ALL VARIABLES RECEIVED FROM HX **\n"},
      {"overwritten", "abcdef\rXY\r\n", "XYcdef\n"},
      {"backspace", "KPX\b=1\r\n", "KP=1\n"},
      {"controls", "A\x1b[2J\x07\tB\x0c\r\n", "A[2JB\n"},
      {"ack and nak", "\x06\x15\r\n", "<ack><nak>\n"},
      {"CP437", std::string("\xC9\xCD\xBB \x7F \xE1\r\n"), "\u2554\u2550\u2557 \u2302 \u00DF\n"},
      {"no line end", "-->", "-->\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(path);
    auto transcript = Open(false);
    transcript->Feed(c.shown);
    EXPECT_EQ(transcript->Close(), 0);
    EXPECT_EQ(ReadBytes(path), c.file);
  }
}

// Each line is in the file as soon as it is complete; the line still being
// shown is not, until it is.
TEST_F(TranscriptTest, ALineIsWrittenWhenItIsComplete) {
  auto transcript = Open(false);
  transcript->Feed("-->READ");
  EXPECT_EQ(ReadBytes(path), "");
  transcript->Feed("Y\r");
  EXPECT_EQ(ReadBytes(path), "");
  transcript->Feed("\n0\r\n-->");
  EXPECT_EQ(ReadBytes(path), "-->READY\n0\n");
  transcript->Close();
  EXPECT_EQ(ReadBytes(path), "-->READY\n0\n-->\n");
  // Nothing after the close.
  transcript->Feed("late\r\n");
  EXPECT_EQ(ReadBytes(path), "-->READY\n0\n-->\n");
}

// A line carries the time its first character was shown, to the
// millisecond; an empty line is the time alone.
TEST_F(TranscriptTest, TimestampsAreTheLocalTimeEachLineBegan) {
  auto transcript = Open(true);
  transcript->Feed("-->READ");
  now += milliseconds(40);
  transcript->Feed("Y\r\n");
  now += milliseconds(1211);
  transcript->Feed("0\r\n\r\n-->");
  now += milliseconds(5);
  transcript->Close();
  EXPECT_EQ(ReadBytes(path),
            "2027-01-04 12:34:56.789 -->READY\n"
            "2027-01-04 12:34:58.040 0\n"
            "2027-01-04 12:34:58.040\n"
            "2027-01-04 12:34:58.040 -->\n");
  EXPECT_EQ(TranscriptTimestamp(system_clock::time_point(std::chrono::seconds(1799066096))),
            "2027-01-04 12:34:56.000");
}

// The file is appended to; anything but a regular file is refused before a
// byte is written, and a FIFO does not hold the open up.
TEST_F(TranscriptTest, AppendsToARegularFileAndRefusesAnythingElse) {
  std::ofstream(path) << "earlier\n";
  auto transcript = Open(false);
  transcript->Feed("later\r\n");
  transcript->Close();
  EXPECT_EQ(ReadBytes(path), "earlier\nlater\n");

  const fs::path fifo = folder.Path() / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const fs::path linkToDevice = folder.Path() / "tty-link";
  fs::create_symlink("/dev/null", linkToDevice);
  for (const fs::path& refused : {fifo, linkToDevice, fs::path("/dev/null"), folder.Path()}) {
    std::string error;
    EXPECT_EQ(Transcript::Open(refused.string(), false, &error), nullptr) << refused;
    EXPECT_NE(error.find("is not a regular file"), std::string::npos) << error;
  }
  EXPECT_TRUE(fs::is_fifo(fifo));
  std::string error;
  EXPECT_EQ(Transcript::Open((folder.Path() / "no" / "such.txt").string(), false, &error), nullptr);
  EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
}

// Attached to a program, it sees everything the terminal window is given,
// after whatever watched the window before (the headless line printer).
TEST_F(TranscriptTest, AttachedItFollowsTheTerminalWindow) {
  test::TestBench bench;
  Program& p = bench.program;
  std::string before;
  p.TerminalEcho = [&before](std::string_view text) { before.append(text); };
  auto transcript = Open(false);
  transcript->Attach(p);
  TerminalWrite(p, "-->P VNUM\r\n");
  TerminalAnnounce(p, "DONE");
  transcript->Close();
  EXPECT_EQ(before, "-->P VNUM\r\n\n\r** DONE **\n\r");
  EXPECT_EQ(ReadBytes(path), "-->P VNUM\n\n** DONE **\n");
}

}  // namespace
}  // namespace klvd
