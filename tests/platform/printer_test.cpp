/*
 * Checks how print data reaches a command or a file, using small shell scripts as the print
 * commands. A setting is split into words, or lp is looked for on the path; if neither gives a
 * command, OpenSystemPrinter appends to a file in the current folder. Whichever is used, the
 * caller goes through Write and then Close and gets a PrintStatus from both. For a command, Close
 * also waits for the process to end, so some failures first show there.
 */
#include "platform/printer.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kit/file_bytes.h"

namespace klvd {
namespace {

// A temporary folder for scripts and outputs, made the current one.
class PrinterChannel : public ::testing::Test {
 protected:
  // The printer file has a relative name, so the test has to run inside the temporary folder to
  // keep that file out of the real working directory. mkdtemp fills in the X characters of the
  // array in place, so it needs a writable buffer.
  void SetUp() override {
    char pattern[] = "/tmp/klvd-printer-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    oldDir_ = here;
    ASSERT_EQ(chdir(dir_.c_str()), 0);
  }
  // Goes back to the old folder before deleting the temporary one, so the process is not left in a
  // folder that no longer exists.
  void TearDown() override {
    (void)!chdir(oldDir_.c_str());
    (void)!system(("rm -rf '" + dir_ + "'").c_str());
  }
  // Writes an executable shell script and returns its full path. A folder within the name, as in
  // "bin/lp", must already exist.
  std::string Script(const std::string& name, const std::string& body) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    chmod(path.c_str(), 0755);
    return path;
  }
  std::string Read(const std::string& name) { return test::ReadBytes(dir_ + "/" + name); }

