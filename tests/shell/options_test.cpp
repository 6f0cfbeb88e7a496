// --baud from the command line to the rate the port is opened at, for every
// rate the drive takes: each rate has its own configuration code, and that
// code stands for the same rate again.
#include "shell/options.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "drivelink/comm_settings.h"
#include "drivelink/comm_setup.h"
#include "kit/test_platform.h"
#include "kit/work_folder.h"
#include "shell/configuration.h"
#include "shell/session.h"
#include "shell/startup.h"

namespace klvd {
namespace {

struct Rate {
  const char* text;
  const char* code;
  long baud;
};
constexpr Rate kRates[] = {
    {"19200", "1", 19200}, {"9600", "2", 9600}, {"4800", "3", 4800}, {"2400", "4", 2400},
    {"1200", "5", 1200},   {"600", "6", 600},   {"300", "7", 300},
};

TEST(BaudOption, EveryRateHasItsCodeAndTheCodeItsRate) {
  for (const Rate& rate : kRates) {
    const std::optional<BaudRate> found = BaudRateFromText(rate.text);
    ASSERT_TRUE(found.has_value()) << rate.text;
    EXPECT_EQ(BaudCodeText(*found), rate.code) << rate.text;
    CommSettings comm;
    MapBaudCode(*found, comm);
    EXPECT_EQ(comm.BaudText, rate.text) << rate.text;
    EXPECT_EQ(BaudCodeText(comm.BaudCode), rate.code) << rate.text;
    EXPECT_FALSE(comm.Offline) << rate.text;
  }
  for (const char* refused : {"", "0", "110", "38400", "115200", "9600 ", "09600", "L", "OFFLINE"})
    EXPECT_FALSE(BaudRateFromText(refused).has_value()) << "'" << refused << "'";
}

TEST(BaudOption, OpensThePortAtTheRateGiven) {
  for (const Rate& rate : kRates) {
    test::TestBench bench;
    Program& p = bench.program;
    const ModernOptions options = TakeModernOptions({"--baud", rate.text});
    ASSERT_TRUE(options.errors.empty()) << rate.text;
    p.batchMode = true;  // no start-up menu
    SetStartupDefaults(p, CurrentHomeDir());
    p.config.ComPorts.devices[0] = "sim";
    RunStartupSequence(p, options.line);
    EXPECT_EQ(BaudCodeText(p.comm.BaudCode), rate.code) << rate.text;
    EXPECT_EQ(p.comm.BaudText, rate.text) << rate.text;
    ASSERT_EQ(bench.serial.opened.size(), 1u) << rate.text;
    EXPECT_EQ(bench.serial.opened[0].second, rate.baud) << rate.text;
  }
}

TEST(ModeOptions, TwoModesInOneRunAreRefusedNamingBoth) {
  struct Case {
    std::vector<std::string> args;
    const char* error;  // "" when the line is taken
  };
  const Case cases[] = {
      {{"/LMOTOR.DVA", "--watch", "PFB"}, "batch mode (/L) and --watch: one mode per run"},
      {{"--dump", "OUT.DVA", "/lmotor.dva"}, "batch mode (/L) and --dump: one mode per run"},
      {{"--watch", "PFB", "--list-ports"}, "--watch and --list-ports: one mode per run"},
      {{"--dump", "A.DVA", "--dump-tl", "B.DTL"}, "--dump and --dump-tl: one mode per run"},
      {{"--diff", "A.DVA", "--send-changed", "A.DVA"},
       "--diff and --send-changed: one mode per run"},
      {{"--plot", "S.CSV", "--png", "S.PNG", "--keys"}, "--plot and --keys: one mode per run"},
      {{"--list-ports", "--keys"}, "--list-ports and --keys: one mode per run"},
      {{"--dump", "A.DVA", "--axis", "3"}, ""},
      {{"/LMOTOR.DVA", "--axis", "3", "--disable-ok"}, ""},
  };
  for (const Case& c : cases) {
    const ModernOptions options = TakeModernOptions(c.args);
    SCOPED_TRACE(c.args.front() + " " + c.args.back());
    if (*c.error == '\0') {
      EXPECT_TRUE(options.errors.empty()) << options.errors.front();
    } else {
      ASSERT_EQ(options.errors.size(), 1u);
      EXPECT_EQ(options.errors[0], c.error);
    }
  }
}

TEST(AxisOption, OnlyOneOfTheSixteenAxesIsTaken) {
  for (const char* axis : {"0", "9", "A", "f"})
    EXPECT_TRUE(TakeModernOptions({"--axis", axis}).errors.empty()) << axis;
  for (const char* axis : {"G", "10", " 3", "-", "\\3"}) {
    const ModernOptions options = TakeModernOptions({"--axis", axis});
    ASSERT_EQ(options.errors.size(), 1u) << axis;
    EXPECT_EQ(options.errors[0], "--axis takes one of 0-9 and A-F");
  }
}

// The line record is what every mode reads: the codes the drive link takes,
// the axis as it is sent, and COM1 for a device whatever --port said.
TEST(LineOptions, TheCheckedOptionsBecomeTheCodesOfTheLine) {
  struct Codes {
    std::string portCode, baudCode, axis, device;  // "": none
  };
  struct Case {
    std::vector<std::string> args;
    Codes line;
  };
  const Case cases[] = {
      {{}, {}},
      {{"--port", "com3", "-b4800", "--axis", "b"}, {"3", "3", "B", ""}},
      {{"--port", "2", "--baud=300"}, {"2", "7", "", ""}},
      {{"--port", "COM2", "/dev/ttyUSB0"}, {"1", "", "", "/dev/ttyUSB0"}},
      {{"--port", "sim", "--axis", "0"}, {"1", "", "0", "sim"}},
      // Refused values stay out of the line (the run ends on the error).
      {{"--port", "COM5", "--baud", "110", "--axis", "G"}, {}},
  };
  for (const Case& c : cases) {
    const LineOptions line = TakeModernOptions(c.args).line;
    SCOPED_TRACE(testing::PrintToString(c.args));
    EXPECT_EQ(line.portCode ? PortCodeText(*line.portCode) : "", c.line.portCode);
    EXPECT_EQ(line.baudCode ? BaudCodeText(*line.baudCode) : "", c.line.baudCode);
    EXPECT_EQ(line.axis, c.line.axis);
    EXPECT_EQ(line.device, c.line.device);
  }
}

// Which arguments name the device of the run and which stay on the DOS-style
// line: a folder of its own holds a link to a character device (/dev/null
// stands in for a serial adapter, as a by-id name would link to one) and a
// plain file.
TEST(DeviceOption, AnArgumentIsADeviceOnlyWhenItNamesOne) {
  test::WorkFolder folder("klvd-device-");
  const std::string link = (folder.Path() / "usb-FTDI_FT232R-if00-port0").string();
  std::filesystem::create_symlink("/dev/null", link);
  const std::string plain = (folder.Path() / "PLAIN.DVA").string();
  std::ofstream(plain) << "KP=1\r\n";
  struct Case {
    std::vector<std::string> args;
    std::string device;
    const char* port;
    const char* baud;
    std::string dosLine;
  };
  const Case cases[] = {
      {{"/dev/ttyUSB0"}, "/dev/ttyUSB0", "", "", ""},
      {{"-b", "19200", "/dev/ttyUSB0"}, "/dev/ttyUSB0", "", "19200", ""},
      {{"-b9600", "/VGA"}, "", "", "9600", "/VGA"},
      {{"--port", "/dev/serial/by-id/usb-X"}, "/dev/serial/by-id/usb-X", "", "", ""},
      {{"--port=ttyUSB3"}, "/dev/ttyUSB3", "", "", ""},
      {{"--port", "com2"}, "", "com2", "", ""},
      {{"--port", "tcp:lab:3333"}, "tcp:lab:3333", "", "", ""},
      {{"tcp:lab:3333", "TARNLEY"}, "tcp:lab:3333", "", "", "TARNLEY"},
      {{"RFC2217:lab:3334"}, "RFC2217:lab:3334", "", "", ""},
      {{"sim"}, "sim", "", "", ""},
      {{link}, link, "", "", ""},
      {{"usb-FTDI_FT232R-if00-port0"}, "", "", "", "usb-FTDI_FT232R-if00-port0"},
      {{"./usb-FTDI_FT232R-if00-port0"}, link, "", "", ""},
      {{plain}, "", "", "", plain},
      {{"tty"}, "/dev/tty", "", "", ""},
      {{"ttyNOSUCH99"}, "", "", "", "ttyNOSUCH99"},
      {{"null"}, "", "", "", "null"},
      {{"/LMOTOR.DVA", "TARNLEY"}, "", "", "", "/LMOTOR.DVA TARNLEY"},
      {{"--", "/dev/ttyUSB0"}, "", "", "", "/dev/ttyUSB0"},
      {{"--dump", "F.DVA", "/dev/ttyUSB0"}, "/dev/ttyUSB0", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const ModernOptions o = TakeModernOptions(c.args);
    EXPECT_TRUE(o.errors.empty()) << o.errors.front();
    EXPECT_EQ(o.device, c.device);
    EXPECT_EQ(o.port, c.port);
    EXPECT_EQ(o.baud, c.baud);
    EXPECT_EQ(o.dosCommandLine, c.dosLine);
  }
}

TEST(DeviceOption, ConflictsAndArgumentsAModeDoesNotUseAreRefused) {
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"/dev/ttyUSB0", "/dev/ttyUSB1"}, "two devices given: /dev/ttyUSB0 and /dev/ttyUSB1"},
      {{"--port", "/dev/ttyUSB1", "/dev/ttyUSB0"}, "two devices given"},
      {{"--sim", "/dev/ttyUSB0"}, "--sim and a device do not go together"},
      {{"--port", "COM5"}, "--port takes COM1, COM2, COM3, COM4 or a device"},
      {{"--list-ports", "extra"}, "unexpected argument extra: --list-ports takes no other"},
      {{"--list-ports", "/dev/ttyUSB0"}, "unexpected argument /dev/ttyUSB0: --list-ports"},
      {{"--version", "TARNLEY"}, "--version takes no other arguments"},
      {{"--keys", "sim"}, "--keys takes no other arguments"},
      {{"--plot", "A.CSV", "--png", "A.PNG", "/VGA"}, "--plot takes no other arguments"},
      {{"--diff", "A.DVA", "/LA.DVA"}, "batch mode (/L) and --diff: one mode per run"},
      {{"--diff", "A.DVA", "TARNLEY"}, "--diff takes a device, no DOS-style arguments"},
      {{"--watch", "PFB", "TARNLEY"}, "--watch takes a device, no DOS-style arguments"},
      {{"--timestamps"}, "--timestamps goes with --transcript"},
      {{"--transcript", "T.TXT", "--list-ports"}, "--transcript does not go with --list-ports"},
      {{"--transcript", "T.TXT", "--watch", "PFB"}, "--transcript does not go with --watch"},
      // Outside text is shown without its control characters.
      {{"-\x1b[2J"}, "unknown option -[2J"},
  };
  for (const auto& [args, error] : cases) {
    SCOPED_TRACE(args.back());
    const ModernOptions o = TakeModernOptions(args);
    ASSERT_EQ(o.errors.size(), 1u);
    EXPECT_NE(o.errors[0].find(error), std::string::npos) << o.errors[0];
  }
  EXPECT_TRUE(
      TakeModernOptions({"--transcript", "T.TXT", "--timestamps", "/LA.DVA"}).errors.empty());
  EXPECT_TRUE(TakeModernOptions({"--transcript", "T.TXT", "--dump", "A.DVA"}).errors.empty());
}

