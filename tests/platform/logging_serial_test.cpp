/*
 * Checks the log of serial traffic, from the escaping of single bytes to the file on disk.
 * LoggingSerialPorts wraps another SerialPorts and hands out links that pass data on while
 * recording it in a SerialLog. Here the wrapped side is scripted: it supplies the bytes to be read
 * and collects the bytes written. The log is held by raw pointer, so it has to outlive the links,
 * and a link is destroyed before Close so that its closing note still gets into the file.
 */
#include "platform/logging_serial.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace klvd {
namespace {

namespace fs = std::filesystem;

TEST(LoggingSerialTest, BytesAreEscapedToOneTextLine) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  // A backslash in the data is doubled, so a real backslash followed by n cannot be mistaken for
  // an escaped line feed. Bytes without a short form become two lower-case hex digits. Space and ~
  // are the two ends of the printable range and stay as they are. The case with a NUL gives its
  // length, 4, because the string would otherwise stop there.
  const Case cases[] = {
      {"KP=20", "KP=20"},
      {"DUMP\r\n", "DUMP\\r\\n"},
      {"a\tb", "a\\tb"},
      {"C:\\X", "C:\\\\X"},
      {std::string("\x1b\x07\0\x7f", 4), "\\x1b\\x07\\x00\\x7f"},
      {"\xb0\xff", "\\xb0\\xff"},
      {"~ ", "~ "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(EscapeLogBytes(c.bytes), c.text);
  }
}

TEST(LoggingSerialTest, TimeIsUtcWithMilliseconds) {
  using namespace std::chrono;
  struct Case {
    long long millisSinceEpoch;
    const char* line;
  };
  // The time before 1970 has to be rounded down, not towards zero: -1 ms is millisecond 999 of the
  // second before the epoch.
  const Case cases[] = {
      {1798040465123LL, "2026-12-23T15:41:05.123Z -> X"},
      {7, "1970-01-01T00:00:00.007Z -> X"},
      {-1, "1969-12-31T23:59:59.999Z -> X"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const system_clock::time_point when{milliseconds(c.millisSinceEpoch)};
    EXPECT_EQ(FormatLogLine(when, "->", "X"), c.line);
  }
}

// A link with a scripted drive side: what was written, what is to be read.
class ScriptedLink : public SerialLink {
 public:
  explicit ScriptedLink(std::string incoming) : incoming_(std::move(incoming)) {}
  std::size_t Waiting() override { return incoming_.size(); }
  // Takes at most n bytes from the front. When fewer are waiting it returns those, and an empty
  // string when there are none, so it never blocks.
  std::string Read(std::size_t n) override {
    std::string taken = incoming_.substr(0, n);
    incoming_.erase(0, taken.size());
    return taken;
  }
  void Write(std::string_view bytes) override { written_->append(bytes); }
  void Flush() override { incoming_.clear(); }
  bool Overrun() override { return false; }
  bool SetBaud(int) override { return true; }
  std::vector<std::string> TakeNotices() override { return {}; }

  std::string incoming_;
  // Not owned. Open points it at the ports' own string, so what was written can still be checked
  // after the link is gone. It must be set before the first Write.
  std::string* written_ = nullptr;
};

class ScriptedPorts : public SerialPorts {
 public:
  // Only "dev" opens; other names give error 54 with its text and no link. Each link gets its own
  // copy of the incoming bytes, so a second open would start the script again.
  SerialOpenResult Open(const std::string& device, int) override {
    if (device != "dev") return {54, "NO SUCH DEVICE", nullptr};
    auto link = std::make_unique<ScriptedLink>(incoming);
    link->written_ = &written;
    return {0, "", std::move(link)};
  }
  std::string incoming;
  std::string written;
};

class LogFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep tests that run at the same time out of each other's
    // logs.
    dir_ = fs::temp_directory_path() /
           ("klvd-log-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    path_ = (dir_ / "line.log").string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::vector<std::string> Lines() const {
    std::ifstream in(path_, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // The lines without their time stamps, each stamp checked for its form.
  std::vector<std::string> Bodies() const {
    static const std::regex stamp(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z (->|<-|--) )");
    std::vector<std::string> bodies;
    for (const std::string& line : Lines()) {
      std::smatch match;
      EXPECT_TRUE(std::regex_search(line, match, stamp)) << line;
      // A stamp such as 2026-12-23T15:41:05.123Z has 24 characters and a space follows, so
      // position 25 is where the direction mark starts. A line without a proper stamp fails the
      // check above and is left out.
      if (!match.empty()) bodies.push_back(line.substr(25));
    }
    return bodies;
  }

  fs::path dir_;
  std::string path_;
};

TEST_F(LogFile, EveryByteBothWaysIsLoggedOneLinePerLineOfTheDrive) {
  std::string error;
  std::unique_ptr<SerialLog> log = SerialLog::Open(path_, &error);
  ASSERT_NE(log, nullptr) << error;
  ScriptedPorts ports;
  ports.incoming = "DUMP\r\nKP=20\r\n-->";
  LoggingSerialPorts logged(ports, log.get());
  {
    SerialOpenResult opened = logged.Open("dev", 9600);
    ASSERT_NE(opened.link, nullptr);
    opened.link->Write("DUMP\r");
    std::string received;
    // One character at a time, as the listing is read.
    while (opened.link->Waiting() > 0) received += opened.link->Read(1);
    EXPECT_EQ(received, "DUMP\r\nKP=20\r\n-->");
    EXPECT_EQ(logged.Open("missing", 9600).error, 54);
  }
  EXPECT_EQ(ports.written, "DUMP\r");
  EXPECT_EQ(log->Close(), 0);

  // Lines end where the drive's lines end; a pause of the machine may split
  // one further, so the lines of each direction are joined back to compare.
  std::vector<std::string> joined;
  std::string previous;
  for (const std::string& body : Bodies()) {
    const std::string direction = body.substr(0, 2);
    // A line continues the one before when both go the same way and the earlier one does not end
    // in an escaped line end. For example, "<- DU" followed by "<- MP\r\n" becomes "<- DUMP\r\n".
    // Notes are excluded because two of them in a row are separate events.
    const bool continues = !joined.empty() && direction == previous && direction != "--" &&
                           joined.back().size() >= 2 &&
                           joined.back().compare(joined.back().size() - 2, 2, "\\n") != 0 &&
                           joined.back().compare(joined.back().size() - 2, 2, "\\r") != 0;
    if (continues) {
      // Skips the two characters of the direction mark and the space after them.
      joined.back() += body.substr(3);
    } else {
      joined.push_back(body);
    }
    previous = direction;
  }
  // The prompt has no line end of its own, yet it must appear before the note that follows it:
  // bytes still being gathered are written out ahead of the next entry.
  EXPECT_EQ(joined, (std::vector<std::string>{
                        "-- opened dev at 9600 baud",
                        "-> DUMP\\r",
                        "<- DUMP\\r\\n",
                        "<- KP=20\\r\\n",
                        "<- -->",
                        "-- could not open missing at 9600 baud (error 54): NO SUCH DEVICE",
                        "-- closed",
                    }));
}

TEST_F(LogFile, WhatAFlushThrowsAwayIsStillLogged) {
  auto log = SerialLog::Open(path_, nullptr);
  ASSERT_NE(log, nullptr);
  ScriptedPorts ports;
  ports.incoming = "\r\n-->";
  LoggingSerialPorts logged(ports, log.get());
  SerialOpenResult opened = logged.Open("dev", 19200);
  // The waiting bytes were never read by the caller, so the logging link has to fetch and record
  // them itself before they are dropped. They appear as one line although they contain a line end.
  opened.link->Flush();
  EXPECT_EQ(opened.link->Waiting(), 0u);
  opened.link.reset();
  log->Close();
  EXPECT_EQ(Bodies(),
            (std::vector<std::string>{"-- opened dev at 19200 baud", "<- \\r\\n-->", "-- closed"}));
}

TEST_F(LogFile, ALogIsAppendedToNotReplaced) {
  std::ofstream(path_) << "earlier run\n";
  auto log = SerialLog::Open(path_, nullptr);
  ASSERT_NE(log, nullptr);
  log->Sent("X");
  log->Close();
  const std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "earlier run");
  // Cutting at 24 removes the stamp but keeps the space after it, unlike the cut at 25 in Bodies.
  // The X had no line end, so this also shows that Close writes out an unfinished line.
  EXPECT_EQ(lines[1].substr(24), " -> X");
}

TEST_F(LogFile, ALogThatCannotBeOpenedSaysWhy) {
  // The first path is a folder and the second lies in a folder that does not exist. The message
  // must name the path in both cases.
  for (const std::string& path : {dir_.string(), (dir_ / "no" / "such.log").string()}) {
    SCOPED_TRACE(path);
    std::string error;
    EXPECT_EQ(SerialLog::Open(path, &error), nullptr);
    EXPECT_NE(error.find(path), std::string::npos) << error;
  }
}

// A FIFO is written through, never waited on: with no reader the open is
// refused at once, with one the reader gets the lines.
TEST_F(LogFile, AFifoIsRefusedWithoutAReaderAndWrittenWithOne) {
  const std::string fifo = (dir_ / "log.fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string error;
  EXPECT_EQ(SerialLog::Open(fifo, &error), nullptr);
  EXPECT_NE(error.find("no reader"), std::string::npos) << error;

  // The read end has to exist before the log is opened again, and opening it without blocking
  // avoids waiting for a writer.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  auto log = SerialLog::Open(fifo, &error);
  ASSERT_NE(log, nullptr) << error;
  log->Sent("KP=20\r");
  EXPECT_EQ(log->Close(), 0);
  ::fcntl(reader, F_SETFL, ::fcntl(reader, F_GETFL) & ~O_NONBLOCK);
  std::string got;
  char buffer[256];
  // The log was closed above, so the FIFO has no writer left and read returns 0 once the data is
  // used up. With the log still open, this loop would wait for more.
  for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;) got.append(buffer, n);
  ::close(reader);
  EXPECT_NE(got.find("-> KP=20\\r"), std::string::npos) << got;
}

TEST_F(LogFile, AFailedWriteIsReportedByClose) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // /dev/full opens normally but refuses written data with ENOSPC, so the failure arises after a
  // successful open.
  auto log = SerialLog::Open("/dev/full", nullptr);
  ASSERT_NE(log, nullptr);
  log->Sent("KP=20\r");
  EXPECT_EQ(log->Close(), ENOSPC);
  // The error is kept: a second Close gives the same answer instead of 0.
  EXPECT_EQ(log->Close(), ENOSPC);
  log->Sent("after the close");  // ignored, not a crash
}

}  // namespace
}  // namespace klvd
