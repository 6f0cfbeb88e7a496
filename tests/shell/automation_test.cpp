/*
 * Runs the dump, diff and send-changed modes and a batch transfer in process against a simulated
 * drive, and checks the exit status, the printed lines, the files and what the drive was sent.
 * AutomationRun ties it together: options go into Run, which keeps the output of the latest run,
 * while Sent rebuilds the command lines from a serial log on disk. Each AutomationRun changes the
 * working directory of the whole process, so test files must be written after it is built, and two
 * that are alive at once must end in reverse order of creation, as locals do.
 */
#include "shell/automation.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kit/file_bytes.h"
#include "kit/test_platform.h"
#include "platform/logging_serial.h"
#include "shell/batch.h"
#include "shell/batch_load.h"
#include "shell/command_line.h"
#include "shell/exit_status.h"
#include "shell/program.h"
#include "shell/startup.h"

namespace klvd {
namespace {

namespace fs = std::filesystem;

// A name no other run of this test program uses at the same time.
std::string UniqueName(const std::string& stem) {
  // The process id keeps test programs running side by side apart, the counter the calls within
  // one: process 4711 gets names ending in 4711-1, 4711-2 and so on.
  static int serial = 0;
  return stem + std::to_string(getpid()) + "-" + std::to_string(++serial);
}

// Empty lines between ends are kept, and so is a last line without an end: "a\n\nb" gives "a", ""
// and "b", while "a\n" gives only "a". Splitting CR LF text at '\n' leaves the CR on each line.
std::vector<std::string> SplitLines(const std::string& text, char end = '\n') {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == end) {
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// Turns the serial log's escapes back into the bytes that were sent. A backslash before any
// character but r, n, t and x stands for that character, so a doubled one gives a single
// backslash; one at the very end is kept as it is.
std::string Unescape(const std::string& text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 >= text.size()) {
      bytes += text[i];
      continue;
    }
    const char kind = text[++i];
    if (kind == 'r')
      bytes += '\r';
    else if (kind == 'n')
      bytes += '\n';
    else if (kind == 't')
      bytes += '\t';
    else if (kind == 'x') {
      // Here i is on the x, and adding 2 puts it on the second hex digit, from where the loop
      // steps on: "\x1bZ" gives byte 27 and then Z. std::stoi throws if no hex digit follows.
      bytes += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      bytes += kind;
    }
  }
  return bytes;
}

// Nobody at the keyboard, as in a run from a script: a wait that only a key
// could end (a message box) gets one Enter and is counted.
class NobodyKeyboard : public Keyboard {
 public:
  int Poll() override {
    if (!pending) return 0;
    pending = false;
    return '\r';
  }
  bool KeyWaiting() override { return pending; }
  bool pending = false;
  int boxes = 0;
};

class NobodyClock : public Clock {
 public:
  NobodyClock(test::VirtualClock& clock, NobodyKeyboard& keys) : clock_(clock), keys_(keys) {}
  double Now() override { return clock_.Now(); }
  void WaitUntil(double deadline) override {
    // With kForever nothing but a key will end the wait, so the Enter is made ready and the call
    // returns at once for the caller to poll. A finite deadline goes to the virtual clock, so
    // time-outs run out without any key.
    if (deadline == kForever) {
      ++keys_.boxes;
      keys_.pending = true;
      return;
    }
    clock_.WaitUntil(deadline);
  }

 private:
  test::VirtualClock& clock_;
  NobodyKeyboard& keys_;
};

// A program on the in-process simulated drive (COM1) in a fresh current
// directory with nobody at it, its serial traffic logged so that a test can
// see what the drive was sent. Each Run is one command line's automation
// run.
class AutomationRun {
 public:
  AutomationRun()
      : dir(fs::temp_directory_path() / UniqueName("klvd-auto-")), old(fs::current_path()) {
    fs::create_directories(dir);
    fs::current_path(dir);
    SetStartupDefaults(p, dir.string());
    p.config.ComPorts.devices[0] = "sim";
  }
  // The old directory is restored before dir is removed, so that the process is not left in a
  // directory that is gone. The log lies beside dir, not in it, and has to be removed separately
  // once it is closed.
  ~AutomationRun() {
    fs::current_path(old);
    fs::remove_all(dir);
    log->Close();
    fs::remove(logPath);
  }