TEST(DeviceOption, TheNearestOptionIsSuggestedOnlyWhenItIsClear) {
  const std::pair<const char*, const char*> cases[] = {
      {"-v", "-V"},
      {"-H", "-h"},
      {"--PORT", "--port"},
      {"--lst-ports", "--list-ports"},
      {"--transcrpt", "--transcript"},
      {"--timestamp", "--timestamps"},
      {"-x", ""},
      {"--bogus", ""},
      {"--zzzzzzzzzz", ""},
      {"-", ""},
  };
  for (const auto& [given, nearest] : cases) EXPECT_EQ(NearestOption(given), nearest) << given;
}

// The device becomes COM1 of the run: the COM port map has it in place of
// KLVD_COM1's device, the machine's numbering passes over it, the port
// opened is the device and the notice names it.
TEST(DeviceOption, TheDeviceIsCom1OfTheRun) {
  ModernOptions options = TakeModernOptions({"-b", "19200", "/dev/ttyUSB1"});
  Settings settings;
  settings.comDevices[0] = "/dev/pts/7";  // KLVD_COM1: another drive
  UseDeviceAsCom1(options.line, settings);
  EXPECT_EQ(options.line.portCode, ComPort::Com1);
  const ComPortMap map = BuildComPortMap(
      false,
      [&](const char* name) -> const char* {
        return std::string(name) == "KLVD_COM1" ? settings.comDevices[0]->c_str() : nullptr;
      },
      {"/dev/ttyUSB0", "/dev/ttyUSB1"});
  EXPECT_EQ(map.devices[0], "/dev/ttyUSB1");
  EXPECT_EQ(map.devices[1], "/dev/ttyUSB0");
  EXPECT_EQ(map.devices[2], "");

  // The opening: the simulated drive given on the command line is reached
  // at the rate given, although KLVD_COM1 and KLVD.CNF's port say otherwise
  // (the test ports open nothing but "sim").
  ModernOptions simOptions = TakeModernOptions({"-b", "19200", "sim"});
  Settings simSettings = settings;
  UseDeviceAsCom1(simOptions.line, simSettings);
  test::TestBench bench;
  Program& p = bench.program;
  p.batchMode = true;  // no start-up menu
  SetStartupDefaults(p, CurrentHomeDir());
  p.comm.ComPortCode = ComPort::Com3;
  p.config.ComPorts = MapComPorts(simSettings, false, p.config.Devices);
  RunStartupSequence(p, simOptions.line);
  ASSERT_EQ(bench.serial.opened.size(), 1u);
  EXPECT_EQ(bench.serial.opened[0], std::make_pair(std::string("sim"), 19200));
  EXPECT_EQ(ComDeviceNotice(p), "COM1 IS THE SIMULATED DRIVE");

  // Without a device nothing changes.
  ModernOptions none = TakeModernOptions({"--port", "COM2"});
  Settings untouched;
  UseDeviceAsCom1(none.line, untouched);
  EXPECT_EQ(none.line.portCode, ComPort::Com2);
  EXPECT_FALSE(untouched.comDevices[0].has_value());
}

}  // namespace
}  // namespace klvd
