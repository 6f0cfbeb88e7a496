/*
 * Tests how KLVD.CNF is read into the program's settings and saved from them, and how baud and
 * port codes turn into serial settings. The fixture gives each test a bench with known start
 * values and an empty directory. Keys are queued before a call, because message boxes opened
 * inside it take them; the count of keys left then tells whether a box appeared. Reads are judged
 * by their status and the resulting settings, saves by the bytes on disk, the result and the
 * screen.
 */
#include "shell/configuration.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "kit/file_bytes.h"
#include "kit/source_tree.h"
#include "kit/test_platform.h"
#include "screen/keys.h"
#include "shell/program.h"

namespace klvd {
namespace {

namespace fs = std::filesystem;

using test::ReadBytes;
using test::SourceDir;
using test::WriteBytes;

// Missing means there is no file, while Faulty covers a file that cannot be read as well as one
// whose first two lines do not give what is needed. Faulty does not mean that nothing was taken: a
// file with only "BAUD RATE=6" is Faulty, yet code 6 is set.
constexpr ConfigFileStatus kMissing = ConfigFileStatus::Missing;
constexpr ConfigFileStatus kRead = ConfigFileStatus::Read;
constexpr ConfigFileStatus kFaulty = ConfigFileStatus::Faulty;

// Text of the screen as the display last showed it (while a dialog waited).
std::string ShownText(const test::TestBench& bench) {
  // The line feed after each screen row keeps a search from matching text that runs from the end
  // of one row into the next.
  std::string text;
  for (int i = 0; i < kScreenRows * kScreenCols; ++i) {
    text += static_cast<char>(bench.display.shown[static_cast<std::size_t>(i)].ch);
    if (i % kScreenCols == kScreenCols - 1) text += '\n';
  }
  return text;
}

// A program in its start-up state on a colour adapter, COM1 and COM2 with
// devices and COM3 and COM4 without, and an empty directory for KLVD.CNF.
class ConfigFileTest : public ::testing::Test {
 protected:
  ConfigFileTest() {
    // A writable array, because mkdtemp replaces the X characters in place. The path below is only
    // a name; no file exists until a test writes or saves one.
    char pattern[] = "/tmp/klvd-config-test-XXXXXX";
    dir = mkdtemp(pattern);
    path = dir / "KLVD.CNF";
    Prepare(bench);
  }
  ~ConfigFileTest() override {
    // The overload with an error code does not throw, which matters in a destructor. A failed
    // clean-up is ignored.
    std::error_code error;
    fs::remove_all(dir, error);
  }

  // Static, so that tests can bring further benches to the same start state. Adapter 7 is one on
  // which colours from the file are used, and the empty third and fourth devices make codes 3 and
  // 4 refusable.
  static void Prepare(test::TestBench& b) {
    b.program.config.ComPorts.devices = {"/dev/ttyS0", "sim", "", ""};
    b.program.video.AdapterCode = 7;
    b.program.colors.NormalFg = 15;
    b.program.colors.NormalBg = 1;
    b.program.colors.ReverseFg = 0;
    b.program.colors.ReverseBg = 7;
    // The rate text, character time and offline flag are derived from the code, so they are
    // brought into line with it here.
    MapBaudCode(b.program.comm.BaudCode, b.program.comm);
  }

  ConfigFileStatus Read() { return ReadConfiguration(program, path.string()); }