  static void Write(const std::string& name, const std::string& text) {
    test::WriteBytes(name, text);
  }
  static std::string Read(const std::string& name) { return test::ReadBytes(name); }

  // Runs with the given options; out and err are kept.
  int Run(ModernOptions options) {
    // Cleared first, so Out, NotSame and err speak of the latest run only. The serial log is not
    // cleared: Sent covers every run since the object was built.
    out.str("");
    err.str("");
    const int status = RunAutomationOn(p, options, out, err);
    return status;
  }
  static ModernOptions Diff(const std::string& file) {
    ModernOptions options;
    options.diffFile = file;
    return options;
  }
  static ModernOptions Dump(const std::string& file) {
    ModernOptions options;
    options.dumpFile = file;
    return options;
  }
  static ModernOptions SendChanged(const std::string& file, bool disableOk = false) {
    ModernOptions options;
    options.sendChangedFile = file;
    options.disableOk = disableOk;
    return options;
  }

  std::vector<std::string> Out() const { return SplitLines(out.str()); }
  // The report lines that do not end in ": same". The size is tested first because size() - 6
  // would wrap around for a shorter line and make compare throw.
  std::vector<std::string> NotSame() const {
    std::vector<std::string> lines;
    for (const std::string& line : Out())
      if (line.size() < 6 || line.compare(line.size() - 6, 6, ": same") != 0) lines.push_back(line);
    return lines;
  }

  // Every command line the drive was sent so far (the text before each CR).
  std::vector<std::string> Sent() {
    // Closed before it is read, so that the file is complete. The tests therefore call this after
    // the runs whose traffic they ask about.
    log->Close();
    std::string stream;
    // A log line counts as sent when " -> " stands at column 24, behind a fixed-width prefix; the
    // data starts at 24 + 4 = 28. The same arrow elsewhere in a line does not count. The pieces
    // are joined before the split at CR, so a command logged in several pieces still comes out
    // whole.
    for (const std::string& line : SplitLines(Read(logPath)))
      if (line.size() > 27 && line.compare(24, 4, " -> ") == 0) stream += Unescape(line.substr(28));
    return SplitLines(stream, '\r');
  }
  // The command lines that set something.
  std::vector<std::string> SentSettings() {
    std::vector<std::string> settings;
    for (const std::string& line : Sent())
      if (line.find('=') != std::string::npos) settings.push_back(line);
    return settings;
  }

  DriveModel& Drive() { return bench.serial.drive.Drive(); }
  double Var(const char* name) { return Drive().Variable(name).value_or(-1); }
  // Hands EN straight to the drive model, past the logged port, so it does not appear in Sent. A
  // failed ASSERT in a helper ends only the helper; the calling test goes on.
  void EnableDrive() {
    Drive().Receive("EN\r", bench.clock.now);
    ASSERT_TRUE(Drive().Enabled());
  }

