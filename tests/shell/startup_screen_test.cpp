/*
 * Checks the about box, the status screen and the six-entry menu shown before communications
 * start, by reading characters and attributes back from the bench's screen. Keys are queued in
 * advance, some with a time on the bench clock, so a call to the menu or to ShowStartupScreen runs
 * through to its return value. The fixture also records the screen at each wait, which lets a test
 * judge screens that were replaced before the call returned. Where state from an earlier case
 * could interfere, the loops build a fresh bench instead of using the fixture's.
 */
#include "shell/startup_screen.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "kit/test_platform.h"
#include "screen/colors.h"
#include "screen/keys.h"
#include "shell/program.h"

namespace klvd {
namespace {

namespace fs = std::filesystem;

// An attribute is the foreground plus 16 times the background. With the colours 15/1/0/7 the
// normal pair gives 15 + 16 * 1 = 31 and the reverse pair 0 + 16 * 7 = 112.
constexpr int kNormal = 31;    // bright white on blue
constexpr int kReverse = 112;  // black on grey

// An odd space left over goes to the right: the 17 characters of "BRAXEN AUTOMATION" in 40 columns
// get 11 spaces before and 12 after. The text must not be wider than the width, since a negative
// count of leading spaces would turn into a huge size.
std::string Centred(const std::string& text, int width) {
  int before = (width - static_cast<int>(text.size())) / 2;
  std::string line(static_cast<std::size_t>(before), ' ');
  line += text;
  line.resize(static_cast<std::size_t>(width), ' ');
  return line;
}

std::string Chars(int code, int count) {
  return std::string(static_cast<std::size_t>(count), static_cast<char>(code));
}

std::string Char(int code) { return Chars(code, 1); }

// A program as the start-up sequence hands it over: colour adapter, colours
// 15/1/0/7, COM2 at 19200 baud read from a valid file.
class StartupScreenTest : public ::testing::Test {
 protected:
  StartupScreenTest() {
    // Set before ComputeAttributes, which derives the screen's attributes from these colours.
    p.colors = ColorSet{15, 1, 0, 7};
    ComputeAttributes(p.colors, p.screen);
    p.comm.ComPortName = "COM2";
    p.comm.BaudText = "19200";
    p.config.ConfigStatus = ConfigFileStatus::Read;
    // Everything the screen writes is recorded each time the program waits.
    bench.clock.eventSources.push_back([this] {
      waits.push_back({bench.clock.now, bench.ScreenText()});
      // The source is there only to record, so it gives kForever instead of a time of its own.
      return kForever;
    });
  }

  // The screens seen while waiting that contain `text`.
  int WaitsShowing(const std::string& text) const {
    int n = 0;
    for (const auto& wait : waits) n += wait.second.find(text) != std::string::npos;
    return n;
  }

