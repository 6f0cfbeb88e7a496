#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "editor/editor_files.h"
#include "kit/file_bytes.h"
#include "kit/test_platform.h"
#include "shell/batch_load.h"
#include "shell/command_line.h"
#include "shell/exit_status.h"
#include "shell/startup.h"
#include "shell/terminal_lines.h"

namespace klvd {
namespace {

namespace fs = std::filesystem;

// A bench started as "/L" + name in a fresh current directory, with COM1 on
// the simulated drive; the terminal window's output is kept as plain lines.
class BatchRun {
 public:
  BatchRun()
      : dir(fs::temp_directory_path() / ("klvd-batch-" + std::to_string(getpid()))),
        old(fs::current_path()) {
    fs::create_directories(dir);
    fs::current_path(dir);
    p.TerminalEcho = [this](std::string_view text) {
      for (std::string& line : printer.Feed(text)) lines.push_back(std::move(line));
    };
  }
  ~BatchRun() {
    fs::current_path(old);
    fs::remove_all(dir);
  }

  static void Write(const std::string& name, const std::string& text) {
    test::WriteBytes(name, text);
  }

  // The start-up as the program runs it, then batch mode with nobody there.
  BatchResult Run(const std::string& name, bool disableOk = false) {
    ApplyCommandLine(p, "/L" + name);
    SetStartupDefaults(p, dir.string());
    EXPECT_TRUE(RunStartupSequence(p));
    return RunBatchMode(p, true, disableOk);
  }

