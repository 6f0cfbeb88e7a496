/*
 * Takes the program's start from raw arguments to an opened port, on a test bench whose screen,
 * keyboard, mouse and serial port the tests can inspect. TakeModernOptions first takes off the
 * dashed options and joins what is left into the old-style line. NormalizeCommandLine prepares
 * that line for WantsUsage, DetectVideo and ApplyCommandLine, which match it literally. The
 * adapter code found on the way decides the default colours. SetStartupDefaults comes before
 * RunStartupSequence, and a test that changes the port configuration does so between the two.
 */
#include "shell/startup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "drivelink/port_map.h"
#include "kit/file_bytes.h"
#include "kit/source_tree.h"
#include "kit/test_platform.h"
#include "kit/work_folder.h"
#include "screen/video.h"
#include "shell/command_line.h"
#include "shell/options.h"
#include "shell/session.h"

namespace klvd {
namespace {

TEST(CommandLine, IsLeftTrimmedAndUpperCasedWithTrailingBlanksKept) {
  // The trailing blank has to survive because later steps depend on it: "/VGA " is not a video
  // switch, and a batch file name runs to the very end of the line.
  EXPECT_EQ(NormalizeCommandLine("  /vga "), "/VGA ");
  EXPECT_EQ(NormalizeCommandLine("/lmotor1.dva"), "/LMOTOR1.DVA");
  EXPECT_EQ(NormalizeCommandLine("   "), "");
  EXPECT_EQ(NormalizeCommandLine("\xe4x"), "\xe4X");  // only a-z change
}

// The comparison is with the whole normalized line. "  /?" passes because its leading blanks are
// already gone, while "/? " fails because its trailing blank is kept.
TEST(CommandLine, UsageOnlyForExactlyQuestionMarkOrSlashQuestionMark) {
  EXPECT_TRUE(WantsUsage(NormalizeCommandLine("?")));
  EXPECT_TRUE(WantsUsage(NormalizeCommandLine("  /?")));
  EXPECT_FALSE(WantsUsage(NormalizeCommandLine("/? /VGA")));
  EXPECT_FALSE(WantsUsage(NormalizeCommandLine("/? ")));
  EXPECT_FALSE(WantsUsage(NormalizeCommandLine("")));
}

TEST(VideoSwitch, WholeLineMustBeExactlyOneSwitch) {
  struct Case { const char* line; int code; const char* description; };
  const Case cases[] = {
      {"/MONO", 1, "MDA MONOCHROME"},     {"/HERC", 2, "HERCULES MONOCHROME"},
      {"/CGAM", 8, "CGA  w/ MONOCHROME"}, {"/CGA", 3, "CGA  w/ COLOR"},
      {"/MCGAM", 8, "MCGA w/ MONOCHROME"}, {"/MCGA", 9, "MCGA w/ COLOR"},
      {"/EGAM", 4, "EGA  w/ MONOCHROME"}, {"/EGA", 5, "EGA  w/ COLOR"},
      {"/VGAM", 6, "VGA  w/ MONOCHROME"}, {"/VGA", 7, "VGA  w/ COLOR"},
      {"/vgam", 6, "VGA  w/ MONOCHROME"},
      // Not switches: the detected adapter (here 7) stays.
      {"/VGA ", 7, "VGA  w/ COLOR"}, {"/EGAC", 7, "VGA  w/ COLOR"},
      {"/? /VGA", 7, "VGA  w/ COLOR"}, {"/MONO /L", 7, "VGA  w/ COLOR"},
  };
  for (const Case& c : cases) {
    // A new bench for each case keeps an adapter chosen by one line from carrying over to the
    // next.
    test::TestBench bench;
    // With a colour display the detected adapter is 7, so a line that is not a switch can be told
    // by its ending at 7.
    bench.display.hasColor = true;
    // Normalizing comes first because the switches are matched in upper case; this is what lets
    // "/vgam" select code 6.
    bench.program.commandLine = NormalizeCommandLine(c.line);
    DetectVideo(bench.program, false);
    EXPECT_EQ(bench.program.video.AdapterCode, c.code) << c.line;
    EXPECT_EQ(bench.program.video.AdapterDescription, c.description) << c.line;
  }
}

TEST(DetectVideo, MonochromeTerminalOrNoColorIsVgaMonochrome) {
  // The first argument says whether the display has colour, the second asks for monochrome. The
  // second wins: with both true the result is still the monochrome adapter.
  EXPECT_EQ(QueryDisplay(true, false).AdapterCode, 7);
  EXPECT_EQ(QueryDisplay(false, false).AdapterCode, 6);
  EXPECT_EQ(QueryDisplay(true, true).AdapterDescription, "VGA  w/ MONOCHROME");
  for (int code = 1; code <= 10; ++code)
    EXPECT_EQ(IsColorAdapter(code), code == 3 || code == 5 || code == 7 || code == 9) << code;
}

TEST(BatchSwitch, FileNameIsTheRestOfTheLineAfterSlashL) {
  // One bench serves all three lines, so each call also shows that it replaces what the previous
  // line had set.
  test::TestBench bench;
  ApplyCommandLine(bench.program, NormalizeCommandLine("/lmotor1.dva"));
  EXPECT_TRUE(bench.program.batchMode);
  EXPECT_EQ(bench.program.batchFileName, "MOTOR1.DVA");
  // "/L" is found in the middle of the line as well, and everything after it belongs to the name,
  // including the blank that follows the switch and the one at the end.
  ApplyCommandLine(bench.program, NormalizeCommandLine("x /L my file.dva "));
  EXPECT_EQ(bench.program.batchFileName, " MY FILE.DVA ");
  // A line without "/L" turns batch mode off again instead of leaving the earlier setting in
  // place.
  ApplyCommandLine(bench.program, NormalizeCommandLine("/VGA"));
  EXPECT_FALSE(bench.program.batchMode);
}

TEST(UsageScreen, FifteenLinesNamingTheDetectedAdapter) {
  Branding branding;
  std::vector<std::string> lines = UsageLines(branding, QueryDisplay(false, true));
  ASSERT_EQ(lines.size(), 15u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], "HX Kelvadrome  Version 2.10 by BRAXEN AUTOMATION");
  EXPECT_EQ(lines[2], "Usage: KLVD [/<videomode>]");
  EXPECT_EQ(lines[3], "       (Detected: VGA  w/ MONOCHROME)");
  EXPECT_EQ(lines[4], "       /MONO  = MDA MONOCHROME");
  EXPECT_EQ(lines[7], "       /CGA   = CGA  w/ COLOR");
  EXPECT_EQ(lines[11], "       /EGAC  = EGA  w/ CGA COLOR");
  EXPECT_EQ(lines[14], "       /VGA   = VGA  w/ COLOR");
}

TEST(StartupDefaults, SetEveryValueInOrder) {
  test::TestBench bench;
  Program& p = bench.program;
  // These three values are moved away from their defaults first. Without that, the checks below
  // could pass on what a new Program already holds.
  p.comm.BaudCode = BaudRate::Offline;
  p.editor.EditorLineCount = 7;
  p.colors.NormalFg = 3;
  SetStartupDefaults(p, "/home/user");
  // The separator is added here, so code that builds a path can append a file name directly to
  // HomeDir.
  EXPECT_EQ(p.HomeDir, "/home/user/");
  EXPECT_EQ(p.history.Capacity, 10);
  EXPECT_EQ(p.history.NewestIndex, -1);
  // An attribute is background * 16 + foreground: 7 on 0 gives 7, and 0 on 7 gives 112. Had the
  // foreground of 3 set above survived, NormalAttr would be 3.
  EXPECT_EQ(p.colors.NormalAttr, 7);
  EXPECT_EQ(p.colors.ReverseAttr, 112);
  EXPECT_TRUE(p.screen.Cursor().visible);
  EXPECT_EQ(p.screen.Cursor().startLine, 6);
  EXPECT_EQ(p.screen.Cursor().endLine, 7);
  EXPECT_EQ(p.editor.EditorLineCount, 1);
  EXPECT_EQ(p.editor.Lines.size(), 2002u);
  EXPECT_EQ(p.editor.CurrentFileName, "SAMPLE");
  EXPECT_EQ(p.editor.DocumentType, DocumentKind::AllVariables);
  // Code "2" stands for 9600 baud, the rate at which the start-up sequence opens COM1 by default;
  // the Offline value set above is gone.
  EXPECT_EQ(BaudCodeText(p.comm.BaudCode), "2");
  EXPECT_EQ(PortCodeText(p.comm.ComPortCode), "1");
  EXPECT_EQ(p.comm.OfflinePrompt, "Offline>");
  EXPECT_EQ(bench.mouse.resets, 1);
  // A cell in the middle of the screen stands for the whole: it has to carry the normal attribute
  // once the defaults are set.
  EXPECT_EQ(bench.Attr(12, 40), 7);
  EXPECT_EQ(p.branding.ServiceWord, "TARNLEY");
  EXPECT_EQ(LoadServiceWord("OTHER"), "OTHER");
  // A null setting means that none was given, and the built-in word is used.
  EXPECT_EQ(LoadServiceWord(nullptr), "TARNLEY");
}

TEST(StartupDefaults, VideoDefaultColoursDependOnTheAdapter) {
  struct Case { int code; int normalBg; };
  // Exactly the codes that IsColorAdapter accepts get background 1; the others get 0. Foreground
  // and reverse colours do not depend on the adapter.
  const Case cases[] = {{3, 1}, {5, 1}, {7, 1}, {9, 1}, {1, 0}, {6, 0}, {8, 0}, {10, 0}};
  for (const Case& c : cases) {
    test::TestBench bench;
    bench.program.video.AdapterCode = c.code;
    SetVideoDefaultColors(bench.program);
    EXPECT_EQ(bench.program.colors.NormalFg, 15);
    EXPECT_EQ(bench.program.colors.NormalBg, c.normalBg) << c.code;
    EXPECT_EQ(bench.program.colors.ReverseFg, 0);
    EXPECT_EQ(bench.program.colors.ReverseBg, 7);
  }
}

TEST(ModernOptions, AreTakenOffBeforeTheDosLine) {
  // Both ways of giving a value are covered: "--port" consumes the next argument, "--baud=9600"
  // carries its own. What remains, "/vga", keeps its case, because upper-casing is left to
  // NormalizeCommandLine.
  ModernOptions o = TakeModernOptions({"--sim", "/vga", "--port", "com2", "--baud=9600"});
  EXPECT_TRUE(o.sim);
  EXPECT_EQ(o.port, "com2");
  EXPECT_EQ(o.baud, "9600");
  EXPECT_EQ(o.dosCommandLine, "/vga");
  EXPECT_TRUE(o.errors.empty());

  // "--" ends the options and is itself dropped. The "--sim" after it is therefore plain text, and
  // the remaining arguments are joined with one blank between them.
  ModernOptions rest = TakeModernOptions({"/LA", "B", "--", "--sim"});
  EXPECT_FALSE(rest.sim);
  EXPECT_EQ(rest.dosCommandLine, "/LA B --sim");

  // Three separate mistakes, one error apiece: an unknown name, a missing value, and a value given
  // to an option that takes none.
  EXPECT_EQ(TakeModernOptions({"--frobnicate"}).errors.size(), 1u);
  EXPECT_EQ(TakeModernOptions({"--port"}).errors.size(), 1u);
  EXPECT_EQ(TakeModernOptions({"--sim=yes"}).errors.size(), 1u);
  // A value that looks like the DOS line's "/L" is still the option's: a
  // device path.
  ModernOptions path = TakeModernOptions({"--port", "/LFILE"});
  EXPECT_EQ(path.dosCommandLine, "");
  EXPECT_EQ(path.device, "/LFILE");
  EXPECT_TRUE(path.errors.empty());
  // The port map has four entries, so COM5 is refused here rather than looked up later.
  EXPECT_EQ(TakeModernOptions({"--port", "COM5"}).errors.size(), 1u);
  EXPECT_EQ(TakeModernOptions({"--baud", "115200"}).errors.size(), 1u);
}

// "-h" and "-V" are --help and --version wherever they stand; any other
// argument that starts with "-" is an unknown option, named with the
// nearest one, and a mode that takes no arguments refuses them.
TEST(ModernOptions, ShortOptionsAnywhereAndUnknownOnesRefused) {
  struct Case {
    std::vector<std::string> args;
    bool help;
    bool version;
    const char* error;  // a part of the one error, "" for none
  };
  const Case cases[] = {
      {{"-h"}, true, false, ""},
      {{"-V"}, false, true, ""},
      {{"--sim", "-V"}, false, true, ""},
      {{"-h", "/VGA"}, true, false, "unexpected argument /VGA: --help takes no other arguments"},
      {{"/LMOTOR.DVA", "-V"}, false, true, "unexpected argument /LMOTOR.DVA"},
      {{"-v"}, false, false, "unknown option -v (did you mean -V?)"},
      {{"-H"}, false, false, "unknown option -H (did you mean -h?)"},
      {{"-x"}, false, false, "unknown option -x"},
      {{"-"}, false, false, "unknown option -"},
      {{"--bogus"}, false, false, "unknown option --bogus"},
      {{"--lst-ports"}, false, false, "(did you mean --list-ports?)"},
      {{"-bogus"}, false, false, "unknown option -bogus"},
      {{"-b"}, false, false, "-b needs a value"},
  };
  for (const Case& c : cases) {
    // The trace names a case by its first argument, so no case may have an empty argument list.
    SCOPED_TRACE(c.args.front());
    ModernOptions o = TakeModernOptions(c.args);
    EXPECT_EQ(o.help, c.help);
    EXPECT_EQ(o.version, c.version);
    if (*c.error == '\0') {
      // The message after << is evaluated only when the check fails, and then the list has a first
      // element, so front() is not called on an empty vector.
      EXPECT_TRUE(o.errors.empty()) << o.errors.front();
    } else {
      // Has to stop the test on a mismatch, because the next line reads errors[0].
      ASSERT_EQ(o.errors.size(), 1u);
      EXPECT_NE(o.errors[0].find(c.error), std::string::npos) << o.errors[0];
    }
  }
  // Nothing is suggested when two options are as near.
  EXPECT_EQ(TakeModernOptions({"-x"}).errors[0].find("did you mean"), std::string::npos);
  EXPECT_EQ(TakeModernOptions({"--bogus"}).errors[0].find("did you mean"), std::string::npos);
}

// Every setting the program reads from the environment is in --help, the
// README and the manual page.
TEST(ModernOptions, HelpReadmeAndManualPageNameEverySetting) {
  const std::string help = ModernOptionsHelp("kelvadrome");
  auto read = [](const char* name) { return test::ReadBytes(test::SourceDir() / name); };
  const std::string readme = read("README.md");
  const std::string manual = read("docs/kelvadrome.1");
  // An unreadable file would otherwise fail once for every setting in the loop below and hide the
  // real cause.
  ASSERT_FALSE(readme.empty());
  ASSERT_FALSE(manual.empty());
  for (const char* setting :
       {"KLVD_COM1", "KLVD_COM4", "KLVD_SERVICE_WORD", "KLVD_PRINTER", "KLVD_GRAPHICS", "KLVD_FONT",
        "KLVD_LOCK_DIR", "KLVD_SYSFS", "NO_COLOR", "TERM", "SHELL", "HOME", "LANG"}) {
    SCOPED_TRACE(setting);
    EXPECT_NE(help.find(setting), std::string::npos);
    EXPECT_NE(readme.find(setting), std::string::npos);
    EXPECT_NE(manual.find(setting), std::string::npos);
  }
  for (const char* option : {"-h", "-V"}) {
    // The leading ", " is needed: a search for "-h" alone would already succeed inside "--help".
    EXPECT_NE(help.find(std::string(", ") + option), std::string::npos) << option;
  }
}

// --port and --baud win over the configuration file, and the start-up menu
// offers what they chose.
TEST(ModernOptions, PortAndBaudReplaceTheConfiguredOnes) {
  test::TestBench bench;
  Program& p = bench.program;
  const ModernOptions options = TakeModernOptions({"--port", "COM2", "--baud", "19200"});
  p.batchMode = true;  // no start-up menu
  SetStartupDefaults(p, CurrentHomeDir());
  p.config.ComPorts.devices[0] = "";
  p.config.ComPorts.devices[1] = "sim";  // the drive is on COM2 only
  // The second argument carries the command line's port and baud into the sequence, where they
  // replace the configured ones.
  RunStartupSequence(p, options.line);
  EXPECT_FALSE(p.comm.Offline);
  EXPECT_EQ(PortCodeText(p.comm.ComPortCode), "2");
  // Exactly one opening: trying another port before COM2 would add a second entry. The entry's
  // second member is the baud rate.
  ASSERT_EQ(bench.serial.opened.size(), 1u);
  EXPECT_EQ(bench.serial.opened[0].second, 19200);
  EXPECT_EQ(BaudCodeText(p.comm.BaudCode), "1");
  EXPECT_EQ(p.comm.BaudText, "19200");
}

// The way out is among the opening notices of the full screen: below the
// port's notices when a port is opened (the drive's prompts follow), above
// the offline prompt, and not at all in batch mode, which ends by itself.
TEST(StartupSequence, TheOpeningNoticesNameTheWayOut) {
  struct Case {
    const char* what;
    int key;  // on the start-up menu
    bool batch;
    std::vector<std::string> lastRows;  // of the window, trailing blanks cut
  };
  const std::string keys = "** ALT-X EXITS - F10 OPENS THE MENU **";
  const Case cases[] = {
      {"START COMMUNICATIONS",
       '1',
       false,
       {"** OPENING COM1 AT 9600 BAUD **", "** COM1 IS THE SIMULATED DRIVE **",
        "** AUTOBAUDING COMMUNICATIONS PORT AT 9600 BAUD **", keys, ""}},
      {"START COM1 @ 9600",
       '2',
       false,
       {"** OPENING COM1 AT 9600 BAUD **", "** COM1 IS THE SIMULATED DRIVE **", keys, ""}},
      {"HX OFFLINE", '4', false, {keys, "", "Offline>"}},
      {"batch mode",
       0,
       true,
       {"** OPENING COM1 AT 9600 BAUD **", "** COM1 IS THE SIMULATED DRIVE **",
        "** AUTOBAUDING COMMUNICATIONS PORT AT 9600 BAUD **", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::WorkFolder folder("klvd-keys-line-");  // no KLVD.CNF
    test::TestBench bench;
    Program& p = bench.program;
    SetStartupDefaults(p, CurrentHomeDir());
    p.batchMode = c.batch;
    // Key 0 means that nothing is queued, as batch mode shows no menu to answer.
    if (c.key != 0) bench.Key(c.key);
    ASSERT_TRUE(RunStartupSequence(p));
    // The expected rows end at row 24, just above the bottom line of the screen. Five rows start
    // at 25 - 5 = 20 and cover 20 to 24; three rows start at 22.
    const int first = 25 - static_cast<int>(c.lastRows.size());
    for (std::size_t i = 0; i < c.lastRows.size(); ++i) {
      std::string row = bench.Row(first + static_cast<int>(i));
      // For a row of blanks find_last_not_of returns npos, and npos + 1 wraps to 0, so the whole
      // row is erased and compares equal to "".
      row.erase(row.find_last_not_of(' ') + 1);
      EXPECT_EQ(row, c.lastRows[i]) << bench.ScreenText();
    }
    if (c.batch) {
      EXPECT_EQ(bench.ScreenText().find(keys), std::string::npos);
    }
  }
}

TEST(ComPortMap, SettingsFirstThenMachineDevicesInOrder) {
  auto settings = [](const char* name) -> const char* {
    std::string n = name;
    if (n == "KLVD_COM2") return "/dev/ttyUSB0";
    if (n == "KLVD_COM4") return "tcp:localhost:3333";
    return nullptr;
  };
  // COM2 and COM4 are taken by the settings. The machine's devices then fill the gaps in order,
  // leaving out /dev/ttyUSB0 because COM2 already has it: ttyUSB1 goes to COM1 and ttyS0 to COM3.
  ComPortMap map = BuildComPortMap(false, settings, {"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyS0"});
  EXPECT_EQ(map.devices[0], "/dev/ttyUSB1");
  EXPECT_EQ(map.devices[1], "/dev/ttyUSB0");
  EXPECT_EQ(map.devices[2], "/dev/ttyS0");
  EXPECT_EQ(map.devices[3], "tcp:localhost:3333");
  // What follows the device is its state on this machine.
  EXPECT_TRUE(DescribeComPorts(map)[1].starts_with("COM2 (/dev/ttyUSB0)"));

  // A null lookup function is accepted and counts as no settings at all.
  ComPortMap none = BuildComPortMap(false, nullptr, {});
  EXPECT_EQ(DescribeComPorts(none)[0], "COM1 (not available)");
  // Simulating everything overrides the settings too: COM4 becomes "sim" although the lookup still
  // names a TCP address for it.
  ComPortMap sim = BuildComPortMap(true, settings, {});
  EXPECT_EQ(sim.devices[3], "sim");
}

TEST(PrepareProgram, TakesTheServiceWordAdapterAndPortsFromTheSettings) {
  Settings settings;
  settings.serviceWord = "OTHER";
  settings.noColor = true;
  settings.sysfs = "/nonexistent-sysfs";  // no machine devices
  // Index 2 is COM3, as the array counts from 0.
  settings.comDevices[2] = "tcp:localhost:3333";
  struct Case {
    bool simulateAll;
    std::vector<std::string> devices;
  };
  const Case cases[] = {{false, {"", "", "tcp:localhost:3333", ""}},
                        {true, {"sim", "sim", "sim", "sim"}}};
  for (const Case& c : cases) {
    test::TestBench bench;
    Program& p = bench.program;
    // "/LMOTOR.DVA" is no video switch, so the adapter comes from noColor alone and is 6, while
    // the same line still supplies the batch file name.
    PrepareProgram(p, settings, c.simulateAll, "/LMOTOR.DVA");
    EXPECT_EQ(p.branding.ServiceWord, "OTHER");
    EXPECT_EQ(p.video.AdapterCode, 6);
    EXPECT_EQ(p.colors.NormalBg, 0);  // the monochrome adapter's default
    EXPECT_EQ(p.batchFileName, "MOTOR.DVA");
    EXPECT_EQ(p.config.Devices.sys, "/nonexistent-sysfs");
    EXPECT_EQ(p.config.ComPorts.devices, c.devices) << c.simulateAll;
  }
}

}  // namespace
}  // namespace klvd
