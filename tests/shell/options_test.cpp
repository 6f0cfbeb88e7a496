// --baud from the command line to the rate the port is opened at, for every
// rate the drive takes: each rate has its own configuration code, and that
// code stands for the same rate again.
#include "shell/options.h"

#include <gtest/gtest.h>

#include "drivelink/comm_settings.h"
#include "kit/test_platform.h"
#include "shell/configuration.h"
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
    const std::string code = BaudCodeForRate(rate.text);
    EXPECT_EQ(code, rate.code) << rate.text;
    CommSettings comm;
    std::string mapped = code;
    MapBaudCode(mapped, comm);
    EXPECT_EQ(comm.BaudText, rate.text) << rate.text;
    EXPECT_EQ(comm.BaudCode, rate.code) << rate.text;
    EXPECT_FALSE(comm.Offline) << rate.text;
  }
  for (const char* refused : {"", "0", "110", "38400", "115200", "9600 ", "09600", "L", "OFFLINE"})
    EXPECT_EQ(BaudCodeForRate(refused), "") << "'" << refused << "'";
}

TEST(BaudOption, OpensThePortAtTheRateGiven) {
  for (const Rate& rate : kRates) {
    test::TestBench bench;
    Program& p = bench.program;
    const ModernOptions options = TakeModernOptions({"--baud", rate.text});
    ASSERT_TRUE(options.errors.empty()) << rate.text;
    TakePortOptions(p, options);
    p.batchMode = true;  // no start-up menu
    SetStartupDefaults(p, CurrentHomeDir());
    p.config.ComPorts.devices[0] = "sim";
    RunStartupSequence(p);
    EXPECT_EQ(p.comm.BaudCode, rate.code) << rate.text;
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

}  // namespace
}  // namespace klvd