  std::string dir_;
  std::string oldDir_;
};

TEST(PrinterSetting, WordsAreSplitOnBlanksAndTabs) {
  struct Case {
    const char* setting;
    std::vector<std::string> words;
  };
  // An unset, an empty and an all-blank setting give no words at all, which lets callers treat the
  // three alike. A run of blanks and tabs separates words just once, so no empty word appears.
  const Case cases[] = {
      {nullptr, {}},
      {"", {}},
      {"  \t ", {}},
      {"lp", {"lp"}},
      {"  lp  -d   office\t-o raw ", {"lp", "-d", "office", "-o", "raw"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting == nullptr ? "(unset)" : c.setting);
    EXPECT_EQ(PrinterCommandWords(c.setting), c.words);
  }
}

TEST_F(PrinterChannel, LpIsFoundOnlyAsAnExecutableFileOnThePath) {
  const std::string bin = dir_ + "/bin";
  mkdir(bin.c_str(), 0755);
  mkdir((dir_ + "/lp").c_str(), 0755);  // a folder named lp is no command
  std::ofstream(bin + "/notexec") << "x";
  Script("bin/lp", "exit 0");
  // The order matters: the search meets the folder named lp first and has to go on to bin, where
  // the real script is.
  const std::string path = "/nonexistent:" + dir_ + ":" + bin;
  EXPECT_EQ(FindOnPath("lp", path.c_str()), bin + "/lp");
  EXPECT_EQ(FindOnPath("notexec", path.c_str()), "");
  EXPECT_EQ(FindOnPath("lp", nullptr), "");

  // The choice is the bare word lp, not the path it was found at. The path only decides whether lp
  // is offered, and without it the list is empty, which leads to the printer file.
  EXPECT_EQ(ChosenPrintCommand(std::nullopt, path), std::vector<std::string>{"lp"});
  // blank counts as unset
  EXPECT_EQ(ChosenPrintCommand("  ", path), std::vector<std::string>{"lp"});
  EXPECT_EQ(ChosenPrintCommand("myprint -x", path), (std::vector<std::string>{"myprint", "-x"}));
  EXPECT_TRUE(ChosenPrintCommand(std::nullopt, "/nonexistent").empty());
}

TEST_F(PrinterChannel, ACommandTakesTheBytesOnItsInputAndEndsWithZero) {
  const std::string out = dir_ + "/out";
  // The second word reaches the script as $1, the file that cat writes to.
  CommandPrinter printer({Script("print", "cat > \"$1\""), out});
  EXPECT_EQ(printer.StartError(), 0);
  // More than a pipe holds, so the writes have to wait for the reader.
  const std::string big(300000, 'a');
  EXPECT_EQ(printer.Write("head\r\n"), PrintStatus::Ok);
  EXPECT_EQ(printer.Write(big), PrintStatus::Ok);
  EXPECT_EQ(printer.Write("\f"), PrintStatus::Ok);
  EXPECT_EQ(printer.Close(), PrintStatus::Ok);
  // The output can be compared at once because Close has waited for the script to end.
  EXPECT_EQ(Read("out"), "head\r\n" + big + "\f");
  // Closing again repeats the first result, while a write after the close is refused.
  EXPECT_EQ(printer.Close(), PrintStatus::Ok);
  EXPECT_EQ(printer.Write("late"), PrintStatus::Fault);
}

TEST_F(PrinterChannel, FailuresOfTheCommand) {
  {
    SCOPED_TRACE("non-zero exit");
    CommandPrinter printer({Script("fails", "cat > /dev/null; exit 2")});
    EXPECT_EQ(printer.Write("text\r\n"), PrintStatus::Ok);
    EXPECT_EQ(printer.Close(), PrintStatus::Fault);
  }
  {
    SCOPED_TRACE("killed by a signal");
    // The script kills itself, so there is no exit code to read; the end by signal alone must
    // count as a fault.
    CommandPrinter printer({Script("dies", "kill -9 $$")});
    EXPECT_EQ(printer.Close(), PrintStatus::Fault);
  }
  {
    SCOPED_TRACE("no such command");
    CommandPrinter printer({dir_ + "/missing"});
    // A command that cannot be started is known after construction, and both later calls then
    // report the fault as well.
    EXPECT_NE(printer.StartError(), 0);
    EXPECT_EQ(printer.Write("x"), PrintStatus::Fault);
    EXPECT_EQ(printer.Close(), PrintStatus::Fault);
  }
  {
    // The reader is gone: the write fails instead of SIGPIPE ending us.
    SCOPED_TRACE("ends without reading");
    // The script closes its standard input, which leaves the pipe without a reader. The pause
    // gives it time to do so. The text is larger than the pipe, so it could not be taken in full
    // even if the write began early.
    CommandPrinter printer({Script("quits", "exec 0<&-; exit 0")});
    usleep(100000);
    const std::string big(300000, 'b');
    EXPECT_EQ(printer.Write(big), PrintStatus::Fault);
    EXPECT_EQ(printer.Write("more"), PrintStatus::Fault);
    printer.Close();
  }
}

TEST_F(PrinterChannel, ACommandThatTakesNothingTimesOutAndIsStopped) {
  const auto start = std::chrono::steady_clock::now();
  {
    // exec replaces the shell with sleep, so the process that gets stopped is the sleeper itself
    // and no child outlives it. The limit here is 0.3 seconds.
    CommandPrinter printer({Script("stuck", "exec sleep 30")}, 0.3);
    const std::string big(300000, 'c');
    EXPECT_EQ(printer.Write(big), PrintStatus::TimedOut);
    // A timeout met while writing is remembered and reported again by Close.
    EXPECT_EQ(printer.Close(), PrintStatus::TimedOut);
  }
  {
    // Takes its input but never ends.
    CommandPrinter printer({Script("hangs", "cat > /dev/null; exec sleep 30")}, 0.3);
    EXPECT_EQ(printer.Write("x"), PrintStatus::Ok);
    EXPECT_EQ(printer.Close(), PrintStatus::TimedOut);
  }
  const double took =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Each script would sleep for 30 seconds, so ending in under 10 shows that neither was waited
  // for. The wide margin over the short limits allows for a slow machine.
  EXPECT_LT(took, 10.0);
}

TEST_F(PrinterChannel, ThePrinterFileIsCreatedThenAppendedTo) {
  // Each round opens a new printer, so the second must add to what the first left. The form feeds
  // come through unchanged.
  for (const char* text : {"first\f", "second\f"}) {
    std::unique_ptr<Printer> printer = OpenSystemPrinter(std::nullopt, "/nonexistent");
    EXPECT_EQ(printer->Write(text), PrintStatus::Ok);
    EXPECT_EQ(printer->Close(), PrintStatus::Ok);
  }
  EXPECT_EQ(Read(kPrinterFileName), "first\fsecond\f");
}

TEST_F(PrinterChannel, APrinterFileThatCannotBeOpenedIsAFault) {
  // A folder under the file's name makes the open fail. The fault shows at Write and again at
  // Close.
  mkdir((dir_ + "/" + kPrinterFileName).c_str(), 0755);
  FilePrinter printer(kPrinterFileName);
  EXPECT_EQ(printer.Write("x"), PrintStatus::Fault);
  EXPECT_EQ(printer.Close(), PrintStatus::Fault);
}

TEST_F(PrinterChannel, AFullDiskIsNoRoom) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  FilePrinter printer("/dev/full");
  // A full device has a status of its own, distinct from the general fault.
  EXPECT_EQ(printer.Write("x"), PrintStatus::NoRoom);
}

TEST_F(PrinterChannel, KlvdPrinterNamesTheCommand) {
  // The setting is one string that is split at blanks again, so the script and its argument arrive
  // as two words.
  const std::string command = Script("print", "cat > \"$1\"") + " " + dir_ + "/got";
  {
    std::unique_ptr<Printer> printer = OpenSystemPrinter(command, std::nullopt);
    EXPECT_EQ(printer->Write("via command"), PrintStatus::Ok);
    EXPECT_EQ(printer->Close(), PrintStatus::Ok);
  }
  EXPECT_EQ(Read("got"), "via command");
  // With a command in use, the printer file must not be created as well.
  EXPECT_EQ(access(kPrinterFileName, F_OK), -1);
}

}  // namespace
}  // namespace klvd