  fs::path dir;
  fs::path path;
  test::TestBench bench;
  // Refers into the bench, so it must be declared after it.
  Program& program = bench.program;
};

TEST(MapBaudCode, FollowsTheRateTable) {
  struct Case {
    std::string code;
    const char* stored;
    const char* text;
    int charTimeMs;
    bool offline;
  };
  // The stored code is the normalised one: "l" becomes L and an unknown code becomes 2. From 1 to
  // 7 the character time doubles as the rate halves, from 1 ms at 19200 to 64 ms at 300; offline
  // has 65. "11" shows that a code must be exactly one character, not merely start with a valid
  // one.
  const Case cases[] = {
      {"1", "1", "19200", 1, false},
      {"2", "2", "9600", 2, false},
      {"3", "3", "4800", 4, false},
      {"4", "4", "2400", 8, false},
      {"5", "5", "1200", 16, false},
      {"6", "6", "600", 32, false},
      {"7", "7", "300", 64, false},
      {"L", "L", "OFFLINE", 65, true},
      {"l", "L", "OFFLINE", 65, true},
      // Anything else is 9600 baud, without a message.
      {"8", "2", "9600", 2, false},
      {"0", "2", "9600", 2, false},
      {" ", "2", "9600", 2, false},
      {"", "2", "9600", 2, false},
      {"11", "2", "9600", 2, false},
      {"D", "2", "9600", 2, false},
  };
  for (const Case& c : cases) {
    CommSettings comm;
    // Starts as the opposite of the expected value, so the mapping has to write the flag in both
    // directions.
    comm.Offline = !c.offline;
    MapBaudCode(BaudRateFromCode(c.code), comm);
    EXPECT_EQ(BaudCodeText(comm.BaudCode), c.stored) << "code '" << c.code << "'";
    EXPECT_EQ(comm.BaudText, c.text) << "code '" << c.code << "'";
    EXPECT_EQ(comm.CharTimeMs, c.charTimeMs) << "code '" << c.code << "'";
    EXPECT_EQ(comm.Offline, c.offline) << "code '" << c.code << "'";
  }
  // The code may be the settings' own field.
  CommSettings comm;
  comm.BaudCode = BaudRateFromCode("l");
  MapBaudCode(comm.BaudCode, comm);
  EXPECT_EQ(BaudCodeText(comm.BaudCode), "L");
  EXPECT_TRUE(comm.Offline);
}

TEST_F(ConfigFileTest, PortWithADeviceGivesItsName) {
  EXPECT_EQ(PortCodeText(MapPortCode(program, ComPortFromCode("2"))), "2");
  EXPECT_EQ(PortCodeText(program.comm.ComPortCode), "2");
  EXPECT_EQ(program.comm.ComPortName, "COM2");
  EXPECT_EQ(bench.display.tones, 0);
}

TEST_F(ConfigFileTest, PortWithoutADeviceIsRefusedWithAMessage) {
  bench.Key(13, bench.clock.now + 1);  // the box waits, so the display shows it
  // The refused code is not just returned as 0: the settings take code 0 as well, with the name
  // COM1. The next test shows the other kind of 0, where the settings stay as they were.
  EXPECT_EQ(PortCodeText(MapPortCode(program, ComPortFromCode("3"))), "0");
  EXPECT_EQ(PortCodeText(program.comm.ComPortCode), "0");
  EXPECT_EQ(program.comm.ComPortName, "COM1");
  EXPECT_EQ(bench.display.tones, 1);
  // The key is gone, so a box did open and was closed by it.
  EXPECT_EQ(bench.keyboard.Remaining(), 0u);
  EXPECT_NE(ShownText(bench).find("Sorry - This COM Port is not"), std::string::npos)
      << ShownText(bench);
}

TEST_F(ConfigFileTest, CodeOutsideOneToFourBecomesZeroSilently) {
  for (std::string code : {"5", "0", " ", "", "12", "L"}) {
    std::string original = code;
    EXPECT_EQ(PortCodeText(MapPortCode(program, ComPortFromCode(code))), "0")
        << "'" << original << "'";
    // The result is 0 but the stored code is still 1. A code outside 1 to 4 leaves the port
    // settings alone, unlike a valid code without a device.
    EXPECT_EQ(PortCodeText(program.comm.ComPortCode), "1") << "'" << original << "'";
    EXPECT_EQ(program.comm.ComPortName, "COM1") << "'" << original << "'";
  }
  EXPECT_EQ(bench.display.tones, 0);
}

TEST_F(ConfigFileTest, MissingFileChangesNothing) {
  // Set to another status first, so the test sees that the read overwrites it.
  program.config.ConfigStatus = kRead;
  EXPECT_EQ(Read(), kMissing);
  EXPECT_EQ(program.config.ConfigStatus, kMissing);
  EXPECT_EQ(BaudCodeText(program.comm.BaudCode), "2");
  EXPECT_EQ(PortCodeText(program.comm.ComPortCode), "1");
  EXPECT_EQ(program.colors.NormalFg, 15);
  EXPECT_EQ(program.colors.NormalBg, 1);
}

// Expected results of reading one file; unset colours must keep the start
// values 15, 1, 0, 7.
struct ReadCase {
  const char* name;
  std::string content;
  ConfigFileStatus status;
  const char* baudCode;
  const char* portCode;
  std::optional<std::array<int, 4>> colors = std::nullopt;
  int adapter = 7;
  // True where the read opens a box, which uses up the one key queued for the case.
  bool messageBox = false;
};

TEST_F(ConfigFileTest, ReaderRules) {
  using Colors = std::array<int, 4>;
  const std::string colorLines =
      "NORMAL  FOREGROUND=14\r\nNORMAL  BACKGROUND=4\r\nREVERSE FOREGROUND=1\r\n"
      "REVERSE BACKGROUND=3\r\n";
  // A colour is the number after the first equal sign, rounded, and kept only from 0 to 15. Halves
  // go to the even neighbour: 14.5 gives 14, but 15.5 gives 16, which is out of range, so the
  // start value 1 stays. -0.5 rounds to 0 and is accepted, and 1E1 is 10. Reading stops at the
  // first character that does not fit: "7=3" gives 7, "1.2.3" is 1.2 and so 1, and "0x5" gives 0.
  // No number at all counts as 0, not as a missing value.
  const ReadCase cases[] = {
      {"all valid", "BAUD RATE=3\r\nCOM PORT=2\r\n" + colorLines, kRead, "3", "2",
       Colors{14, 4, 1, 3}},
      {"offline lower case", "BAUD RATE=l\r\nCOM PORT=1\r\n", kRead, "L", "1"},
      {"unknown baud code", "BAUD RATE=9\r\nCOM PORT=1\r\n", kRead, "2", "1"},
      {"baud line ending in a blank", "BAUD RATE=1 \r\nCOM PORT=1\r\n", kRead, "2", "1"},
      {"baud line copied from the save box", "BAUD RATE==========> 19200 BAUD\r\nCOM PORT=2\r\n",
       kRead, "2", "2"},
      {"key anywhere, last character taken", "my BAUD RATE is 5\r\nxCOM PORT:=2\r\n", kRead, "5",
       "2"},
      {"port line ending in a blank keeps the default port", "BAUD RATE=1\r\nCOM PORT=2 \r\n",
       kFaulty, "1", "1"},
      {"port without a device", "BAUD RATE=1\r\nCOM PORT=4\r\n", kFaulty, "1", "0", std::nullopt, 7,
       true},
      {"lines in another order", "COM PORT=2\r\nBAUD RATE=3\r\n" + colorLines, kFaulty, "2", "1",
       Colors{14, 4, 1, 3}},
      {"keys are case-sensitive", "baud rate=3\r\ncom port=2\r\n", kFaulty, "2", "1"},
      {"fewer than six lines", "BAUD RATE=7\r\nCOM PORT=2\r\nNORMAL  FOREGROUND=9\r\n", kRead, "7",
       "2", Colors{9, 1, 0, 7}},
      {"only the baud line, no line end", "BAUD RATE=6", kFaulty, "6", "1"},
      {"empty file", "", kFaulty, "2", "1"},
      {"LF line ends", "BAUD RATE=4\nCOM PORT=2\nNORMAL  FOREGROUND=10\n", kRead, "4", "2",
       Colors{10, 1, 0, 7}},
      {"CR line ends", "BAUD RATE=4\rCOM PORT=2\rNORMAL  FOREGROUND=10\r", kRead, "4", "2",
       Colors{10, 1, 0, 7}},
      {"monochrome adapter ignores colours", "BAUD RATE=3\r\nCOM PORT=2\r\n" + colorLines, kRead,
       "3", "2", std::nullopt, 6},
      {"EGA on a CGA monitor ignores colours", "BAUD RATE=3\r\nCOM PORT=2\r\n" + colorLines, kRead,
       "3", "2", std::nullopt, 10},
      {"halves round to even",
       "BAUD RATE=1\r\nCOM PORT=1\r\nNORMAL  FOREGROUND=14.5\r\nNORMAL  BACKGROUND=15.5\r\n"
       "REVERSE FOREGROUND= 2.5\r\nREVERSE BACKGROUND=3.5\r\n",
       kRead, "1", "1", Colors{14, 1, 2, 4}},
      {"out of range values are ignored",
       "BAUD RATE=1\r\nCOM PORT=1\r\nNORMAL  FOREGROUND=16\r\nNORMAL  BACKGROUND=-0.5\r\n"
       "REVERSE FOREGROUND=-1\r\nREVERSE BACKGROUND=1E1\r\n",
       kRead, "1", "1", Colors{15, 0, 0, 10}},
      {"no digits or no equal sign give 0",
       "BAUD RATE=1\r\nCOM PORT=1\r\nNORMAL  FOREGROUND=\r\nNORMAL  BACKGROUND 5\r\n"
       "REVERSE FOREGROUND=x7\r\nREVERSE BACKGROUND=7=3\r\n",
       kRead, "1", "1", Colors{0, 0, 0, 7}},
      {"number stops where it cannot continue",
       "BAUD RATE=1\r\nCOM PORT=1\r\nNORMAL  FOREGROUND=  12abc\r\nNORMAL  BACKGROUND=+3 \r\n"
       "REVERSE FOREGROUND=1.2.3\r\nREVERSE BACKGROUND=0x5\r\n",
       kRead, "1", "1", Colors{12, 3, 1, 0}},
      {"colour key on the wrong line is not read",
       "BAUD RATE=1\r\nCOM PORT=1\r\nNORMAL  BACKGROUND=4\r\nNORMAL  FOREGROUND=9\r\n", kRead, "1",
       "1"},
      {"lines after the sixth are never read",
       "BAUD RATE=1\r\nCOM PORT=1\r\n\r\n\r\n\r\n\r\nNORMAL  FOREGROUND=9\r\n", kRead, "1", "1"},
  };
  for (const ReadCase& c : cases) {
    // A new bench for each case, since a read changes only the settings it finds and would
    // otherwise start from those of the case before.
    test::TestBench b;
    Prepare(b);
    b.program.video.AdapterCode = c.adapter;
    // Queued for every case, although only the port without a device needs it. A key left over
    // afterwards shows that no box was opened.
    b.Key(13);
    WriteBytes(path, c.content);
    EXPECT_EQ(ReadConfiguration(b.program, path.string()), c.status) << c.name;
    EXPECT_EQ(b.program.config.ConfigStatus, c.status) << c.name;
    EXPECT_EQ(BaudCodeText(b.program.comm.BaudCode), c.baudCode) << c.name;
    EXPECT_EQ(PortCodeText(b.program.comm.ComPortCode), c.portCode) << c.name;
    EXPECT_EQ(b.keyboard.Remaining() == 0, c.messageBox) << c.name;
    std::array<int, 4> colors = {b.program.colors.NormalFg, b.program.colors.NormalBg,
                                 b.program.colors.ReverseFg, b.program.colors.ReverseBg};
    EXPECT_EQ(colors, c.colors.value_or(std::array<int, 4>{15, 1, 0, 7})) << c.name;
  }
}

TEST_F(ConfigFileTest, ReadingSetsTheDerivedSerialSettings) {
  // Only the code is in the file; text, character time and the offline flag must follow from it
  // during the read.
  WriteBytes(path, "BAUD RATE=L\r\nCOM PORT=2\r\n");
  EXPECT_EQ(Read(), kRead);
  EXPECT_EQ(program.comm.BaudText, "OFFLINE");
  EXPECT_EQ(program.comm.CharTimeMs, 65);
  EXPECT_TRUE(program.comm.Offline);
  EXPECT_EQ(program.comm.ComPortName, "COM2");
}

TEST_F(ConfigFileTest, FileNameIsFoundRegardlessOfCase) {
  // The read asks for KLVD.CNF, but only the lower-case name exists. The check further down that
  // KLVD.CNF is absent relies on a file system that tells the two names apart.
  WriteBytes(dir / "klvd.cnf", "BAUD RATE=5\nCOM PORT=2\n");
  EXPECT_EQ(Read(), kRead);
  EXPECT_EQ(BaudCodeText(program.comm.BaudCode), "5");

  // Saving replaces that file rather than adding a second one.
  bench.Key(13);
  EXPECT_TRUE(SaveConfiguration(program, path.string()).saved);
  EXPECT_FALSE(fs::exists(dir / "KLVD.CNF"));
  // 13 bytes are the whole first line: ten up to the equal sign, the code, CR and LF.
  EXPECT_EQ(ReadBytes(dir / "klvd.cnf").substr(0, 13), "BAUD RATE=5\r\n");
}

TEST_F(ConfigFileTest, SavedFileMatchesTheFormatByteForByte) {
  std::string code = "3";
  MapBaudCode(BaudRateFromCode(code), program.comm);
  code = "2";
  MapPortCode(program, ComPortFromCode(code));
  program.colors.NormalFg = 14;
  program.colors.NormalBg = 1;
  program.colors.ReverseFg = 0;
  program.colors.ReverseBg = 7;

  std::string fixture = ReadBytes(SourceDir() / "tests/shell/fixtures/KLVD.CNF");
  // An empty fixture would make the comparisons below worthless, so the test stops here.
  ASSERT_FALSE(fixture.empty());
  // Compares the generated text first and the saved file later, so a failure tells whether the
  // formatting or the writing is at fault.
  EXPECT_EQ(ConfigurationFileText(program), fixture);

  bench.Key(13);
  ConfigSaveResult result = SaveConfiguration(program, path.string());
  EXPECT_TRUE(result.saved);
  EXPECT_EQ(result.errorNumber, 0);
  EXPECT_EQ(ReadBytes(path), fixture);
  // Nothing but the file is left in the directory.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(ConfigFileTest, SavedFileReadsBackWithTheSameValues) {
  std::string code = "6";
  MapBaudCode(BaudRateFromCode(code), program.comm);
  code = "2";
  MapPortCode(program, ComPortFromCode(code));
  // The first four values are normal foreground and background, then reverse foreground and
  // background. Each differs from its start value of 15, 1, 0 and 7, as do the baud and port
  // codes, so the fresh bench below can get them only from the file.
  program.colors = ColorSet{11, 4, 1, 3, 0, 0};
  bench.Key(13);
  ASSERT_TRUE(SaveConfiguration(program, path.string()).saved);

  test::TestBench fresh;
  Prepare(fresh);
  EXPECT_EQ(ReadConfiguration(fresh.program, path.string()), kRead);
  EXPECT_EQ(BaudCodeText(fresh.program.comm.BaudCode), "6");
  EXPECT_EQ(fresh.program.comm.BaudText, "600");
  EXPECT_EQ(PortCodeText(fresh.program.comm.ComPortCode), "2");
  EXPECT_EQ(fresh.program.colors.NormalFg, 11);
  EXPECT_EQ(fresh.program.colors.NormalBg, 4);
  EXPECT_EQ(fresh.program.colors.ReverseFg, 1);
  EXPECT_EQ(fresh.program.colors.ReverseBg, 3);

  // Offline is stored as L and reads back as offline.
  code = "l";
  MapBaudCode(BaudRateFromCode(code), program.comm);
  // Each save takes its own Enter; the earlier one is used up.
  bench.Key(13);
  ASSERT_TRUE(SaveConfiguration(program, path.string()).saved);
  test::TestBench again;
  Prepare(again);
  EXPECT_EQ(ReadConfiguration(again.program, path.string()), kRead);
  EXPECT_TRUE(again.program.comm.Offline);
}

// Every rate's code, read from the file and written back: the code read
// gives its rate, and the rate is saved as the same code.
TEST_F(ConfigFileTest, EveryBaudCodeReadsAsItsRateAndIsSavedAsItself) {
  const std::pair<const char*, const char*> rates[] = {
      {"1", "19200"}, {"2", "9600"}, {"3", "4800"}, {"4", "2400"},
      {"5", "1200"},  {"6", "600"},  {"7", "300"},  {"L", "OFFLINE"},
  };
  for (const auto& [code, rate] : rates) {
    WriteBytes(path, std::string("BAUD RATE=") + code + "\r\nCOM PORT=1\r\n");
    test::TestBench reader;
    Prepare(reader);
    ReadConfiguration(reader.program, path.string());
    EXPECT_EQ(BaudCodeText(reader.program.comm.BaudCode), code) << code;
    EXPECT_EQ(reader.program.comm.BaudText, rate) << code;

    // Removed so that the bytes checked next can come only from the save and not from the file
    // written above.
    fs::remove(path);
    reader.Key(13);
    ASSERT_TRUE(SaveConfiguration(reader.program, path.string()).saved) << code;
    EXPECT_EQ(ReadBytes(path).substr(0, 13), std::string("BAUD RATE=") + code + "\r\n") << code;
  }
}

TEST_F(ConfigFileTest, SaveShowsTheSettingsThenAnnouncesProgressAndResult) {
  std::string code = "1";
  MapBaudCode(BaudRateFromCode(code), program.comm);
  program.colors.NormalFg = 14;
  TerminalReset(program);
  // With the cursor row at 10, the heading, the progress dots and the result appear on rows 11 to
  // 13, which the end of the test checks.
  program.terminal.Row = 10;
  // The key comes one step later, so the box has to wait and the display keeps a copy of it. The
  // box is gone from the screen by the time the save returns.
  bench.Key(13, bench.clock.now + 1);
  ASSERT_TRUE(SaveConfiguration(program, path.string()).saved);

  std::string box = ShownText(bench);
  for (const char* line :
       {"** Kelvadrome CONFIGURATION FILE **", "BAUD RATE==========> 19200 BAUD",
        "COM PORT===========> COM1", "NORMAL  FOREGROUND=> 14", "NORMAL  BACKGROUND=> 1",
        "REVERSE FOREGROUND=> 0", "REVERSE BACKGROUND=> 7", "o Pressing <Enter> will save these",
        "  default values to the file \"KLVD.CNF\".", "o This file is read by the Kelvadrome",
        "  program (KLVD.EXE) on startup.", "Press <Enter> to Save or <Esc> to Abort"})
    EXPECT_NE(box.find(line), std::string::npos) << line << "\n" << box;

  EXPECT_EQ(bench.Row(11).substr(0, 29), "** SAVE CONFIGURATION FILE **");
  EXPECT_EQ(bench.Row(12).substr(0, 7), "...... ");
  EXPECT_EQ(bench.Row(13).substr(0, 37), "** THE CONFIGURATION FILE IS SAVED **");
}

TEST_F(ConfigFileTest, AnyKeyButEnterLeavesTheFileUntouched) {
  WriteBytes(path, "old contents");
  // Escape, two ordinary characters and a function key, which is queued as the negative of its
  // scan code.
  for (int key : {27, int{'y'}, int{' '}, -scan::F1}) {
    bench.Key(key);
    ConfigSaveResult result = SaveConfiguration(program, path.string());
    EXPECT_FALSE(result.saved) << key;
    // Not saved with error number 0 means the user declined; a failed save has a nonzero number.
    EXPECT_EQ(result.errorNumber, 0) << key;
    EXPECT_EQ(ReadBytes(path), "old contents") << key;
  }
  EXPECT_EQ(bench.ScreenText().find("IS SAVED"), std::string::npos);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(ConfigFileTest, FailedSaveKeepsTheOldFileAndReportsTheError) {
  const std::string old = "BAUD RATE=5\r\nCOM PORT=2\r\n";
  WriteBytes(path, old);

  // The file size limit makes the write fail part way, as a full disk would.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Exceeding the limit raises SIGXFSZ, which ends the process by default. With the signal
  // ignored, the write returns an error that the save can handle.
  auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Only the soft limit is lowered. The hard limit stays, so an ordinary user can raise the soft
  // one again afterwards.
  small.rlim_cur = 100;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  bench.Keys({13, 13});  // save, then close the error box
  ConfigSaveResult result = SaveConfiguration(program, path.string());
  // Limit and signal handler belong to the whole process, so both are restored before any check;
  // otherwise later writes of this test program would fail as well.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previousHandler);

  EXPECT_FALSE(result.saved);
  EXPECT_NE(result.errorNumber, 0);
  EXPECT_EQ(bench.keyboard.Remaining(), 0u);
  EXPECT_EQ(bench.display.tones, 1);
  EXPECT_EQ(ReadBytes(path), old);
  // One entry means that the failed attempt left no partial file beside the old one.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  EXPECT_EQ(bench.ScreenText().find("IS SAVED"), std::string::npos);
}

TEST_F(ConfigFileTest, SaveIntoAMissingDirectoryShowsTheFileOpenError) {
  // The first Enter confirms the save and the second closes the error box. The number in the
  // result is the one shown in the box.
  bench.Key(13);
  bench.Key(13, bench.clock.now + 1);  // the error box waits, so the display shows it
  ConfigSaveResult result = SaveConfiguration(program, (dir / "no-such-dir" / "KLVD.CNF").string());
  EXPECT_FALSE(result.saved);
  EXPECT_EQ(result.errorNumber, 53);
  EXPECT_EQ(bench.keyboard.Remaining(), 0u);
  EXPECT_NE(ShownText(bench).find("ERROR - FILE OPEN ERROR - # 53"), std::string::npos)
      << ShownText(bench);
}

TEST_F(ConfigFileTest, SaveKeepsTheFilePermissions) {
  WriteBytes(path, "old");
  // Set explicitly, because a new file would usually get other bits: with a umask of 022, for
  // example, group and others could both read it. Equal permissions afterwards show that the save
  // carried them over.
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  bench.Key(13);
  ASSERT_TRUE(SaveConfiguration(program, path.string()).saved);
  EXPECT_EQ(fs::status(path).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(ConfigFileTest, BadFilesAreReadByTheSameRules) {
  // A line far longer than any real one: the rest is skipped, the next line
  // is still line 2.
  WriteBytes(path, "BAUD RATE=" + std::string(10000, 'x') + "1\r\nCOM PORT=2\r\n");
  EXPECT_EQ(Read(), kRead);
  // The line ends in 1, but that character lies in the skipped part. The last one kept is an x,
  // which is no baud code, so the rate is 9600.
  EXPECT_EQ(BaudCodeText(program.comm.BaudCode), "2");
  EXPECT_EQ(PortCodeText(program.comm.ComPortCode), "2");
  // Past the read limit nothing more is read: line 2 counts as missing.
  WriteBytes(path, "BAUD RATE=1" + std::string(kConfigReadLimit, ' ') + "\r\nCOM PORT=2\r\n");
  EXPECT_EQ(Read(), kFaulty);

  // NUL bytes are characters like any other.
  WriteBytes(path, std::string("BAUD\0RATE=1\r\nCOM PORT=2\0\r\n", 26));
  // The explicit length of 26 is needed because the string would otherwise end at the first NUL.
  // With a NUL in place of the blank, the baud key is not found.
  EXPECT_EQ(Read(), kFaulty);
  // This 2 is left over from the first read of the test. The port line now ends in a NUL, which is
  // no port code, and such a code leaves the stored port alone.
  EXPECT_EQ(PortCodeText(program.comm.ComPortCode), "2");
  // The NUL before the 2 is written with three octal digits, since a shorter escape would take the
  // 2 as part of itself. The port code is still the last character of its line, while the baud
  // code is now a NUL and gives 9600.
  WriteBytes(path, std::string("BAUD RATE=7\0\r\nCOM PORT=\0002\r\n", 27));
  EXPECT_EQ(Read(), kRead);
  EXPECT_EQ(BaudCodeText(program.comm.BaudCode), "2");

  // Binary data without a line end.
  std::string binary;
  // Neighbouring bytes differ by 37 modulo 256, so two letters such as B and A never stand side by
  // side and no key can occur by chance.
  for (int i = 0; i < 70000; ++i) binary += static_cast<char>((i * 37 + 11) % 256);
  WriteBytes(path, binary);
  EXPECT_EQ(Read(), kFaulty);
}

TEST_F(ConfigFileTest, HugeFileIsNotReadToTheEnd) {
  // A sparse gigabyte of NUL bytes with no line end.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  // Extending the file this way writes no data, so it has its full length but takes hardly any
  // disk space.
  ASSERT_EQ(::ftruncate(fd, off_t{1} << 30), 0);
  ::close(fd);
  EXPECT_EQ(Read(), kFaulty);
  EXPECT_EQ(BaudCodeText(program.comm.BaudCode), "2");
}

// A KLVD.CNF that exists but cannot be read (a directory; a pipe no one
// writes to, which would hang the start-up) changes no setting and asks
// nothing: its name and the reason are kept for the start-up to report.
TEST_F(ConfigFileTest, UnreadableFilesKeepTheDefaultsAndAreReportedWithTheirReason) {
  struct Case {
    const char* name;
    // Creates the unreadable object at the given path. It returns void, as ASSERT_EQ requires, and
    // a failed assertion leaves only this function, not the test.
    void (*make)(const fs::path&);
    const char* reason;
  };
  const Case cases[] = {
      {"a directory", [](const fs::path& at) { fs::create_directory(at); }, "Is a directory"},
      {"a pipe", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); },
       "Not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TestBench b;
    Prepare(b);
    c.make(path);
    EXPECT_EQ(ReadConfiguration(b.program, path.string()), kFaulty);
    EXPECT_EQ(b.program.config.UnreadableFile, path.string());
    EXPECT_EQ(b.program.config.UnreadableReason, c.reason);
    // The report for the user is built from the stored name and reason alone, so both must survive
    // until the start-up shows them.
    EXPECT_EQ(
        ConfigurationProblemText(b.program.config),
        path.string() + " could not be read (" + c.reason + "); the default settings are used");
    // No tone means that no message box was opened. None may appear here, because no key is queued
    // to close one.
    EXPECT_EQ(b.display.tones, 0);
    EXPECT_EQ(BaudCodeText(b.program.comm.BaudCode), "2");
    EXPECT_EQ(PortCodeText(b.program.comm.ComPortCode), "1");
    // The next case creates its object at the same path, and mkfifo fails if the name is already
    // taken.
    fs::remove(path);
  }
}

// Permissions do not stop root, so this case needs an ordinary user.
TEST_F(ConfigFileTest, AFileWithoutReadPermissionKeepsTheDefaults) {
  if (::geteuid() == 0) GTEST_SKIP() << "running as root: permissions do not stop reading";
  // Each value differs from its default, so any line that did get read would show in the checks
  // below.
  WriteBytes(path, "BAUD RATE=1\r\nCOM PORT=2\r\nNORMAL  FOREGROUND=14\r\n");
  fs::permissions(path, fs::perms::none);
  EXPECT_EQ(Read(), kFaulty);
  EXPECT_EQ(program.config.UnreadableReason, "Permission denied");
  EXPECT_EQ(BaudCodeText(program.comm.BaudCode), "2");
  EXPECT_EQ(PortCodeText(program.comm.ComPortCode), "1");
  EXPECT_EQ(program.colors.NormalFg, 15);
  EXPECT_EQ(bench.display.tones, 0);
}

// A file read afterwards leaves no report of an earlier one behind.
TEST_F(ConfigFileTest, AReadableFileClearsTheReport) {
  fs::create_directory(path);
  // A directory in place of the file leaves a name and a reason behind, which the second read has
  // to clear. An empty problem text means that there is nothing to report.
  EXPECT_EQ(Read(), kFaulty);
  fs::remove(path);
  WriteBytes(path, "BAUD RATE=1\r\nCOM PORT=2\r\n");
  EXPECT_EQ(Read(), kRead);
  EXPECT_EQ(ConfigurationProblemText(program.config), "");
}

// Every seed of the fuzz corpus, read as a regression test.
TEST_F(ConfigFileTest, FuzzCorpusReadsToUsableSettings) {
  fs::path corpus = SourceDir() / "fuzz/corpus/configuration";
  ASSERT_TRUE(fs::is_directory(corpus)) << corpus;
  int files = 0;
  for (const auto& entry : fs::directory_iterator(corpus)) {
    ++files;
    std::string name = entry.path().filename().string();
    test::TestBench b;
    Prepare(b);
    // Answers for message boxes, since a seed may name a port without a device.
    b.Keys({13, 13, 13});
    ConfigFileStatus status = ReadConfiguration(b.program, entry.path().string());
    // Missing is not acceptable here, as every entry comes from the directory listing.
    EXPECT_TRUE(status == kRead || status == kFaulty) << name;
    const std::string baudCode = BaudCodeText(b.program.comm.BaudCode);
    EXPECT_NE(std::string("1234567L").find(baudCode), std::string::npos) << name;
    // Needed beside the search above, which would also accept an empty text or a run such as "12".
    EXPECT_EQ(baudCode.size(), 1u) << name;
    // Codes 3 and 4 cannot be the outcome, because those ports have no device on this bench and
    // are stored as 0.
    EXPECT_NE(std::string("012").find(PortCodeText(b.program.comm.ComPortCode)), std::string::npos)
        << name;
    for (int color : {b.program.colors.NormalFg, b.program.colors.NormalBg,
                      b.program.colors.ReverseFg, b.program.colors.ReverseBg}) {
      EXPECT_GE(color, 0) << name;
      EXPECT_LE(color, 15) << name;
    }
  }
  // An empty corpus would skip the loop and pass without having checked anything.
  EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace klvd
