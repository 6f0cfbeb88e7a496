/*
 * Checks the watch command in two stages: ReadWatchPlan, which turns option texts into a plan or a
 * usage error, and WatchDriveOn, which carries the plan out against an in-process drive. The plan
 * tests need no drive and look at the status, the plan and the error text. The drive tests go
 * through WatchDriveRun, which chains both stages and collects their messages in one stream. Table
 * cases that touch a drive build a new fixture each, so a fault or port setting made for one row
 * cannot reach the next.
 */
#include "shell/watch.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kit/test_platform.h"
#include "kit/work_folder.h"
#include "shell/exit_status.h"
#include "shell/program.h"
#include "shell/startup.h"

namespace klvd {
namespace {

// The seconds stay text, as on a command line, because reading the number is part of what
// ReadWatchPlan is tested for. Two seconds keeps the runs that go on to the drive short.
ModernOptions Watching(const std::string& names) {
  ModernOptions options;
  options.watch = names;
  options.seconds = "2";
  return options;
}

TEST(WatchPlanTest, OptionsThatCannotBeTakenAreAUsageError) {
  struct Case {
    const char* name;
    ModernOptions options;
    bool haveTerminal;
    const char* complaint;  // null: taken
  };
  // Starts from options that would be accepted and changes one thing, so a refusal can be traced
  // to that change. `change` is `auto` because each lambda has its own type.
  auto with = [](std::string names, auto change) {
    ModernOptions options = Watching(names);
    change(options);
    return options;
  };
  auto same = [](ModernOptions&) {};
  const Case cases[] = {
      {"five names", Watching("pfb,vfb,imon,pext,prd"), true, nullptr},
      {"six names", Watching("a,b,c,d,e,f"), true, "one to five variable names"},
      {"an empty name", Watching("pfb,,vfb"), true, "one to five variable names"},
      {"a blank in a name", Watching("pfb,v fb"), true, "one to five variable names"},
      {"a quote in a name", Watching("pfb,\"x"), true, "one to five variable names"},
      {"no seconds", with("pfb", [](ModernOptions& o) { o.seconds = "0"; }), true, "--seconds"},
      {"seconds not a number", with("pfb", [](ModernOptions& o) { o.seconds = "10s"; }), true,
       "--seconds"},
      {"with a dump", with("pfb", [](ModernOptions& o) { o.dumpFile = "x.dva"; }), true,
       "runs on its own"},
      {"a bad axis", TakeModernOptions({"--watch", "pfb", "--seconds", "2", "--axis", "G"}), true,
       "--axis"},
      {"no terminal, no log", Watching("pfb"), false, "without one give --csv FILE"},
      {"no terminal, a log", with("pfb", [](ModernOptions& o) { o.csvFile = "x.csv"; }), false,
       nullptr},
      {"a terminal", with("pfb", same), true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WatchPlan plan;
    // A new stream for each row, so a complaint found below was written for this row and not an
    // earlier one.
    std::ostringstream err;
    const int status = ReadWatchPlan(c.options, c.haveTerminal, plan, err);
    if (c.complaint == nullptr) {
      EXPECT_EQ(status, kExitOk) << err.str();
      // Drawing follows the terminal: the row with a log but no terminal is accepted, yet its plan
      // must have draw false.
      EXPECT_EQ(plan.request.draw, c.haveTerminal);
    } else {
      EXPECT_EQ(status, kExitUsage);
      EXPECT_NE(err.str().find(c.complaint), std::string::npos) << err.str();
    }
  }
}

// Mixed case such as "Vfb" comes out as "VFB" with the order of the names kept, and the text "2"
// becomes the number 2.
TEST(WatchPlanTest, NamesAreTakenAsTheDriveSpellsThem) {
  WatchPlan plan;
  std::ostringstream err;
  ASSERT_EQ(ReadWatchPlan(Watching("pfb,Vfb,IMON"), true, plan, err), kExitOk);
  EXPECT_EQ(plan.request.names, (std::vector<std::string>{"PFB", "VFB", "IMON"}));
  EXPECT_EQ(plan.request.seconds, 2);
}

// Each of the three options without --watch gives the same single error from the option parser,
// before a plan is read. The second half gives them together with --watch, mixing the "--csv
// a.csv" and "--seconds=3" spellings.
TEST(WatchPlanTest, TheWatchOptionsBelongToTheWatch) {
  for (const char* option : {"--csv=x.csv", "--seconds=5", "--same-scale"}) {
    const ModernOptions options = TakeModernOptions({option});
    // Must be an ASSERT: with an empty list, errors[0] on the next line would read out of bounds.
    ASSERT_EQ(options.errors.size(), 1u) << option;
    EXPECT_EQ(options.errors[0], "--csv, --seconds and --same-scale go with --watch");
  }
  const ModernOptions options =
      TakeModernOptions({"--watch", "pfb", "--csv", "a.csv", "--seconds=3", "--same-scale"});
  EXPECT_TRUE(options.errors.empty());
  EXPECT_EQ(options.watch, "pfb");
  EXPECT_EQ(options.csvFile, "a.csv");
  EXPECT_EQ(options.seconds, "3");
  EXPECT_TRUE(options.sameScale);
}

// The watch as the command line runs it, without a terminal, on the
// in-process simulated drive (COM1) in a folder of its own.
class WatchDriveRun {
 public:
  WatchDriveRun() {
    SetStartupDefaults(bench.program, folder.Path().string());
    bench.program.config.ComPorts.devices[0] = "sim";
    // Nobody is there: the boxes of a failed start are closed as a
    // headless run closes them.
    for (int i = 0; i < 10; ++i) bench.Key('\r');
  }

  // Passes false for the terminal, a case in which ReadWatchPlan demands a log, so a default name
  // is filled in when the test gave none. The options are taken by value, which leaves the
  // caller's copy unchanged.
  int Run(ModernOptions options) {
    if (options.csvFile.empty()) options.csvFile = "log.csv";
    WatchPlan plan;
    EXPECT_EQ(ReadWatchPlan(options, false, plan, err), kExitOk) << err.str();
    return WatchDriveOn(bench.program, plan, err);
  }

  // Members are destroyed in reverse order, so the folder outlives the bench whose startup
  // defaults point into it.
  test::WorkFolder folder{"klvd-watchdrive-"};
  test::TestBench bench;
  std::ostringstream err;
};

TEST(WatchDriveTest, ExitStatusesAreTheAutomationModes) {
  struct Case {
    const char* name;
    std::string names;
    // A plain function pointer is enough because the lambdas capture nothing; they reach the drive
    // and the ports through the fixture they are given.
    void (*prepare)(WatchDriveRun&);
    int status;
    // The silent drive and the missing device share kExitNoDrive, so only this text tells the two
    // rows apart.
    const char* said;
  };
  const Case cases[] = {
      {"watched to the end", "pfb,vfb", [](WatchDriveRun&) {}, kExitOk, "sample(s), 0 poll(s)"},
      {"an unknown name", "pfb,nosuch", [](WatchDriveRun&) {}, kExitDriveErrors,
       "the drive answered: ERR 11 UNKNOWN VARIABLE"},
      {"a silent drive", "pfb",
       [](WatchDriveRun& t) { t.bench.serial.drive.Drive().Faults().silent = true; }, kExitNoDrive,
       "no drive answered"},
      {"no device", "pfb",
       [](WatchDriveRun& t) { t.bench.program.config.ComPorts.devices[0].clear(); }, kExitNoDrive,
       "COM1 has no device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WatchDriveRun fresh;
    // Has to come after construction, since the constructor sets the first device to "sim" and the
    // last row clears it again.
    c.prepare(fresh);
    EXPECT_EQ(fresh.Run(Watching(c.names)), c.status) << fresh.err.str();
    EXPECT_NE(fresh.err.str().find(c.said), std::string::npos) << fresh.err.str();
  }
}

TEST(WatchDriveTest, AnEarlierLogIsKeptUntilTheFirstSample) {
  struct Case {
    const char* name;
    bool driveThere;
    const char* names;
    const char* log;
    int status;
    const char* left;  // what the earlier file holds afterwards
  };
  const Case cases[] = {
      {"no drive", false, "pfb", "old.csv", kExitNoDrive, "earlier run\r\n"},
      {"an ERR to the first poll", true, "pfb,nosuch", "old.csv", kExitDriveErrors,
       "earlier run\r\n"},
      {"a drive", true, "pfb", "old.csv", kExitOk, "\"TIME\",\"PFB\"\r\n"},
      {"a log that cannot be made", true, "pfb", "no/such/folder/x.csv", kExitFileProblem, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WatchDriveRun run;
    // The temporary stream closes at the end of this statement, so the old text is on disk before
    // the run starts. Binary mode keeps "\r\n" as written on every platform.
    std::ofstream("old.csv", std::ios::binary) << "earlier run\r\n";
    if (!c.driveThere) run.bench.serial.drive.Drive().Faults().silent = true;
    ModernOptions options = Watching(c.names);
    options.csvFile = c.log;
    EXPECT_EQ(run.Run(options), c.status) << run.err.str();
    if (c.left != nullptr) {
      std::ifstream in("old.csv", std::ios::binary);
      std::string first;
      // Only the first line is compared, as samples may follow the header. getline drops the '\n'
      // but keeps the '\r', so adding "\n" back restores the "\r\n" ending the table expects.
      std::getline(in, first, '\n');
      EXPECT_EQ(first + "\n", c.left);
    } else {
      EXPECT_NE(run.err.str().find("cannot write no/such/folder/x.csv"), std::string::npos)
          << run.err.str();
    }
  }
}

// The options come from the parser instead of Watching, so this run covers the way from option
// words to exit status; Run still supplies the log name.
TEST(WatchDriveTest, TheAxisIsAddressedBeforeThePolls) {
  WatchDriveRun run;
  EXPECT_EQ(run.Run(TakeModernOptions({"--watch", "pfb", "--seconds", "2", "--axis", "0"})),
            kExitOk)
      << run.err.str();
}

}  // namespace
}  // namespace klvd
