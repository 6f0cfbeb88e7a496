/*
 * Tests the script modes from the command line down to the drive. The first tests check the parts
 * alone: the option parser, the trimming of a drive answer and the merging of given commands with
 * standard input. The later ones run command and scope modes through ScriptRun, which hands
 * prepared options to the mode with string streams for input, output and errors. They then compare
 * the exit status, the two output texts and what is left in the simulated drive or on disk.
 */
#include "shell/command_mode.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "kit/file_bytes.h"
#include "kit/test_platform.h"
#include "kit/work_folder.h"
#include "shell/exit_status.h"
#include "shell/program.h"
#include "shell/scope_mode.h"
#include "shell/startup.h"

namespace klvd {
namespace {

TEST(ScriptOptionsTest, CommandsKeepTheirOrderAndJsonNeedsAModeThatWritesIt) {
  // Both spellings of an option are taken. In --command=KP=3 only the first equal sign separates
  // name from value, so the command is KP=3, and a lone dash is a value rather than an option.
  const ModernOptions options =
      TakeModernOptions({"--command", "P PFB", "--json", "--command=KP=3", "--command", "-"});
  EXPECT_TRUE(options.errors.empty());
  EXPECT_EQ(options.commands, (std::vector<std::string>{"P PFB", "KP=3", "-"}));
  EXPECT_TRUE(options.json);
  EXPECT_EQ(TakeModernOptions({"--scope", "-"}).scopeFile, "-");
  struct Case {
    std::vector<std::string> args;
    bool taken;
  };
  // Two rules are at work: --json is accepted with --list-ports or --diff but not alone, nor with
  // --scope or --dump, and two modes cannot be combined. A --command without its value is an error
  // too.
  const Case cases[] = {
      {{"--json", "--list-ports"}, true},
      {{"--json", "--diff", "m.dva"}, true},
      {{"--json", "--scope", "x.csv"}, false},
      {{"--json", "--dump", "m.dva"}, false},
      {{"--json"}, false},
      {{"--command"}, false},
      {{"--command", "KP", "--dump", "x"}, false},
      {{"--scope", "x", "--command", "KP"}, false},
      {{"--scope", "x", "/Lm.dva"}, false},
      {{"--scope", "x", "--list-ports"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.args.back());
    EXPECT_EQ(TakeModernOptions(c.args).errors.empty(), c.taken);
  }
}

TEST(CommandAnswerLinesTest, TheAnswerWithoutTheEchoOfTheCarriageReturnAndThePrompt) {
  struct Case {
    const char* name;
    std::string answer;
    std::vector<std::string> lines;
  };
  // The leading CR LF is the echo and the unfinished last line is dropped only if it is a prompt,
  // so "12" without one is kept as a line. Of ESC [2J only the ESC goes, which leaves the harmless
  // text "[2J". The literal is split after \x9b because B is a hex digit and would otherwise
  // become part of the escape.
  const Case cases[] = {
      {"no answer", "\r\n-->", {}},
      {"a value", "\r\n          20\r\n-->", {"          20"}},
      {"several lines", "\r\nF03 A\r\nF07 B\r\n-->", {"F03 A", "F07 B"}},
      {"an error", "\r\nERR 10 UNKNOWN COMMAND\r\n-->", {"ERR 10 UNKNOWN COMMAND"}},
      {"another prompt", "\r\n5\r\nl>", {"5"}},
      {"a part line before a time-out", "\r\n12", {"12"}},
      {"controls from the drive",
       "\r\nA\x1b[2J\x9b"
       "B\a\r\n-->",
       {"A[2JB"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CommandAnswerLines(c.answer), c.lines);
  }
}

TEST(CommandSourceTest, TheCommandsInOrderWithStandardInputForTheDash) {
  const std::vector<std::string> given = {"A", "-", "B", "-"};
  std::istringstream in("x\r\n\n   \ny\n");
  CommandSource source(given, in);
  std::vector<std::string> taken;
  for (std::string command; source.Next(command);) taken.push_back(command);
  // The first dash reads the stream to its end: x loses its CR, the empty line and the line of
  // blanks are skipped, then y follows. The second dash finds nothing left and adds no command.
  EXPECT_EQ(taken, (std::vector<std::string>{"A", "x", "y", "B"}));
}

// A command-line run of the script modes on the in-process simulated drive
// (COM1), in a folder of its own.
class ScriptRun {
 public:
  ScriptRun() {
    SetStartupDefaults(bench.program, folder.Path().string());
    // Set after the defaults, so they cannot replace the simulated device.
    bench.program.config.ComPorts.devices[0] = "sim";
    // Nobody is there: the boxes of a failed start are closed as a headless
    // run closes them.
    for (int i = 0; i < 10; ++i) bench.Key('\r');
  }

  // Fills the options directly, without the parser, so a test can hand over commands such as an
  // empty one and see the mode itself refuse them.
  int Commands(std::vector<std::string> commands, const std::string& input = "",
               bool json = false) {
    ModernOptions options;
    options.commands = std::move(commands);
    options.json = json;
    return Commands(options, input);
  }
  int Commands(const ModernOptions& options, const std::string& input = "") {
    std::istringstream in(input);
    return RunCommandsOn(bench.program, options, in, out, err);
  }
  int Scope(const std::string& file) {
    ModernOptions options;
    options.scopeFile = file;
    return FetchScopeOn(bench.program, options, out, err);
  }

  DriveModel& Drive() { return bench.serial.drive.Drive(); }
  // A name the drive does not know gives -1, which no case expects, so it fails the comparison.
  double Var(const char* name) { return Drive().Variable(name).value_or(-1); }
  static std::string Read(const std::string& name) { return test::ReadBytes(name); }

  // Declared before the bench, so the folder exists first and is removed last.
  test::WorkFolder folder{"klvd-script-"};
  test::TestBench bench;
  std::ostringstream out;
  std::ostringstream err;
};

TEST(CommandModeTest, EachCommandRunsUntilOneFails) {
  struct Case {
    const char* name;
    std::vector<std::string> commands;
    std::string input;
    void (*prepare)(DriveFaults&);
    int status;
    std::string out;
    double kp, kv;  // the drive's values afterwards
    const char* said;
  };
  auto none = [](DriveFaults&) {};
  // The drive starts with KP 20 and KV 150, so those numbers mean that an assignment never took
  // effect. After NOSUCH fails, KP stays 34 because KP=35 is not sent. Lines of standard input are
  // checked one at a time as they are reached: KP=32 has already run when the bad line after it
  // ends the run with kExitUsage.
  const Case cases[] = {
      {"a read and an assignment",
       {"P KP", "KP=33", "KP"},
       "",
       none,
       kExitOk,
       "          20\n33\n",
       33,
       150,
       ""},
      {"an ERR answer stops the run",
       {"KP=34", "NOSUCH", "KP=35"},
       "",
       none,
       kExitDriveErrors,
       "",
       34,
       150,
       "NOSUCH: ERR 10 UNKNOWN COMMAND"},
      {"a garbled echo: the line is not executed",
       {"KP=33", "KV=1"},
       "",
       [](DriveFaults& f) { f.garbledEcho = true; },
       kExitDriveErrors,
       "",
       20,
       150,
       "the line was not executed"},
      {"no echo: the line is not executed",
       {"KP=33"},
       "",
       [](DriveFaults& f) { f.noEcho = true; },
       kExitNoDrive,
       "",
       20,
       150,
       "no echo"},
      {"commands from standard input",
       {"KP=31", "-", "KV"},
       "KP\nKV=160\r\n",
       none,
       kExitOk,
       "31\n160\n",
       31,
       160,
       ""},
      {"a control character from standard input is not sent",
       {"-"},
       "KP=32\nKV\x1b=1\nKV=2\n",
       none,
       kExitUsage,
       "",
       32,
       150,
       "control character"},
      {"an endless line from standard input is not sent",
       {"-"},
       "KP=32\nKV=1" + std::string(5000, '0'),
       none,
       kExitUsage,
       "",
       32,
       150,
       "longer than 1024"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptRun run;
    c.prepare(run.Drive().Faults());
    EXPECT_EQ(run.Commands(c.commands, c.input), c.status) << run.err.str();
    EXPECT_EQ(run.out.str(), c.out);
    run.Drive().Faults() = {};
    EXPECT_EQ(run.Var("KP"), c.kp);
    EXPECT_EQ(run.Var("KV"), c.kv);
    EXPECT_NE(run.err.str().find(c.said), std::string::npos) << run.err.str();
  }
}

TEST(CommandModeTest, CommandsThatCannotBeTakenOpenNoPort) {
  struct Case {
    const char* name;
    std::vector<std::string> commands;
    std::string axis;
    const char* said;
  };
  // Given commands are checked as a whole before the port is opened: KP is valid, yet the empty
  // command after it keeps KP from being sent too. The long command has 1025 characters, one over
  // the limit.
  const Case cases[] = {
      {"an empty command", {"KP", ""}, "", "printable characters"},
      {"a control character", {"KP\x1b"}, "", "printable characters"},
      {"too long", {std::string(1025, 'K')}, "", "1 to 1024 printable characters"},
      {"a bad axis", {"KP"}, "G", "--axis"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptRun run;
    // The axis as the command line gives it.
    ModernOptions options =
        c.axis.empty() ? ModernOptions{} : TakeModernOptions({"--axis", c.axis});
    options.commands = c.commands;
    EXPECT_EQ(run.Commands(options), kExitUsage);
    EXPECT_NE(run.err.str().find(c.said), std::string::npos) << run.err.str();
    EXPECT_TRUE(run.bench.serial.opened.empty());
  }
}

TEST(CommandModeTest, JsonHoldsEveryCommandSentAndEndsAtTheError) {
  ScriptRun run;
  EXPECT_EQ(run.Commands({"KP=33", "KP", "NOSUCH", "KV"}, "", true), kExitDriveErrors);
  // Parsing throws on text before or after the document, so this also proves that nothing else
  // went to standard output. KV is absent because NOSUCH ended the run.
  const nlohmann::json doc = nlohmann::json::parse(run.out.str());
  const nlohmann::json want = nlohmann::json::parse(R"({"commands": [
      {"text": "KP=33", "answer": [], "error": null},
      {"text": "KP", "answer": ["33"], "error": null},
      {"text": "NOSUCH", "answer": ["ERR 10 UNKNOWN COMMAND"], "error": "ERR 10 UNKNOWN COMMAND"}
  ]})");
  EXPECT_EQ(doc, want) << run.out.str();
}

TEST(ScopeModeTest, OnlyARecordingIsSavedAndAnOldFileStaysOtherwise) {
  struct Case {
    const char* name;
    void (*prepare)(ScriptRun&);
    int status;
    const char* said;
  };
  const Case cases[] = {
      {"no recording", [](ScriptRun&) {}, kExitNoRecording, "NO DATA IS RECORDED"},
      {"an ERR answer to PLAY",
       [](ScriptRun& r) {
         // Goes straight to the drive, not over the serial line. With a recording present, the
         // failure comes from PLAY and not from missing data.
         r.Drive().Receive("RECORD 5,2,\"PFB\"\r", r.bench.clock.now);
         r.Drive().Faults().playErr = true;
       },
       kExitDriveErrors, "SCOPE DATA NOT VALID"},
      {"a silent drive", [](ScriptRun& r) { r.Drive().Faults().silent = true; }, kExitNoDrive,
       "no drive answered"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptRun run;
    // The temporary stream closes at the end of this statement, so the old text is on disk before
    // the run starts.
    std::ofstream("old.csv", std::ios::binary) << "the old file\r\n";
    c.prepare(run);
    EXPECT_EQ(run.Scope("old.csv"), c.status) << run.err.str();
    EXPECT_NE(run.err.str().find(c.said), std::string::npos) << run.err.str();
    EXPECT_EQ(ScriptRun::Read("old.csv"), "the old file\r\n");
  }
}

TEST(ScopeModeTest, ARecordingIsSavedWithItsTimeColumnToAFileOrStandardOutput) {
  for (const std::string target : {"run.csv", "-"}) {
    SCOPED_TRACE(target);
    ScriptRun run;
    run.Drive().Receive("RECORD 3,4,\"PFB\",\"VFB\"\r", run.bench.clock.now);
    EXPECT_EQ(run.Scope(target), kExitOk) << run.err.str();
    const std::string text = target == "-" ? run.out.str() : ScriptRun::Read(target);
    // A search from the end limited to position 0 matches only at the start of the text. RECORD
    // names PFB and VFB alone; TIME is the extra first column, and its next rows read .002 and
    // .004.
    EXPECT_EQ(text.rfind("HX RECORDING\r\n3,4\r\n\"TIME\",\"PFB\",\"VFB\"\r\n 0,", 0), 0u) << text;
    EXPECT_NE(text.find("\r\n .002,"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\n .004,"), std::string::npos) << text;
    EXPECT_EQ(text.find("-->"), std::string::npos) << text;
  }
}

TEST(ScopeModeTest, AFileThatCannotBeWrittenIsAFileProblem) {
  ScriptRun run;
  // Without a recording the run would end with kExitNoRecording before the file mattered.
  run.Drive().Receive("RECORD 3,4,\"PFB\"\r", run.bench.clock.now);
  EXPECT_EQ(run.Scope("no/such/folder/run.csv"), kExitFileProblem);
  EXPECT_NE(run.err.str().find("cannot write no/such/folder/run.csv"), std::string::npos)
      << run.err.str();
}

}  // namespace
}  // namespace klvd
