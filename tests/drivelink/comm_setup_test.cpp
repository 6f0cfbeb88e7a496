/*
 * Runs the program's start-up, autobaud and port selection against a simulated drive or a scripted
 * line, on a virtual clock that moves on while the program waits. A test first sets the rate, the
 * faults and the keys with the times they fall due, then makes one blocking call, so whatever is
 * to happen during that call must be scheduled before it. Results are read back from the terminal
 * window, the recorded screens, the bytes written to the port and the list of ports opened.
 * Screens are recorded only after RecordScreens, and a box is caught only if the program has to
 * wait on it.
 */
#include "drivelink/comm_setup.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "drivelink/exchange.h"
#include "drivelink/serial.h"
#include "link_fixture.h"
#include "screen/keys.h"

namespace klvd::test {
namespace {

// Cursor keys are queued as negated scan codes, which keeps them apart from character keys such as
// 13 and 27.
constexpr int kDown = -scan::Down;
constexpr int kUp = -scan::Up;

class CommSetupTest : public LinkTest {
 protected:
  // Keys that become available `delay` seconds from now, all at once: the
  // dialog they answer waits for them, and is recorded, first.
  void KeysAfter(double delay, std::initializer_list<int> keys) {
    // The delay counts from the moment of this call. The clock stands still between calls made
    // before the program runs, so delays of 60 and 120 fall due one minute apart.
    for (int k : keys) bench.Key(k, Now() + delay);
  }
  bool WindowShows(std::string_view text) const {
    // Rows are joined by line feeds with trailing blanks removed, so a text of several lines
    // matches only if those lines stand directly below one another.
    return WindowText().find(text) != std::string::npos;
  }
};

// What each kind of COM port is called, against a sysfs tree in a
// temporary folder where ttyUSB0 is an FTDI adapter and ttyS0 an on-board
// UART that has no USB details.
TEST_F(CommSetupTest, EachPortIsNamedByWhatItStandsFor) {
  namespace fs = std::filesystem;
  // The process id keeps test programs running side by side out of each other's folder. The folder
  // is cleared first in case an earlier process with the same id left one behind.
  const fs::path sys = fs::temp_directory_path() / ("klvd-comdev-" + std::to_string(getpid()));
  fs::remove_all(sys);
  const fs::path usb = sys / "devices/pci0/usb1/1-1";
  fs::create_directories(usb / "1-1:1.0/ttyUSB0");
  fs::create_directories(sys / "class/tty/ttyUSB0");
  // The link leads to the interface folder 1-1:1.0, while the id files written below lie one level
  // up in 1-1. The lookup has to climb from the interface to its parent to find them.
  fs::create_directory_symlink(usb / "1-1:1.0", sys / "class/tty/ttyUSB0/device");
  for (const auto& [file, text] : {std::pair{"idVendor", "0403"},
                                   {"idProduct", "6001"},
                                   {"manufacturer", "FTDI"},
                                   {"product", "FT232R USB UART"},
                                   {"serial", "A6008isP"}})
    std::ofstream(usb / file) << text << "\n";
  fs::create_directories(sys / "devices/pnp/00:04/tty/ttyS0");
  fs::create_directories(sys / "class/tty/ttyS0");
  // No folder above this one holds USB id files, so the text for ttyS0 must fall back to the bare
  // path.
  fs::create_directory_symlink(sys / "devices/pnp/00:04/tty", sys / "class/tty/ttyS0/device");
  program.config.Devices.sys = sys.string();

  struct Case {
    const char* device;
    const char* text;
  };
  const Case cases[] = {
      {"sim", "THE SIMULATED DRIVE"},
      {"tcp:lab-pc:3333", "tcp:lab-pc:3333"},
      {"rfc2217:[::1]:3334", "rfc2217:[::1]:3334"},
      {"/dev/ttyUSB0", "/dev/ttyUSB0 - FTDI FT232R USB UART A6008isP"},
      {"/dev/ttyS0", "/dev/ttyS0"},
      {"/tmp/hx-drive", "/tmp/hx-drive"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    // The device goes into the third slot: ComDeviceText is asked by index 2, counted from zero,
    // while ComDeviceNotice goes by the current port name, COM3.
    program.config.ComPorts.devices = {"", "", c.device, ""};
    EXPECT_EQ(ComDeviceText(program, 2), c.text);
    program.comm.ComPortName = "COM3";
    // A port without a device gives no notice at all, rather than "COM3 IS " with nothing behind
    // it.
    EXPECT_EQ(ComDeviceNotice(program), *c.text == '\0' ? "" : std::string("COM3 IS ") + c.text);
  }
  // There are four slots, so index 7 is out of range and must give an empty text instead of
  // reading past the list.
  EXPECT_EQ(ComDeviceText(program, 7), "");
  fs::remove_all(sys);
}

TEST_F(CommSetupTest, OfflineStartShowsTheOfflinePromptOnly) {
  UseRate("L");
  StartCommunications(program, false);
  // The prompt stands in row 24. A blank row above it shows that no opening or autobaud notice
  // scrolled by.
  EXPECT_EQ(bench.Row(23), std::string(80, ' '));
  EXPECT_EQ(bench.Row(24).substr(0, 9), "Offline> ");
  EXPECT_TRUE(bench.serial.opened.empty());
}

TEST_F(CommSetupTest, StartOpensAutobaudsAndLeavesThePromptWaiting) {
  UseRate("2");
  StartCommunications(program, false);
  EXPECT_TRUE(
      WindowShows("** OPENING COM1 AT 9600 BAUD **\n"
                  "** COM1 IS THE SIMULATED DRIVE **\n"
                  "** AUTOBAUDING COMMUNICATIONS PORT AT 9600 BAUD **\n"));
  ASSERT_EQ(bench.serial.opened.size(), 1u);
  EXPECT_EQ(bench.serial.opened[0], std::make_pair(std::string("sim"), 9600));
  // The prompt that answered the autobaud stays unread: success is judged by characters having
  // arrived, and whoever reads the port next finds these five.
  EXPECT_EQ(ComPeek(program), "\r\n-->");
}

TEST_F(CommSetupTest, FailedOpenShowsBothBoxesAndStaysOnline) {
  program.config.ComPorts.devices[0] = "/dev/ttyUSB0";
  // Without a sysfs tree there are no adapter details, so the notice shows the bare path whatever
  // is plugged into the machine running the test.
  program.config.Devices.sys = "/nonexistent-sysfs";
  bench.serial.openErrors["/dev/ttyUSB0"] = SerialOpenResult{52, "", nullptr};
  RecordScreens();
  // One Enter for each of the two boxes. The minute between them makes the program wait on the
  // second box too, so that it is recorded.
  KeysAfter(60, {13});
  KeysAfter(120, {13});
  UseRate("2");
  StartCommunications(program, false);
  EXPECT_EQ(ScreensShowing("ERROR  52 - COULD NOT OPEN"), 1);
  EXPECT_EQ(ScreensShowing("COMMUNICATIONS PORT COM1"), 1);
  EXPECT_EQ(ScreensShowing("ERROR - THERE WAS A PROBLEM"), 1);
  EXPECT_TRUE(
      WindowShows("** ERROR - THERE WAS A PROBLEM OPENING THE SERIAL PORT **\n"
                  "** COM1 IS /dev/ttyUSB0 **\n"));
  EXPECT_FALSE(WindowShows("AUTOBAUDING"));
  // A failed open leaves the program online without a port, so Offline being false does not imply
  // that drive.Port is set.
  EXPECT_FALSE(program.comm.Offline);
  EXPECT_EQ(program.drive.Port, nullptr);
}

TEST_F(CommSetupTest, SkippedAutobaudSendsNothingAndOnlyOnce) {
  UseRate("2");
  program.comm.SkipAutobaudOnce = true;
  StartCommunications(program, false);
  EXPECT_TRUE(WindowShows("** OPENING COM1 AT 9600 BAUD **"));
  EXPECT_FALSE(WindowShows("AUTOBAUDING"));
  EXPECT_FALSE(program.comm.SkipAutobaudOnce);
  // Gives the drive time to answer. Had a carriage return gone out, its prompt would be waiting by
  // now.
  WaitMs(program, 100);
  EXPECT_EQ(ComWaiting(program), 0);

  // The flag was used up by the first start, so this one autobauds. The window had no such notice
  // before, so the one found now comes from this call.
  StartCommunications(program, true);
  EXPECT_TRUE(WindowShows("AUTOBAUDING"));
  EXPECT_EQ(bench.serial.opened.size(), 2u);
}

TEST_F(CommSetupTest, CharactersWaitingBeforehandDoNotCountAsAnAnswer) {
  OpenSim();
  ComWrite(program, "\r");
  WaitMs(program, 100);
  // Makes sure that old characters really are waiting; without them the test would not show that
  // they are discounted.
  ASSERT_GT(ComWaiting(program), 0);
  Drive().Faults().silent = true;
  // Drops the carriage return sent above, so that the count of ten below is the autobaud's own.
  wire->written.clear();
  RecordScreens();
  AnswerLater(27);
  EXPECT_FALSE(Autobaud(program));
  EXPECT_EQ(wire->written, std::string(10, '\r'));
  EXPECT_TRUE(WindowShows("** ERROR - COULD NOT AUTOBAUD **"));
  EXPECT_EQ(ScreensShowing("COMMUNICATIONS HELP"), 1);
  EXPECT_EQ(ScreensShowing("** Kelvadrome WILL KEEP THE SELECTED COMMUNICATIONS PORT ACTIVE **"),
            1);
  EXPECT_EQ(bench.display.tones, 1);
  // The key that closed the help goes on to the main loop; the port stays open.
  EXPECT_EQ(ReadKey(program), 27);
  EXPECT_NE(program.drive.Port, nullptr);
}

TEST_F(CommSetupTest, AnyCharacterArrivingAfterTheCountIsAnAnswer) {
  ScriptedLine& scripted = OpenScripted();
  // Three characters wait before the start. The autobaud must compare with that count: the byte at
  // 1.5 seconds raises it from 3 to 4, and that rise is the answer, whatever the byte is.
  scripted.buffer = "OLD";
  scripted.Arrive(Now() + 1.5, "\xF3");
  EXPECT_TRUE(Autobaud(program));
  EXPECT_FALSE(WindowShows("COULD NOT AUTOBAUD"));
  EXPECT_EQ(wire->written, std::string(10, '\r'));
  // Old and new characters are both still there, so this autobaud neither flushes the port nor
  // reads from it.
  EXPECT_EQ(ComRead(program, 10), "OLD\xF3");
}

TEST_F(CommSetupTest, SilentDriveAt300BaudGetsItsOwnBoxAndNoHelp) {
  Drive().Faults().silent = true;
  OpenSim("7");
  RecordScreens();
  AnswerLater(13);
  EXPECT_FALSE(Autobaud(program));
  EXPECT_EQ(ScreensShowing("THE HX CAN'T AUTOBAUD AT 300 BAUD"), 1);
  EXPECT_TRUE(
      WindowShows("** ERROR - COULD NOT AUTOBAUD **\n"
                  "** THE HX CAN'T AUTOBAUD AT 300 BAUD **\n"));
  EXPECT_EQ(ScreensShowing("COMMUNICATIONS HELP"), 0);
  // The flag is for batch mode; here the box has already told the user.
  EXPECT_FALSE(program.drive.BatchCommFailed);
}

// Every way an autobaud fails ends with the line that names the device,
// after the failure's own report; the help window names it too.
TEST_F(CommSetupTest, AFailedAutobaudNamesTheDevice) {
  struct Case {
    const char* name;
    const char* rate;
    const char* commandLine;
    const char* report;  // the failure's own lines in the window
    int helpWindows;
  };
  const Case cases[] = {
      {"help window", "2", "", "** ERROR - COULD NOT AUTOBAUD **\n", 1},
      {"300 baud", "7", "",
       "** ERROR - COULD NOT AUTOBAUD **\n** THE HX CAN'T AUTOBAUD AT 300 BAUD **\n", 0},
      {"batch mode", "2", "/LTEST.DVA", "** ERROR - COULD NOT AUTOBAUD **\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A bench for each case, so that no window text, key or flag carries over from the one before.
    TestBench fresh;
    fresh.serial.drive.Drive().Faults().silent = true;
    fresh.program.commandLine = c.commandLine;
    std::string code = c.rate;
    MapBaudCode(BaudRateFromCode(code), fresh.program.comm);
    std::vector<std::string> screens;
    // The clock asks its event sources while the program waits, which makes this a hook for
    // snapshots. Returning kForever means that it has no event of its own to wake the program for.
    // Unlike RecordScreens it keeps repeated screens as well.
    fresh.clock.eventSources.push_back([&] {
      std::string text;
      for (int r = 1; r <= kScreenRows; ++r) text += fresh.Shown(r) + "\n";
      screens.push_back(text);
      return kForever;
    });
    fresh.Key(27, fresh.clock.now + 60);
    fresh.Key(27, fresh.clock.now + 120);
    StartCommunications(fresh.program, false);
    std::string window;
    for (int r = 2; r <= 24; ++r) {
      std::string row = fresh.Row(r);
      // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole row is
      // erased.
      row.erase(row.find_last_not_of(' ') + 1);
      window += row + "\n";
    }
    // Searching for both texts as one string checks that the device line follows directly after
    // the report.
    EXPECT_NE(window.find(std::string(c.report) + "** COM1 IS THE SIMULATED DRIVE **\n"),
              std::string::npos)
        << window;
    int helpWindows = 0;
    for (const std::string& screen : screens)
      if (screen.find("COMMUNICATIONS HELP") != std::string::npos) {
        ++helpWindows;
        EXPECT_NE(screen.find("o COM1 IS THE SIMULATED DRIVE"), std::string::npos) << screen;
        EXPECT_NE(screen.find("** Kelvadrome WILL KEEP THE SELECTED COMMUNICATIONS PORT ACTIVE **"),
                  std::string::npos);
        // The same window may be in several snapshots, so counting stops at the first and
        // helpWindows ends as 0 or 1.
        break;
      }
    EXPECT_EQ(helpWindows, c.helpWindows);
  }
}

TEST_F(CommSetupTest, SilentDriveInBatchModeOnlySetsTheFlag) {
  Drive().Faults().silent = true;
  // Here a space follows the switch, while other tests write /LTEST.DVA; both forms must count as
  // batch mode.
  program.commandLine = "/L TEST.DVA";
  OpenSim();
  EXPECT_FALSE(Autobaud(program));  // a box would run out of scripted keys
  EXPECT_TRUE(program.drive.BatchCommFailed);
  EXPECT_EQ(bench.display.tones, 0);
}

// A drive that was at another rate answers the autobaud's first carriage
// return with noise. Where a script runs, the autobaud goes on until a
// carriage return of its own is answered by the prompt alone, so the
// script's first command is not lost behind the noise; the full-screen
// program takes any answer, as ever.
TEST_F(CommSetupTest, AScriptsAutobaudWaitsForACleanPrompt) {
  const std::string noise = "\xB3\x8A\xF1";
  // Arrivals are fixed in time and do not depend on what the program sends, so a case fits only if
  // the carriage returns fall between them.
  struct Arrival {
    double after;  // seconds after the start
    std::string bytes;
  };
  struct Case {
    const char* name;
    bool check;
    std::vector<Arrival> line;
    bool answered;
    int returns;       // carriage returns written in all
    std::string left;  // waiting afterwards
  };
  // In the second case the first carriage return meets noise at 0.002 s, the second meets noise at
  // 0.3 s and the third is followed by the clean prompt at 1.0 s: three returns. A prompt with
  // noise behind it is not clean, so that case goes on to the limit of five and fails.
  const Case cases[] = {
      {"noise, then the prompt", true, {{0.002, noise}, {0.5, "\r\n-->"}}, true, 2, "\r\n-->"},
      {"noise twice, then the prompt",
       true,
       {{0.002, noise}, {0.3, noise}, {1.0, "\r\n-->"}},
       true,
       3,
       "\r\n-->"},
      {"the prompt with noise behind it",
       true,
       {{0.002, noise}, {0.3, "\r\n-->" + noise}},
       false,
       5,
       ""},
      {"noise only", true, {{0.002, noise}}, false, 5, ""},
      {"the full screen takes the noise", false, {{0.002, noise}}, true, 1, noise},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimBench fresh;
    ScriptedLine& line = fresh.OpenScripted();
    const double start = fresh.clock.now;
    for (const Arrival& arrival : c.line) line.Arrive(start + arrival.after, arrival.bytes);
    fresh.program.commandLine = "/LTEST.DVA";  // a failure sets a flag, shows no box
    fresh.program.drive.CheckPromptAfterAutobaud = c.check;
    EXPECT_EQ(Autobaud(fresh.program), c.answered);
    EXPECT_EQ(fresh.log->written, std::string(static_cast<std::size_t>(c.returns), '\r'));
    EXPECT_LT(fresh.clock.now - start, 15.0);
    if (c.answered) {
      // What is left is exactly the prompt, so the noise before it was thrown away. With the check
      // off, the noise itself stays waiting. Cases that fail leave `left` unchecked.
      EXPECT_EQ(ComRead(fresh.program, 100), c.left);
    }
  }
}

// With a fine clock the autobaud succeeds on the first character of the
// answer; the rest of the prompt must not pass for the answer to READY.
TEST_F(CommSetupTest, LatePromptIsNotTakenForTheNextAnswerAt19200) {
  // At 19200 baud a character of ten bits takes about 0.52 ms, so the values run from no delay
  // through about one character time to nearly eight.
  for (double slow : {0.0, 0.0005, 0.002, 0.004}) {
    SCOPED_TRACE(slow);
    TestBench fresh;
    fresh.serial.drive.Drive().Faults().slowSeconds = slow;
    // Goes straight to the drive model, past the port, so the program has not seen that the drive
    // is enabled and must find out by asking.
    fresh.serial.drive.Drive().Receive("EN\r", fresh.clock.now);
    std::string code = "1";
    MapBaudCode(BaudRateFromCode(code), fresh.program.comm);
    StartCommunications(fresh.program, false);
    // Scheduled after the start, so the minute runs from the end of the autobaud and the key
    // cannot be used up during it.
    fresh.Key('N', fresh.clock.now + 60);
    EXPECT_EQ(DisableDriveIfEnabled(fresh.program), 0);
    // The N is read only if the program asks about the enabled drive. Were the tail of the prompt
    // taken for the answer to READY, there would be no question and the key would remain.
    EXPECT_EQ(fresh.keyboard.Remaining(), 0u) << "the enabled drive was not noticed";
  }
}

TEST_F(CommSetupTest, EscInTheRateListOnlySendsACarriageReturn) {
  OpenSim();
  KeysAfter(60, {27});
  SelectCommunications(program);
  EXPECT_EQ(wire->written, "\r");
  EXPECT_EQ(program.comm.BaudText, "9600");
  // The one entry is from OpenSim; leaving the list by Esc does not reopen the port.
  EXPECT_EQ(bench.serial.opened.size(), 1u);
}

TEST_F(CommSetupTest, OfflineChoiceClosesThePortAndARateReopensIt) {
  OpenSim();
  // From 9600, code 2, six steps down pass codes 3 to 7 and end on L, the offline entry.
  KeysAfter(60, {kDown, kDown, kDown, kDown, kDown, kDown, 13});
  SelectCommunications(program);
  EXPECT_TRUE(program.comm.Offline);
  EXPECT_EQ(BaudCodeText(program.comm.BaudCode), "L");
  EXPECT_EQ(program.drive.Port, nullptr);
  EXPECT_EQ(bench.Row(24).substr(0, 9), "Offline> ");

  // Offline is highlighted now: six times up is 9600.
  KeysAfter(60, {kUp, kUp, kUp, kUp, kUp, kUp, 13});
  // Choosing a rate leads on to the port list, where this Enter takes the highlighted port.
  KeysAfter(120, {13});
  SelectCommunications(program);
  EXPECT_FALSE(program.comm.Offline);
  EXPECT_EQ(program.comm.BaudText, "9600");
  EXPECT_NE(program.drive.Port, nullptr);
  EXPECT_EQ(bench.serial.opened.size(), 2u);
  EXPECT_TRUE(WindowShows("** AUTOBAUDING COMMUNICATIONS PORT AT 9600 BAUD **"));
}

TEST_F(CommSetupTest, PickingThreeHundredOnComOneReopensAndShowsTheDevices) {
  Drive().Faults().silent = true;
  OpenSim();
  RecordScreens();
  // Five steps down from code 2 reach code 7, 300 baud. The Enters that follow take the
  // highlighted port and close the 300 baud box.
  KeysAfter(60, {kDown, kDown, kDown, kDown, kDown, 13});
  KeysAfter(120, {13});
  KeysAfter(180, {13});
  SelectCommunications(program);
  // The keys fall due together, so the program does not wait between the steps and the moving
  // highlight adds no further screens to the count.
  EXPECT_EQ(ScreensShowing("** BAUD RATE **"), 1);
  EXPECT_EQ(ScreensShowing("COM1 (sim)"), 1);
  EXPECT_EQ(ScreensShowing("COM2 (Not avaliable)"), 1);
  EXPECT_EQ(PortOpenText(program), "COM1:300,N,8,1,RB16384,NON");
  ASSERT_EQ(bench.serial.opened.size(), 2u);
  EXPECT_EQ(bench.serial.opened[1], std::make_pair(std::string("sim"), 300));
  EXPECT_EQ(ScreensShowing("THE HX CAN'T AUTOBAUD AT 300 BAUD"), 1);
  EXPECT_EQ(ScreensShowing("COMMUNICATIONS HELP"), 0);
}

TEST_F(CommSetupTest, EscInThePortListKeepsTheNewRateButNotTheOpenPort) {
  OpenSim();
  KeysAfter(60, {kDown, 13});
  KeysAfter(120, {27});
  SelectCommunications(program);
  // The rate settings change as soon as the rate is picked, but the port is reopened only after a
  // port is picked. After Esc in between, the program is set to 4800 while the line still runs at
  // 9600.
  EXPECT_EQ(program.comm.BaudText, "4800");
  EXPECT_EQ(program.comm.CharTimeMs, 4);
  EXPECT_EQ(bench.serial.opened.size(), 1u);
  EXPECT_EQ(bench.serial.drive.Baud(), 9600);
  EXPECT_EQ(wire->written, "\r");
}

TEST_F(CommSetupTest, MissingPortIsRefusedAndTheListComesBackOnComOne) {
  program.comm.ComPortCode = ComPort::Com1;
  OpenSim();
  RecordScreens();
  KeysAfter(60, {13});
  // Down and Enter pick COM2, which has no device. The Enter at 180 closes the refusal, and the
  // one at 240 takes whatever the list then highlights, which must be COM1.
  KeysAfter(120, {kDown, 13});
  KeysAfter(180, {13});
  KeysAfter(240, {13});
  SelectCommunications(program);
  EXPECT_EQ(ScreensShowing("Sorry - This COM Port"), 1);
  // Only neighbouring equal screens are merged, so the list counts once before the refusal and
  // once after it.
  EXPECT_EQ(ScreensShowing("** COMMUNICATIONS PORT **"), 2);
  EXPECT_EQ(PortCodeText(program.comm.ComPortCode), "1");
  EXPECT_EQ(program.comm.ComPortName, "COM1");
  EXPECT_EQ(bench.serial.opened.size(), 2u);
  EXPECT_EQ(bench.keyboard.Remaining(), 0u);
}

}  // namespace
}  // namespace klvd::test