  bool Printed(const std::string& line) const {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  std::string Output() const {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
  }
  DriveModel& Drive() { return bench.serial.drive.Drive(); }
  double Kp() { return Drive().Variable("KP").value_or(-1); }

  test::TestBench bench;
  Program& p = bench.program;
  fs::path dir;
  fs::path old;
  TerminalLinePrinter printer;
  std::vector<std::string> lines;
};

TEST(BatchTest, FileProblemsEndWithTheirMessageAndSendNothing) {
  struct Case {
    const char* name;
    const char* onDisk;  // null: no file
    std::vector<std::string> message;
  };
  const Case cases[] = {
      {"", nullptr, {"SORRY - THE FILE \"\" WAS NOT FOUND"}},
      {"MOTOR1.DVA", nullptr, {"SORRY - THE FILE \"MOTOR1.DVA\" WAS NOT FOUND"}},
      {"MOTOR1.TXT", "MOTOR1.TXT",
       {"SORRY - THE FILE \"MOTOR1.TXT\" IS NOT VALID.",
        "VALID FILENAMES HAVE THE EXTENSIONS OF .VAR AND .TL"}},
      {"MOTOR1.VAR", "motor1.var",
       {"SORRY - THE FILE \"MOTOR1.VAR\" IS NOT VALID.",
        "VALID FILENAMES HAVE THE EXTENSIONS OF .VAR AND .TL"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BatchRun run;
    if (c.onDisk != nullptr) run.Write(c.onDisk, "KP=100\r\n");
    BatchResult result = run.Run(c.name);
    EXPECT_EQ(result.exitStatus, kExitFileProblem);
    EXPECT_EQ(result.message, c.message);
    for (const std::string& line : c.message)
      EXPECT_TRUE(run.Printed("** " + line + " **")) << run.Output();
    EXPECT_EQ(run.Output().find("LOADING"), std::string::npos);
    EXPECT_EQ(run.Kp(), 20);
    EXPECT_EQ(run.bench.Row(25), std::string(80, ' '));
  }
}

TEST(BatchTest, SilentDriveEndsWithTheCommunicationsMessageBeforeTheFileIsLookedAt) {
  BatchRun run;
  run.Drive().Faults().silent = true;
  BatchResult result = run.Run("MISSING.DVA");
  EXPECT_EQ(result.exitStatus, kExitNoDrive);
  EXPECT_EQ(result.message,
            std::vector<std::string>{"SORRY - THE BATCH LOAD COULD NOT ESTABLISH COMMUNICATIONS."});
  EXPECT_TRUE(run.Printed("** ERROR - COULD NOT AUTOBAUD **")) << run.Output();
  EXPECT_TRUE(run.Printed("** SORRY - THE BATCH LOAD COULD NOT ESTABLISH COMMUNICATIONS. **"));
  EXPECT_EQ(run.Output().find("NOT FOUND"), std::string::npos);
}

// A port that does not open is no communications either: its two boxes are
// closed with Enter, and nothing is loaded or sent.
TEST(BatchTest, PortThatDoesNotOpenIsNoCommunications) {
  BatchRun run;
  run.Write("MOTOR1.DVA", "KP=100\r\n");
  run.p.config.ComPorts.devices[0] = "/nonexistent/tty";
  run.bench.Keys({13, 13});
  BatchResult result = run.Run("MOTOR1.DVA");
  EXPECT_EQ(result.exitStatus, kExitNoDrive);
  EXPECT_TRUE(run.Printed("** SORRY - THE BATCH LOAD COULD NOT ESTABLISH COMMUNICATIONS. **"))
      << run.Output();
  EXPECT_EQ(run.Output().find("LOADING"), std::string::npos);
}

// Set up to work offline (BAUD RATE=L), the file is loaded but nothing can
// reach a drive: the run did not do its job and says so by its status.
TEST(BatchTest, OfflineTheFileIsLoadedAndTheStatusIsNoDrive) {
  BatchRun run;
  run.Write("KLVD.CNF", "BAUD RATE=L\r\nCOM PORT=1\r\n");
  run.Write("MOTOR1.DVA", "KP=100\r\n");
  BatchResult result = run.Run("MOTOR1.DVA");
  ASSERT_TRUE(run.p.comm.Offline) << run.Output();
  EXPECT_EQ(result.exitStatus, kExitNoDrive) << run.Output();
  EXPECT_EQ(run.Kp(), 20);
  EXPECT_EQ(run.p.editor.Lines[0], "KP=100");
}

TEST(BatchTest, VariablesFileIsLoadedAndTransmitted) {
  BatchRun run;
  run.Write("motor1.dva", "KP = 100 ; gain\r\n; tuned by hand\r\nKV=300\r\n");
  BatchResult result = run.Run("MOTOR1.DVA");
  EXPECT_EQ(result.exitStatus, kExitOk) << run.Output();
  EXPECT_EQ(result.message,
            std::vector<std::string>{"THE BATCH MODE IS FINSHED - EXITING TO DOS."});
  EXPECT_EQ(run.Kp(), 100);
  EXPECT_EQ(run.Drive().Variable("KV").value_or(-1), 300);
  EXPECT_TRUE(run.Printed("** LOADING ALL VARIABLES FROM DISK **")) << run.Output();
  EXPECT_TRUE(run.Printed("KP=100"));
  EXPECT_TRUE(run.Printed("KV=300"));
  EXPECT_TRUE(run.Printed("** ALL VARIABLES TRANSMITTED TO THE HX **"));
  EXPECT_EQ(run.lines.back(), "** THE BATCH MODE IS FINSHED - EXITING TO DOS. **");
  EXPECT_EQ(run.p.editor.CurrentFileName, "MOTOR1.DVA");
  EXPECT_EQ(run.p.editor.DocumentType, DocumentKind::AllVariables);
  EXPECT_EQ(run.bench.Row(25), std::string(80, ' '));
}

// All variables go on after an ERR answer, TL variables stop there; either
// way the status tells that the drive complained.
TEST(BatchTest, ErrorAnswersGiveTheDriveErrorStatus) {
  struct Case {
    const char* name;
    double kpAfter;
  };
  for (const Case& c : {Case{"MOTOR1.DVA", 100}, Case{"MOTOR1.DTL", 20}}) {
    SCOPED_TRACE(c.name);
    BatchRun run;
    run.Write(c.name, "NOSUCH=1\r\nKP=100\r\n");
    BatchResult result = run.Run(c.name);
    EXPECT_EQ(result.exitStatus, kExitDriveErrors) << run.Output();
    EXPECT_EQ(run.Kp(), c.kpAfter);
    EXPECT_EQ(run.lines.back(), "** THE BATCH MODE IS FINSHED - EXITING TO DOS. **");
  }
}

TEST(BatchTest, EnabledDriveIsDisabledOnlyWithPermission) {
  for (bool disableOk : {false, true}) {
    SCOPED_TRACE(disableOk);
    BatchRun run;
    run.Write("MOTOR1.DVA", "KP=100\r\n");
    run.Drive().Receive("EN\r", run.bench.clock.now);
    ASSERT_TRUE(run.Drive().Enabled());
    BatchResult result = run.Run("MOTOR1.DVA", disableOk);
    EXPECT_EQ(result.exitStatus, disableOk ? kExitOk : kExitDriveEnabled) << run.Output();
    EXPECT_EQ(run.Drive().Enabled(), !disableOk);
    EXPECT_EQ(run.Kp(), disableOk ? 100 : 20);
  }
}

// A name that exists but cannot be read (here a folder) is not transmitted:
// the error box is closed with Enter and the run ends as a file problem.
TEST(BatchTest, FileThatCannotBeLoadedIsNotTransmitted) {
  BatchRun run;
  fs::create_directory("MOTOR1.DVA");
  run.bench.Key(13);
  BatchResult result = run.Run("MOTOR1.DVA");
  EXPECT_EQ(result.exitStatus, kExitFileProblem) << run.Output();
  EXPECT_EQ(result.message,
            std::vector<std::string>{"SORRY - THE FILE \"MOTOR1.DVA\" COULD NOT BE LOADED"});
  EXPECT_EQ(run.Output().find("TRANSMITTING"), std::string::npos);
}

// The editor holds 2001 lines. A longer file is not loaded or sent at all:
// the drive would otherwise get the first 2001 lines of a set of variables.
TEST(BatchTest, AFileLongerThanTheEditorHoldsSendsNothingAndStopsEarly) {
  BatchRun run;
  std::string text = "KP=100\r\n";
  for (int i = 1; i < 2500; ++i) text += "KV=300\r\n";
  run.Write("MOTOR1.DVA", text);
  BatchResult result = run.Run("MOTOR1.DVA");
  EXPECT_EQ(result.exitStatus, kExitStoppedEarly) << run.Output();
  const std::vector<std::string> message = {
      "SORRY - THE FILE \"MOTOR1.DVA\" HAS 2500 LINES;",
      "ONLY 2001 FIT IN THE EDITOR - NOTHING WAS TRANSMITTED."};
  EXPECT_EQ(result.message, message);
  for (const std::string& line : message)
    EXPECT_TRUE(run.Printed("** " + line + " **")) << run.Output();
  EXPECT_EQ(run.Output().find("LOADING"), std::string::npos);
  EXPECT_EQ(run.Output().find("TRANSMITTING"), std::string::npos);
  EXPECT_EQ(run.Kp(), 20);
  EXPECT_NE(run.Drive().Variable("KV").value_or(-1), 300);
}

// The boundary: a file of exactly the 2001 lines the editor holds is sent
// whole (its load ends on the editor's "full" box, which the headless run
// closes with Enter); one line more and nothing is.
TEST(BatchTest, TheEditorsLastLineIsTheBatchSizeLimit) {
  struct Case {
    int lines;
    int status;
    double kpAfter;  // the last line sets KP
  };
  for (const Case& c : {Case{2001, kExitOk, 100}, Case{2002, kExitStoppedEarly, 20}}) {
    SCOPED_TRACE(c.lines);
    BatchRun run;
    if (c.status == kExitOk) run.bench.Key(13);
    std::string text;
    for (int i = 1; i < c.lines; ++i) text += "KV=300\r\n";
    run.Write("MOTOR1.DVA", text + "KP=100\r\n");
    ASSERT_EQ(CountEditorFileLines("MOTOR1.DVA"), c.lines);
    BatchResult result = run.Run("MOTOR1.DVA");
    EXPECT_EQ(result.exitStatus, c.status) << run.Output();
    EXPECT_EQ(run.Kp(), c.kpAfter);
    EXPECT_EQ(run.Printed("** ALL VARIABLES TRANSMITTED TO THE HX **"), c.status == kExitOk)
        << run.Output();
  }
}

// Line ends, a last line without one, and the EXIT line that ends the text
// count as the editor's load counts them.
TEST(BatchTest, FileLinesAreCountedAsTheEditorLoadsThem) {
  struct Case {
    const char* name;
    std::string text;
    long long lines;
  };
  const Case cases[] = {
      {"empty", "", 0},
      {"CR LF", "A\r\nB\r\n", 2},
      {"LF and CR alone", "A\nB\rC\n", 3},
      {"no last line end", "A\r\nB", 2},
      {"blank lines count", "\r\n\r\nA\r\n", 3},
      {"EXIT ends the text", "A\r\nEXIT\r\nB\r\nC\r\n", 1},
      {"EXIT with trailing blanks and a tab", "A\r\nEXIT \t \r\nB\r\n", 1},
      {"EXIT as the last line without an end", "A\r\nEXIT", 1},
      {"not EXIT", "A\r\n EXIT\r\nEXITS\r\n", 3},
  };
  BatchRun run;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    run.Write("count.dva", c.text);
    EXPECT_EQ(CountEditorFileLines("count.dva"), c.lines);
  }
  EXPECT_EQ(CountEditorFileLines("missing.dva"), -1);
  fs::create_directory("folder.dva");
  EXPECT_EQ(CountEditorFileLines("folder.dva"), -1);
}

// A KLVD.CNF that cannot be read is reported in the terminal window with its
// name and reason; the defaults are used and the run goes on without a box.
TEST(BatchTest, AnUnreadableConfigurationIsAnnouncedAndTheDefaultsUsed) {
  BatchRun run;
  fs::create_directory("KLVD.CNF");
  run.Write("MOTOR1.DVA", "KP=100\r\n");
  BatchResult result = run.Run("MOTOR1.DVA");
  EXPECT_EQ(result.exitStatus, kExitOk) << run.Output();
  EXPECT_TRUE(run.Printed("** KLVD.CNF COULD NOT BE READ: IS A DIRECTORY **")) << run.Output();
  EXPECT_TRUE(run.Printed("** THE DEFAULT SETTINGS ARE USED **"));
  EXPECT_EQ(run.Output().find("ERROR NUMBER"), std::string::npos);
  EXPECT_EQ(run.p.comm.BaudText, "9600");
  EXPECT_EQ(run.Kp(), 100);
}

TEST(TerminalLinePrinterTest, TurnsWindowOutputIntoLines) {
  struct Case {
    const char* input;
    std::vector<std::string> lines;
    const char* partial;
  };
  const Case cases[] = {
      {"abc\r\ndef\r\n", {"abc", "def"}, ""},
      {"\n\r** X **\n\r", {"", "** X **"}, ""},
      {"...\r\nKP=1\r\n", {"...", "KP=1"}, ""},
      {"abcd\rXY\n", {"XYcd"}, ""},
      {"ab\bc\n", {"ac"}, ""},
      {"\x06\x15\a\x1b" "z", {}, "<ack><nak>z"},
      {"Offline>", {}, "Offline>"},
      // The window's codes as given: DEL and the high bytes are CP437
      // characters here; standard output drops the controls among them.
      {"a\177b\200\233c\237\n", {"a\177b\200\233c\237"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    TerminalLinePrinter printer;
    EXPECT_EQ(printer.Feed(c.input), c.lines);
    EXPECT_EQ(printer.TakePartial(), c.partial);
    EXPECT_EQ(printer.TakePartial(), "");
  }
}

}  // namespace
}  // namespace klvd