  test::TestBench bench;
  // Bound to the bench above, so it must stay declared after it.
  Program& p = bench.program;
  std::vector<std::pair<double, std::string>> waits;
};

TEST_F(StartupScreenTest, AboutBoxIsSixteenCentredLinesFortyWideFromRowThree) {
  DrawAboutBox(p);

  // Frame rows 3 to 20, columns 18 to 61; text from column 20, 40 wide.
  EXPECT_EQ(bench.Char(3, 18), 201);
  EXPECT_EQ(bench.Char(3, 61), 187);
  EXPECT_EQ(bench.Char(20, 18), 200);
  EXPECT_EQ(bench.Char(20, 61), 188);
  EXPECT_EQ(bench.Attr(3, 18), kReverse);
  EXPECT_EQ(bench.Row(4, 20, 59), Centred("BRAXEN AUTOMATION", 40));
  EXPECT_EQ(bench.Row(5, 20, 59), Centred("HX COMMUNICATIONS PROGRAM", 40));
  EXPECT_EQ(bench.Row(6, 20, 59), Centred("HX Kelvadrome     Version 2.10", 40));
  EXPECT_EQ(bench.Row(7, 20, 59), Centred(" DECEMBER 20, 1994", 40));
  EXPECT_EQ(bench.Row(9, 20, 59), Centred("Copyright (C) 1994 BRAXEN AUTOMATION", 40));
  EXPECT_EQ(bench.Row(12, 20, 59), Centred("HX Kelvadrome is licensed for use", 40));
  EXPECT_EQ(bench.Row(13, 20, 59), Centred("with Halvex Unit drives only.", 40));

  const std::vector<std::string> lines = AboutLines(p);
  // Index 0 is not checked as a line of the box; entries 1 to 16 go to rows 4 to 19, between the
  // frame rows 3 and 20.
  ASSERT_EQ(lines.size(), 17u);
  for (int i = 1; i <= 16; ++i) {
    const std::string& line = lines[static_cast<std::size_t>(i)];
    ASSERT_EQ(line[0], '*') << "line " << i << " is not centred";
    // The leading '*' marks a centred line and is not shown, so 40 visible characters make a
    // string of at most 40 + 1.
    EXPECT_LT(line.size(), 41u) << "line " << i << " widens the box";
    EXPECT_EQ(bench.Row(3 + i, 20, 59), Centred(line.substr(1), 40)) << "line " << i;
    EXPECT_EQ(bench.Attr(3 + i, 30), kReverse) << "line " << i;
  }
}

TEST_F(StartupScreenTest, AboutBoxReadsTheSecondCompanyNameAndTheBranding) {
  p.branding.CompanyName = "FIRST";
  p.branding.CompanyName2 = "SECOND";
  p.branding.DriveShort = "QX";
  p.branding.ReleaseDate = " MAY 1, 2001";
  const std::vector<std::string> lines = AboutLines(p);
  EXPECT_EQ(lines[1], "*SECOND");
  EXPECT_EQ(lines[2], "*QX COMMUNICATIONS PROGRAM");
  EXPECT_EQ(lines[4], "* MAY 1, 2001");
  EXPECT_EQ(lines[6], "*Copyright (C) 2001 SECOND");
  for (const std::string& line : lines) EXPECT_EQ(line.find("FIRST"), std::string::npos) << line;
}

TEST_F(StartupScreenTest, AboutBoxStaysOneSecondAndKeysTypedMeanwhileAreKept) {
  // Key time after the start -> when the menu takes it.
  const std::pair<double, double> cases[] = {{0, 1.0}, {0.5, 1.0}, {0.99, 1.0}, {3.0, 3.0}};
  for (const auto& [keyAt, taken] : cases) {
    waits.clear();
    // The clock runs on from case to case, so key times and expected times are counted from here
    // and the record of waits is emptied first.
    const double start = bench.clock.now;
    bench.Key('4', start + keyAt);
    EXPECT_EQ(ShowStartupScreen(p), kStartOffline) << "key at +" << keyAt;
    EXPECT_DOUBLE_EQ(bench.clock.now, start + taken) << "key at +" << keyAt;
    for (const auto& [at, screen] : waits) {
      const bool aboutShown = screen.find("COMMUNICATIONS PROGRAM") != std::string::npos;
      // Compared both ways: the box must be up at each wait before one second has passed and gone
      // at each wait from then on. A key at +0.5 is therefore taken at +1.0, while one at +3.0
      // finds the menu already waiting.
      EXPECT_EQ(aboutShown, at < start + 1.0)
          << "waiting at +" << at - start << " with key at +" << keyAt;
    }
    // Without this the loop above would also pass if no wait had been recorded while the box was
    // up.
    EXPECT_GE(WaitsShowing("COMMUNICATIONS PROGRAM"), 1) << "key at +" << keyAt;
  }
}

TEST_F(StartupScreenTest, StatusBoxForEachConfigurationOutcome) {
  struct Case {
    ConfigFileStatus status;
    const char* name;
    const char* line3;
    bool window;
  };
  // The spaces around the "not found" text belong to it and count in the centring: its 34
  // characters get 3 spaces before them, which puts the first asterisk 6 columns in, where the
  // trimmed text would have it 5 columns in.
  const Case cases[] = {
      {ConfigFileStatus::Read, "read", "KLVD.CNF CONFIGURATION FILE FOUND", true},
      {ConfigFileStatus::Faulty, "faulty", "** ERROR FOUND IN KLVD.CNF FILE **", false},
      {ConfigFileStatus::Missing, "missing", "   ** KLVD.CNF FILE NOT FOUND **  ", false},
  };
  // 69 characters with the outer spaces, which are painted in the reverse colours too, so the text
  // fills columns 5 to 73 exactly.
  const std::string hint =
      " ** SELECT \"OPTIONS-SAVE CONFIGURATION\" TO CREATE A NEW .CNF FILE ** ";
  for (const Case& c : cases) {
    test::TestBench fresh;
    Program& q = fresh.program;
    q.colors = ColorSet{15, 1, 0, 7};
    ComputeAttributes(q.colors, q.screen);
    q.comm.ComPortName = "COM2";
    q.comm.BaudText = "19200";
    q.config.ConfigStatus = c.status;
    DrawStatusScreen(q);
    SCOPED_TRACE(std::string("ConfigStatus ") + c.name);

    // The three-line box: frame rows 1 to 5, columns 18 to 61.
    EXPECT_EQ(fresh.Char(1, 18), 201);
    EXPECT_EQ(fresh.Char(5, 61), 188);
    EXPECT_EQ(fresh.Row(2, 20, 59), Centred("MOUSE INSTALLED", 40));
    EXPECT_EQ(fresh.Row(3, 20, 59), Centred("VGA  w/ COLOR MONITOR", 40));
    EXPECT_EQ(fresh.Row(4, 20, 59), Centred(c.line3, 40));
    EXPECT_EQ(fresh.Attr(4, 30), kReverse);

    // The light shade everywhere else, in the normal colours.
    for (auto [row, col] : {std::pair{1, 1}, {7, 1}, {16, 40}, {25, 80}, {1, 80}}) {
      EXPECT_EQ(fresh.Char(row, col), 176) << row << "," << col;
      EXPECT_EQ(fresh.Attr(row, col), kNormal) << row << "," << col;
    }

    // Only a file that was read brings up the window with its values; the other two outcomes sound
    // one tone and show the hint on row 9 instead.
    if (c.window) {
      EXPECT_EQ(fresh.display.tones, 0);
      // The window is 76 columns wide, 2 to 77: a corner, 20 line characters, the 37 of the title,
      // 17 more and a corner.
      EXPECT_EQ(fresh.Row(8, 2, 77), Char(201) + Chars(205, 20) +
                                         " CONFIGURATION FILE (KLVD.CNF) FOUND " + Chars(205, 17) +
                                         Char(187));
      EXPECT_EQ(fresh.Row(9, 2, 77), Char(186) + "  " + Chars(196, 8) + " COMMUNICATIONS " +
                                         Chars(196, 11) + " " + Char(186) + " " + Chars(196, 9) +
                                         " SCREEN COLORS " + Chars(196, 9) + " " + Char(186));
      // The left pane is 38 wide and the right one 35, with the divider in column 41. The padding
      // shrinks as a value grows: "15" leaves 6 spaces, a one-digit colour leaves 7.
      EXPECT_EQ(fresh.Row(10, 2, 77), Char(186) + std::string(38, ' ') + Char(186) +
                                          "      NORMAL  FOREGROUND=> 15" + std::string(6, ' ') +
                                          Char(186));
      EXPECT_EQ(fresh.Row(11, 2, 77),
                Char(186) + "  COM PORT===========> COM2" + std::string(11, ' ') + Char(186) +
                    "      NORMAL  BACKGROUND=> 1" + std::string(7, ' ') + Char(186));
      EXPECT_EQ(fresh.Row(12, 2, 77),
                Char(186) + "  BAUD RATE==========> 19200 BAUD" + std::string(5, ' ') + Char(186) +
                    "      REVERSE FOREGROUND=> 0" + std::string(7, ' ') + Char(186));
      EXPECT_EQ(fresh.Row(13, 2, 77), Char(186) + std::string(38, ' ') + Char(186) +
                                          "      REVERSE BACKGROUND=> 7" + std::string(7, ' ') +
                                          Char(186));
      EXPECT_EQ(fresh.Row(14, 2, 77),
                Char(200) + Chars(205, 38) + Char(202) + Chars(205, 35) + Char(188));
      // The texts keep the window's colours; its shadow is grey on black.
      EXPECT_EQ(fresh.Attr(8, 30), kReverse);
      EXPECT_EQ(fresh.Attr(11, 10), kReverse);
      EXPECT_EQ(fresh.Attr(10, 41), kReverse);
      // The shadow lies one row down and two columns right of the window: row 15 has it from
      // column 4, so column 3 still shows the normal background. Attribute 7 is 7 + 16 * 0.
      EXPECT_EQ(fresh.Attr(15, 4), 7);
      EXPECT_EQ(fresh.Attr(9, 79), 7);
      EXPECT_EQ(fresh.Attr(15, 3), kNormal);
      EXPECT_EQ(fresh.Row(9, 5, 73).find("SELECT"), std::string::npos);
    } else {
      EXPECT_EQ(fresh.display.tones, 1);
      EXPECT_EQ(fresh.Row(9, 5, 73), hint);
      EXPECT_EQ(fresh.Attr(9, 5), kReverse);
      EXPECT_EQ(fresh.Attr(9, 73), kReverse);
      EXPECT_EQ(fresh.Char(9, 4), 176);
      EXPECT_EQ(fresh.Char(9, 74), 176);
      // Rows 8 and 14 would hold the window's top and bottom edges; unbroken shade there shows
      // that no window was drawn.
      EXPECT_EQ(fresh.Row(8), Chars(176, 80));
      EXPECT_EQ(fresh.Row(14), Chars(176, 80));
    }
  }
}

TEST_F(StartupScreenTest, ConfigurationWindowShowsNegativeAndOfflineValuesAsGiven) {
  // The colours differ from the fixture's, so the values must come from the program and not from
  // fixed text. The attributes are computed again to match.
  p.colors = ColorSet{14, 0, 7, 4};
  ComputeAttributes(p.colors, p.screen);
  p.comm.ComPortName = "COM4";
  p.comm.BaudText = "OFFLINE";
  DrawStatusScreen(p);
  // Each range ends with the last character of the text, so the padding and the frame are left to
  // the test above.
  EXPECT_EQ(bench.Row(11, 3, 29), "  COM PORT===========> COM4");
  EXPECT_EQ(bench.Row(12, 3, 37), "  BAUD RATE==========> OFFLINE BAUD");
  EXPECT_EQ(bench.Row(10, 42, 70), "      NORMAL  FOREGROUND=> 14");
  EXPECT_EQ(bench.Row(11, 42, 69), "      NORMAL  BACKGROUND=> 0");
  EXPECT_EQ(bench.Row(13, 42, 69), "      REVERSE BACKGROUND=> 4");
}

TEST_F(StartupScreenTest, MouseLineAndPointerMovedHome) {
  for (bool present : {true, false}) {
    test::TestBench fresh;
    fresh.mouse.present = present;
    fresh.mouse.pointerX = 320;
    fresh.mouse.pointerY = 96;
    DrawStatusScreen(fresh.program);
    EXPECT_EQ(fresh.Row(2, 20, 59), Centred(present ? "MOUSE INSTALLED" : "NO MOUSE DETECTED", 40));
    // With a mouse the pointer moves from 320,96 to 0,0; without one its position must not be
    // touched.
    EXPECT_EQ(fresh.mouse.pointerX, present ? 0 : 320) << present;
    EXPECT_EQ(fresh.mouse.pointerY, present ? 0 : 96) << present;
    EXPECT_FALSE(fresh.mouse.pointerShown);
  }
}

// Only spaces at the end are trimmed: the double space in "VGA  w/ COLOR" stays. An empty
// description still gets the space before MONITOR, which shifts the centred text.
TEST_F(StartupScreenTest, AdapterLineIsTheDescriptionTrimmedPlusMonitor) {
  const std::pair<const char*, const char*> cases[] = {
      {"VGA  w/ COLOR", "VGA  w/ COLOR MONITOR"},
      {"MCGA w/ MONOCHROME", "MCGA w/ MONOCHROME MONITOR"},
      {"CGA  w/ MONOCHROME", "CGA  w/ MONOCHROME MONITOR"},
      {"HERCULES MONOCHROME   ", "HERCULES MONOCHROME MONITOR"},
      {"", " MONITOR"},
  };
  for (const auto& [description, shown] : cases) {
    test::TestBench fresh;
    fresh.program.video.AdapterDescription = description;
    DrawStatusScreen(fresh.program);
    EXPECT_EQ(fresh.Row(3, 20, 59), Centred(shown, 40)) << '"' << description << '"';
  }
}

// Entry i answers to hot key '1' + i and is returned as i + 1, so the order matters here and must
// match that of kHelpLines.
const char* const kEntries[] = {"START COMMUNICATIONS", "START COM1 @ 9600", "START COM2 @ 9600",
                                "HX OFFLINE",           "INTRO HELP",        "QUIT"};
const char* const kHelpLines[] = {
    "SELECT THIS TO COMMUNICATE WITH THE COM PORT AND BAUD RATE LAST SAVED",
    "SELECT THIS TO START COMMUNICATIONS WITH COM1: AT 9600 BAUD",
    "SELECT THIS TO START COMMUNICATIONS WITH COM2: AT 9600 BAUD",
    "SELECT THIS TO RUN KELVADROME WITHOUT COMMUNICATIONS",
    "SELECT THIS TO VIEW THE INTRO HELP FILE",
    "SELECT THIS TO QUIT Kelvadrome or PRESS <Alt-X>",
};

TEST_F(StartupScreenTest, MenuEntriesHotKeysAndBoxFromRowSixteen) {
  // Hot key 1 ends the menu while its first entry is still highlighted, and the box stays on the
  // screen to be read.
  bench.Type("1");
  StartupMenu(p);
  // Box rows 16 to 23, columns 28 to 51 (the longest entry plus two).
  EXPECT_EQ(bench.Char(16, 28), 201);
  EXPECT_EQ(bench.Char(16, 51), 187);
  EXPECT_EQ(bench.Char(23, 28), 200);
  EXPECT_EQ(bench.Char(23, 51), 188);
  EXPECT_EQ(bench.Attr(16, 28), kNormal);
  for (int i = 0; i < 6; ++i) {
    const std::string entry = kEntries[i];
    const int row = 17 + i;
    // Centred on the screen (column 40 - length / 2), not in the box.
    const int col = 40 - static_cast<int>(entry.size()) / 2;
    std::string inside = std::string(static_cast<std::size_t>(col - 29), ' ') + entry;
    inside.resize(22, ' ');
    EXPECT_EQ(bench.Row(row, 29, 50), inside) << entry;
    EXPECT_EQ(bench.Char(row, 52), '1' + i) << entry;
    EXPECT_EQ(bench.Attr(row, 52), 7) << entry;
    // Column 35 lies inside the box on every entry's row, so it shows whether the row is
    // highlighted.
    EXPECT_EQ(bench.Attr(row, 35), i == 0 ? kReverse : kNormal) << entry;
  }
}

TEST_F(StartupScreenTest, MenuShowsEachEntrysHelpLineAndReturnsItsNumber) {
  for (int k = 1; k <= 6; ++k) {
    test::TestBench fresh;
    fresh.program.colors = ColorSet{15, 1, 0, 7};
    ComputeAttributes(fresh.program.colors, fresh.program.screen);
    // Keys without a character are queued as negative scan codes. Entry k needs k - 1 presses of
    // Down from the first entry, then Enter.
    for (int i = 1; i < k; ++i) fresh.Key(-scan::Down);
    fresh.Key(13);
    EXPECT_EQ(StartupMenu(fresh.program), k);
    const std::string help = kHelpLines[k - 1];
    EXPECT_EQ(fresh.Row(25), Centred(help, 80)) << "entry " << k;
    EXPECT_EQ(fresh.Attr(25, 1), 112) << "entry " << k;
    EXPECT_EQ(fresh.Attr(25, 80), 112) << "entry " << k;
    EXPECT_EQ(fresh.Attr(16 + k, 35), kReverse) << "entry " << k;
  }
}

TEST_F(StartupScreenTest, HotKeysChooseAtOnceAndAltXQuits) {
  const std::pair<int, int> cases[] = {{'1', 1},
                                       {'2', 2},
                                       {'3', 3},
                                       {'4', 4},
                                       {'5', 5},
                                       {'6', kStartQuit},
                                       {-scan::AltX, kStartQuit}};
  for (const auto& [key, choice] : cases) {
    test::TestBench fresh;
    // The first three keys choose nothing. With none remaining afterwards, they were read and
    // dropped and did not end the menu early.
    fresh.Keys({'x', -scan::F1, '7', key});
    EXPECT_EQ(StartupMenu(fresh.program), choice) << "key " << key;
    EXPECT_EQ(fresh.keyboard.Remaining(), 0u) << "key " << key;
  }
}

TEST_F(StartupScreenTest, StartChoicesClearTheScreenInTheNormalColoursAndReturn) {
  for (int choice = 1; choice <= 4; ++choice) {
    test::TestBench fresh;
    Program& q = fresh.program;
    q.colors = ColorSet{14, 1, 0, 7};
    ComputeAttributes(q.colors, q.screen);
    // Other text colours are left active on purpose: clearing must switch to the normal pair
    // itself, giving 14 + 16 * 1 = 30, not 7.
    q.screen.SetTextColors(7, 0);
    fresh.Key('0' + choice);
    EXPECT_EQ(ShowStartupScreen(q), choice);
    for (int row = 1; row <= kScreenRows; ++row) {
      EXPECT_EQ(fresh.Row(row), std::string(80, ' ')) << "choice " << choice << " row " << row;
      // One cell per row along a diagonal, from column 4 in row 1 to column 76 in row 25, samples
      // the attributes across the screen.
      EXPECT_EQ(fresh.Attr(row, 1 + row * 3), MakeAttr(14, 1))
          << "choice " << choice << " row " << row;
    }
    EXPECT_EQ(q.screen.CursorRow(), 1);
    EXPECT_EQ(q.screen.CursorCol(), 1);
    // The start choices are only returned here; no port is opened before ShowStartupScreen comes
    // back.
    EXPECT_TRUE(fresh.serial.opened.empty());
  }
}

TEST_F(StartupScreenTest, QuitAndAltXEndAtOnceWithoutClearing) {
  for (int key : {int{'6'}, -scan::AltX}) {
    test::TestBench fresh;
    // Keys after the quit must stay unread: the program ends there.
    fresh.Keys({key, '1'});
    EXPECT_EQ(ShowStartupScreen(fresh.program), kStartQuit) << key;
    EXPECT_EQ(fresh.keyboard.Remaining(), 1u) << key;
    // The last entry is still in its menu row, which shows that the screen was not cleared.
    EXPECT_EQ(fresh.Row(22, 38, 41), "QUIT") << key;
    EXPECT_TRUE(fresh.serial.opened.empty());
  }
}

// A current directory of its own, left again afterwards.
class IntroHelpTest : public StartupScreenTest {
 protected:
  IntroHelpTest() {
    char pattern[] = "/tmp/klvd-intro-test-XXXXXX";
    root = mkdtemp(pattern);
    fs::create_directory(root / "work");
    fs::create_directory(root / "home");
    // Saved before the change below, because the current directory belongs to the whole process
    // and later tests would otherwise run in this one.
    previous = fs::current_path();
    fs::current_path(root / "work");
    p.HomeDir = (root / "home").string() + "/";
  }
  ~IntroHelpTest() override {
    // The directory is left before it is removed, so the process never stands in a deleted folder.
    fs::current_path(previous);
    fs::remove_all(root);
  }