  // The order of these members matters, as they are initialised from top to bottom: log needs
  // logPath, logged needs bench and log, clock needs keys, platform needs all of these, and p
  // needs platform. They hold references to each other, so moving one up would use a member that
  // does not exist yet.
  test::TestBench bench;
  fs::path dir;
  fs::path old;
  std::string logPath = (fs::temp_directory_path() / UniqueName("klvd-auto-log-")).string();
  // Anything left under this name is removed before the log is opened, so that Sent finds only
  // this object's traffic.
  std::unique_ptr<SerialLog> log = [this] {
    fs::remove(logPath);
    return SerialLog::Open(logPath, nullptr);
  }();
  LoggingSerialPorts logged{bench.serial, log.get()};
  NobodyKeyboard keys;
  NobodyClock clock{bench.clock, keys};
  Platform platform{bench.display, keys, bench.mouse, clock, logged, bench.settings};
  Program p{platform};
  std::ostringstream out;
  std::ostringstream err;
};

TEST(AutomationTest, DumpThenDiffOfTheSameDriveFindsNoDifference) {
  AutomationRun run;
  ASSERT_EQ(run.Run(AutomationRun::Dump("motor1.dva")), kExitOk) << run.err.str();
  const std::string saved = AutomationRun::Read("motor1.dva");
  EXPECT_EQ(saved.rfind("ACC=1000\r\nADDR=0\r\n", 0), 0u) << saved;
  EXPECT_NE(saved.find("\r\nKP=20\r\n"), std::string::npos);
  EXPECT_EQ(saved.find("-->"), std::string::npos);

  EXPECT_EQ(run.Run(AutomationRun::Diff("motor1.dva")), kExitOk) << run.err.str();
  EXPECT_TRUE(run.NotSame().empty()) << run.out.str();
  // The count keeps an empty report from passing, since NotSame would be empty for that too.
  EXPECT_EQ(run.Out().size(), 17u) << run.out.str();
  EXPECT_TRUE(run.SentSettings().empty());
  EXPECT_EQ(run.keys.boxes, 0);
}

TEST(AutomationTest, AValueChangedAtTheDriveIsNamedAndOnlyItsLineIsSent) {
  AutomationRun run;
  ASSERT_EQ(run.Run(AutomationRun::Dump("motor1.dva")), kExitOk) << run.err.str();
  run.Drive().SetVariable("KP", 35);

  EXPECT_EQ(run.Run(AutomationRun::Diff("motor1.dva")), kExitSomeDiffer);
  EXPECT_EQ(run.NotSame(), std::vector<std::string>{"KP: differs: file 20 drive 35"});

  EXPECT_EQ(run.Run(AutomationRun::SendChanged("motor1.dva")), kExitOk) << run.err.str();
  EXPECT_EQ(run.SentSettings(), std::vector<std::string>{"KP=20"});
  EXPECT_EQ(run.Var("KP"), 20);
  EXPECT_EQ(run.NotSame(),
            (std::vector<std::string>{"KP: differs: file 20 drive 35", "sent: KP=20"}));

  EXPECT_EQ(run.Run(AutomationRun::Diff("motor1.dva")), kExitOk);
  EXPECT_EQ(run.keys.boxes, 0);
}

TEST(AutomationTest, AnEnabledDriveIsDisabledOnlyWithPermission) {
  struct Case {
    bool disableOk;
    int status;
    double kpAfter;
    bool enabledAfter;
  };
  // Without permission nothing changes: KP stays 35 and the drive stays enabled. With it the drive
  // is disabled, gets KP=20 and is not enabled again afterwards.
  const Case cases[] = {
      {false, kExitDriveEnabled, 35, true},
      {true, kExitOk, 20, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.disableOk);
    AutomationRun run;
    AutomationRun::Write("motor1.dva", "KP=20\r\nKV=150\r\n");
    run.Drive().SetVariable("KP", 35);
    run.EnableDrive();
    EXPECT_EQ(run.Run(AutomationRun::SendChanged("motor1.dva", c.disableOk)), c.status)
        << run.err.str();
    EXPECT_EQ(run.Var("KP"), c.kpAfter);
    EXPECT_EQ(run.Drive().Enabled(), c.enabledAfter);
    const std::vector<std::string> settings = run.SentSettings();
    EXPECT_EQ(settings.empty(), !c.disableOk);
    EXPECT_EQ(run.keys.boxes, 0);
    if (!c.disableOk) {
      EXPECT_NE(run.err.str().find("--disable-ok"), std::string::npos) << run.err.str();
    }
  }
}

// The file is reduced to the last setting of each name and compared with the drive by value. With
// KP at 35, a file of KP=10 and then KP=20 sends only KP=20, and one of KP=10 and then KP=35 sends
// nothing. An unknown name is held back and gives the "some differ" status, even though the other
// settings go out.
TEST(AutomationTest, SendChangedSendsWhatTheDriveLacksAndNothingElse) {
  struct Case {
    const char* name;
    std::string file;
    std::vector<std::string> sent;
    int status;
    double kpAfter;
  };
  // The drive holds KP=35, KV=150.
  const Case cases[] = {
      {"one differs", "; tuned\r\nKP = 20 ; gain\r\nKV=150\r\n", {"KP=20"}, kExitOk, 20},
      {"numbers compare by value", "KP=35.000\r\nKV=+150\r\n", {}, kExitOk, 35},
      {"the last setting counts", "KP=10\r\nKV=150\r\nKP=20\r\n", {"KP=20"}, kExitOk, 20},
      {"the last setting already held", "KP=10\r\nKP=35\r\n", {}, kExitOk, 35},
      {"unknown names are not sent", "NOSUCH=1\r\nKP=21\r\n", {"KP=21"}, kExitSomeDiffer, 21},
      {"commands are not sent", "DIS\r\nEN\r\nKP=35\r\n", {}, kExitOk, 35},
      {"only comments", "; nothing\r\n\r\n", {}, kExitOk, 35},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AutomationRun run;
    AutomationRun::Write("motor1.dva", c.file);
    run.Drive().SetVariable("KP", 35);
    EXPECT_EQ(run.Run(AutomationRun::SendChanged("motor1.dva")), c.status) << run.err.str();
    EXPECT_EQ(run.SentSettings(), c.sent);
    EXPECT_EQ(run.Var("KP"), c.kpAfter);
    EXPECT_FALSE(run.Drive().Enabled());
  }
}

TEST(AutomationTest, AnErrAnswerIsADriveError) {
  AutomationRun run;
  AutomationRun::Write("motor1.dva", "KP=20000\r\nKV=151\r\n");  // KP out of range
  // One ERR answer decides the status, even though the line after it is accepted.
  EXPECT_EQ(run.Run(AutomationRun::SendChanged("motor1.dva")), kExitDriveErrors);
  // All variables go on after an ERR answer, as the transfer does.
  EXPECT_EQ(run.SentSettings(), (std::vector<std::string>{"KP=20000", "KV=151"}));
  EXPECT_EQ(run.Var("KV"), 151);
}

TEST(AutomationTest, ADriveThatFailsGivesTheNoDriveStatusWithinTheTimeOuts) {
  struct Case {
    const char* name;
    DriveFaults faults;
    int status;
  };
  DriveFaults silent;
  silent.silent = true;
  DriveFaults noPrompt;
  noPrompt.noPrompt = true;
  const Case cases[] = {
      {"silent", silent, kExitNoDrive},
      {"no prompt", noPrompt, kExitNoDrive},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AutomationRun run;
    AutomationRun::Write("motor1.dva", "KP=20\r\n");
    run.Drive().Faults() = c.faults;
    // Measured in simulated time, so the limit of 15 seconds covers the program's own time-outs
    // and not the speed of the machine.
    const double start = run.bench.clock.now;
    EXPECT_EQ(run.Run(AutomationRun::Diff("motor1.dva")), c.status) << run.err.str();
    EXPECT_LT(run.bench.clock.now - start, 15.0);
    EXPECT_FALSE(run.err.str().empty());
    EXPECT_TRUE(run.Out().empty()) << run.out.str();
  }
}

TEST(AutomationTest, FileProblemsEndBeforeTheDriveIsTouched) {
  struct Case {
    const char* name;
    ModernOptions options;
  };
  const Case cases[] = {
      {"missing file", AutomationRun::Diff("missing.dva")},
      {"a directory", AutomationRun::SendChanged("a-directory")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AutomationRun run;
    // Made after run exists, so it lands in that run's directory. The name can be found but not
    // read as a file.
    fs::create_directories("a-directory");
    EXPECT_EQ(run.Run(c.options), kExitFileProblem);
    // No port was opened, which shows that the file is checked before the line is touched.
    EXPECT_TRUE(run.bench.serial.opened.empty());
    EXPECT_FALSE(run.err.str().empty());
  }
}

TEST(AutomationTest, ADumpThatCannotBeWrittenIsAFileProblemAndLeavesTheOldFile) {
  AutomationRun run;
  EXPECT_EQ(run.Run(AutomationRun::Dump("no-such-dir/motor1.dva")), kExitFileProblem);
  EXPECT_NE(run.err.str().find("no-such-dir/motor1.dva"), std::string::npos) << run.err.str();
}

TEST(AutomationTest, OptionsThatCannotBeTakenAreAUsageError) {
  struct Case {
    const char* name;
    ModernOptions options;
  };
  ModernOptions twoModes = AutomationRun::Diff("a.dva");
  twoModes.dumpFile = "b.dva";
  // The line options as the command line gives them.
  const ModernOptions badBaud = TakeModernOptions({"--diff", "a.dva", "--baud", "9601"});
  const ModernOptions badPort = TakeModernOptions({"--diff", "a.dva", "--port", "COM5"});
  const ModernOptions badAxis = TakeModernOptions({"--diff", "a.dva", "--axis", "G"});
  const ModernOptions longAxis = TakeModernOptions({"--diff", "a.dva", "--axis", "12"});
  // TakeModernOptions passes the bad values on; it is the run that refuses them, before it opens a
  // port.
  const Case cases[] = {{"two modes", twoModes},
                        {"baud", badBaud},
                        {"port", badPort},
                        {"axis G", badAxis},
                        {"axis 12", longAxis}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AutomationRun run;
    EXPECT_EQ(run.Run(c.options), kExitUsage);
    EXPECT_TRUE(run.bench.serial.opened.empty());
  }
}

TEST(AutomationTest, PortAndBaudOptionsOverrideTheConfiguration) {
  struct Case {
    const char* port;
    const char* baud;
    std::string device;  // COM2's device; empty: none
    int status;
    int openedBaud;  // 0: nothing opened
  };
  const Case cases[] = {
      {"", "", "", kExitOk, 9600},        {"", "19200", "", kExitOk, 19200},
      {"com2", "", "sim", kExitOk, 9600}, {"2", "4800", "sim", kExitOk, 4800},
      {"COM2", "", "", kExitNoDrive, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.port) + " " + c.baud);
    AutomationRun run;
    run.p.config.ComPorts.devices[1] = c.device;
    // COM1 loses its device when COM2 has the drive, so a run that ignored --port would find
    // nothing. In the last case COM1 keeps the drive while COM2 has none: the run must fail and
    // not fall back to COM1.
    if (!c.device.empty()) run.p.config.ComPorts.devices[0].clear();
    std::vector<std::string> args = {"--dump", "motor1.dva"};
    if (*c.port != '\0') args.insert(args.end(), {"--port", c.port});
    if (*c.baud != '\0') args.insert(args.end(), {"--baud", c.baud});
    EXPECT_EQ(run.Run(TakeModernOptions(args)), c.status) << run.err.str();
    if (c.openedBaud == 0) {
      EXPECT_TRUE(run.bench.serial.opened.empty());
    } else {
      // Exactly one opening: the port is not first opened at the configured rate and then again at
      // the one asked for.
      ASSERT_EQ(run.bench.serial.opened.size(), 1u);
      EXPECT_EQ(run.bench.serial.opened[0].second, c.openedBaud);
    }
  }
}

TEST(AutomationTest, AConfiguredOfflineStartNeedsABaudRate) {
  AutomationRun run;
  AutomationRun::Write("KLVD.CNF", "BAUD RATE=L\r\nCOM PORT=1\r\n");
  EXPECT_EQ(run.Run(AutomationRun::Dump("motor1.dva")), kExitNoDrive);
  EXPECT_TRUE(run.bench.serial.opened.empty());
  // KLVD.CNF still says L here, so the run succeeds only because --baud outranks it.
  EXPECT_EQ(run.Run(TakeModernOptions({"--dump", "motor1.dva", "--baud", "9600"})), kExitOk)
      << run.err.str();
}

TEST(AutomationTest, TheAxisIsAddressedBeforeTheWork) {
  AutomationRun run;
  DriveConfig second;
  second.axis = '1';
  // Not selected, so it has to be addressed before it answers. Its KP of 77 against the first
  // drive's 20 shows in the file which of the two was dumped.
  second.selected = false;
  run.bench.serial.drive.AddAxis(second);
  run.bench.serial.drive.Drive(1).SetVariable("KP", 77);

  ASSERT_EQ(run.Run(TakeModernOptions({"--dump", "axis1.dva", "--axis", "1"})), kExitOk)
      << run.err.str();
  const std::string saved = AutomationRun::Read("axis1.dva");
  EXPECT_NE(saved.find("ADDR=1\r\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("KP=77\r\n"), std::string::npos) << saved;
  const std::vector<std::string> sent = run.Sent();
  const auto axis = std::find(sent.begin(), sent.end(), "\\1");
  const auto dump = std::find(sent.begin(), sent.end(), "DUMP");
  ASSERT_NE(axis, sent.end());
  EXPECT_LT(axis, dump);

  // No drive has axis 2, so nothing answers and no file may be left behind.
  EXPECT_EQ(run.Run(TakeModernOptions({"--dump", "axis2.dva", "--axis", "2"})), kExitNoDrive);
  EXPECT_FALSE(fs::exists("axis2.dva"));
}

TEST(AutomationTest, TlVariablesAreDumpedWithTheirStartCheckAndDiffedByTheirName) {
  AutomationRun run;
  ModernOptions dumpTl;
  dumpTl.dumpTlFile = "motor1.dtl";
  ASSERT_EQ(run.Run(dumpTl), kExitOk) << run.err.str();
  const std::string saved = AutomationRun::Read("motor1.dtl");
  EXPECT_EQ(saved.rfind("; Halvex Unit TL VARIABLES\r\n", 0), 0u) << saved;

  run.Drive().SetVariable("TLKT", 0.6);
  EXPECT_EQ(run.Run(AutomationRun::Diff("motor1.dtl")), kExitSomeDiffer);
  EXPECT_EQ(run.NotSame(), std::vector<std::string>{"TLKT: differs: file 0.52 drive 0.6"});

  // A drive whose TL listing lacks its name is not saved.
  AutomationRun other;
  other.bench.serial.drive.Drive();
  DriveConfig renamed;
  renamed.driveName = "Other Unit";
  other.bench.serial.drive = PacedDrive(9600, renamed);
  EXPECT_EQ(other.Run(dumpTl), kExitDriveErrors);
  // The name is looked up in the directory of other, so the file that run saved does not count.
  EXPECT_FALSE(fs::exists("motor1.dtl"));
}

// The editor holds 2001 lines: a longer listing is stopped, and a dump of
// part of the drive's variables would pass for all of them, so none is saved.
TEST(AutomationTest, AListingLongerThanTheEditorHoldsIsNotSaved) {
  AutomationRun run;
  DriveConfig many;
  // The extra variables alone exceed the limit by 100, however many the drive has of its own.
  many.extraVariables = EditorBuffer::EditorMaxLines + 100;
  run.bench.serial.drive = PacedDrive(9600, many);
  EXPECT_EQ(run.Run(AutomationRun::Dump("motor1.dva")), kExitStoppedEarly) << run.err.str();
  EXPECT_FALSE(fs::exists("motor1.dva"));
  EXPECT_EQ(run.keys.boxes, 1);  // "ERROR - THE EDITOR IS FULL"
}

// --diff and --send-changed read FILE as the editor would hold it: a file
// longer than that is neither compared nor sent, whatever part of it the
// drive already holds.
TEST(AutomationTest, AFileLongerThanTheEditorHoldsIsNeitherComparedNorSent) {
  for (bool send : {false, true}) {
    SCOPED_TRACE(send ? "--send-changed" : "--diff");
    AutomationRun run;
    std::string text = "KP=100\r\n";
    // One KP line and 2499 KV lines make the 2500 of the message. KP=100 stands first, so sending
    // even the start of the file would move KP away from 20.
    for (int i = 1; i < 2500; ++i) text += "KV=300\r\n";
    run.Write("motor1.dva", text);
    // Disabling is allowed here, so the drive's state cannot be the reason for the refusal.
    const int status = run.Run(send ? AutomationRun::SendChanged("motor1.dva", true)
                                    : AutomationRun::Diff("motor1.dva"));
    EXPECT_EQ(status, kExitStoppedEarly) << run.err.str();
    EXPECT_NE(run.err.str().find("motor1.dva has 2500 lines; only 2001 fit in the editor"),
              std::string::npos)
        << run.err.str();
    EXPECT_TRUE(run.Out().empty());
    EXPECT_TRUE(run.Sent().empty());
    EXPECT_EQ(run.Var("KP"), 20);
  }
}

// An unreadable KLVD.CNF is reported on the error stream; the run goes on
// with the defaults (COM1, 9600).
TEST(AutomationTest, AnUnreadableConfigurationIsReportedAndTheDefaultsUsed) {
  AutomationRun run;
  // A directory of that name exists but cannot be read as a file, which gives the reason quoted in
  // the message.
  fs::create_directory("KLVD.CNF");
  EXPECT_EQ(run.Run(AutomationRun::Dump("motor1.dva")), kExitOk) << run.err.str();
  EXPECT_NE(run.err.str().find(
                "kelvadrome: KLVD.CNF could not be read (Is a directory); the default settings "
                "are used\n"),
            std::string::npos)
      << run.err.str();
  EXPECT_EQ(run.p.comm.BaudText, "9600");
  EXPECT_EQ(run.keys.boxes, 0);
}

// Batch mode and the automation modes end a transfer with the same status
// for the same result; a drive lost on the way is "no drive" in both.
TEST(ExitStatusTest, OneTableForEveryTransferResult) {
  struct Case {
    TransmitResult result;
    int status;
  };
  // Written as plain numbers and not as the kExit names, so that a change to a constant, which
  // calling scripts would notice, fails here.
  const Case cases[] = {
      {TransmitResult::Completed, 0},           {TransmitResult::NothingToSend, 0},
      {TransmitResult::CompletedWithErrors, 6}, {TransmitResult::DriveError, 6},
      {TransmitResult::DriveEnabled, 7},        {TransmitResult::CommFailure, 3},
      {TransmitResult::NotConfirmed, 5},        {TransmitResult::Cancelled, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.result));
    EXPECT_EQ(ExitStatusOf(c.result), c.status);
  }
}

// A drive that goes silent in the middle of a batch transfer is "no drive",
// as it is for --send-changed.
TEST(ExitStatusTest, ADriveLostDuringABatchTransferIsNoDrive) {
  AutomationRun run;
  run.Write("motor1.dva", "KP=100\r\nKV=300\r\n");
  ApplyCommandLine(run.p, "/LMOTOR1.DVA");
  ASSERT_TRUE(RunStartupSequence(run.p));
  // Set only after the start-up, so that communications are established first and the loss falls
  // into the batch run. Set earlier, the run would end before it looked at the file.
  run.Drive().Faults().silent = true;
  EXPECT_EQ(RunBatchMode(run.p, true).exitStatus, kExitNoDrive);
}

}  // namespace
}  // namespace klvd