  static void Write(const fs::path& path, const std::string& text) {
    // Binary mode writes the CR LF pairs of the text exactly as given.
    std::ofstream file(path, std::ios::binary);
    file << text;
  }

  fs::path root;
  fs::path previous;
};

TEST_F(IntroHelpTest, IntroFileFromTheCurrentDirectoryThenTheMenuAgain) {
  EXPECT_EQ(IntroFileName(p), "HX-INTRO.TXT");
  Write(root / "work" / "HX-INTRO.TXT", "WELCOME TO THE INTRO\r\nSECOND LINE\r\n");
  // Both folders hold the file with different text, so the screen tells which copy was opened.
  Write(root / "home" / "HX-INTRO.TXT", "THE HOME COPY\r\n");
  // The about box takes the first second. Spacing the keys one second apart after it makes the
  // program wait on each screen in turn, so the recorder sees the viewer and the menu.
  const double t = bench.clock.now + 1;
  bench.Key('5', t + 1);
  bench.Key(27, t + 2);  // leaves the viewer
  bench.Key(13, t + 3);  // the menu opens again on its first entry
  EXPECT_EQ(ShowStartupScreen(p), kStartConfigured);
  EXPECT_GE(WaitsShowing("WELCOME TO THE INTRO"), 1);
  EXPECT_EQ(WaitsShowing("THE HOME COPY"), 0);
  // The viewer left the start-up screen as it was.
  EXPECT_GE(WaitsShowing("KLVD.CNF CONFIGURATION FILE FOUND"), 2);
}

// Neither folder gets an intro file here. The failed opening must lead back to a working menu,
// where hot key 3 still makes its choice.
TEST_F(IntroHelpTest, MissingIntroFileShowsTheViewersMessageAndTheMenuAgain) {
  const double t = bench.clock.now + 1;
  bench.Key('5', t + 1);
  bench.Key(13, t + 2);  // closes the message
  bench.Key('3', t + 3);
  EXPECT_EQ(ShowStartupScreen(p), kStartCom2At9600);
  // The message names the file where it was looked for last.
  EXPECT_GE(WaitsShowing("ERROR - COULD NOT FIND THE"), 1);
  EXPECT_GE(WaitsShowing("HELP FILE"), 1);
}

}  // namespace
}  // namespace klvd
