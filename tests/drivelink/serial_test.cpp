/*
 * Exercises the Com functions that work on program.drive.Port: opening it from a text such as
 * "COM1:9600,N,8,1,RB16384,NON", then reading, peeking, flushing and closing. The opening tests go
 * through the bench's serial platform, which notes each device it opens and can be told to refuse
 * one. The reading tests put a scripted port in place and choose when its bytes arrive. ComOpen
 * reports 0 for success and an error number otherwise.
 */
#include "drivelink/serial.h"

#include <gtest/gtest.h>

#include "link_fixture.h"

namespace klvd::test {
namespace {

class SerialTest : public LinkTest {};

TEST_F(SerialTest, OpenTextIsCheckedBeforeAnythingIsOpened) {
  struct Case {
    const char* text;
    int error;
  };
  // A malformed text gives 5, a receive buffer of 32768 gives 7, and a correct text for a COM
  // number without a device gives 54. Lower case is accepted.
  const Case cases[] = {
      {"COM1:9600,N,8,1,RB16384,NON", 0},  {"com1:300,n,8,1,rb16384,non", 0},
      {"COM1:19200,N,8,1,RB1024,NON", 0},  {"COM5:9600,N,8,1,RB16384,NON", 5},
      {"COM0:9600,N,8,1,RB16384,NON", 5},  {"LPT1:9600,N,8,1,RB16384,NON", 5},
      {"COM1:9601,N,8,1,RB16384,NON", 5},  {"COM1:,N,8,1,RB16384,NON", 5},
      {"COM1:9600,E,8,1,RB16384,NON", 5},  {"COM1:9600,N,7,1,RB16384,NON", 5},
      {"COM1:9600,N,8,2,RB16384,NON", 5},  {"COM1:9600,N,8,1,RB0,NON", 5},
      {"COM1:9600,N,8,1,16384,NON", 5},    {"COM1:9600,N,8,1,RB16384,RS", 5},
      {"COM1:9600,N,8,1,RB16384", 5},      {"COM1:9600,N,8,1,RB32768,NON", 7},
      {"COM2:9600,N,8,1,RB16384,NON", 54},  // COM2 has no device
  };
  for (const Case& c : cases) {
    // A new bench for each text is needed because a port left open would make the next ComOpen
    // fail with 52.
    TestBench fresh;
    EXPECT_EQ(ComOpen(fresh.program, c.text), c.error) << c.text;
    EXPECT_EQ(fresh.program.drive.Port != nullptr, c.error == 0) << c.text;
    // A refused text must not even reach the platform, so its list of opened devices stays empty.
    EXPECT_EQ(fresh.serial.opened.size(), c.error == 0 ? 1u : 0u) << c.text;
  }
}

TEST_F(SerialTest, OpensTheDeviceOfTheComNameAtTheRate) {
  // Index 2 is COM3, the only port with a device here.
  program.config.ComPorts.devices = {"", "", "sim", ""};
  EXPECT_EQ(ComOpen(program, "COM3:300,N,8,1,RB16384,NON"), 0);
  ASSERT_EQ(bench.serial.opened.size(), 1u);
  EXPECT_EQ(bench.serial.opened[0], std::make_pair(std::string("sim"), 300));
  // The port is still open, so the same text is now refused until ComClose has run.
  EXPECT_EQ(ComOpen(program, "COM3:300,N,8,1,RB16384,NON"), 52);
  ComClose(program);
  EXPECT_EQ(ComOpen(program, "COM3:9600,N,8,1,RB16384,NON"), 0);
}

TEST_F(SerialTest, PlatformFailureShowsItsExplanationInTheWindow) {
  program.config.ComPorts.devices[1] = "/dev/ttyUSB0";
  SerialOpenResult refused;
  refused.error = 52;
  refused.detail = "/dev/ttyUSB0: PERMISSION DENIED (JOIN THE DIALOUT GROUP)";
  bench.serial.openErrors["/dev/ttyUSB0"] = std::move(refused);
  EXPECT_EQ(ComOpen(program, "COM2:9600,N,8,1,RB16384,NON"), 52);
  EXPECT_EQ(program.drive.Port, nullptr);
  EXPECT_NE(WindowText().find("** /dev/ttyUSB0: PERMISSION DENIED (JOIN THE DIALOUT GROUP) **"),
            std::string::npos);
}

TEST_F(SerialTest, ClosedPortIsHarmless) {
  ComWrite(program, "DUMP\r");
  EXPECT_EQ(ComWaiting(program), 0);
  EXPECT_EQ(ComRead(program, 10), "");
  EXPECT_FALSE(ComOverrun(program));
  ComFlush(program);
  ComClose(program);
  // The model's empty command line shows that the write above went nowhere.
  EXPECT_EQ(bench.serial.drive.Drive().TypedLine(), "");
}

TEST_F(SerialTest, ReadLineConsumesTheLineEnd) {
  ScriptedLine& scripted = OpenScripted();
  scripted.Arrive(Now() + 0.1, "ONE\r\nTWO\rTHREE\r");
  scripted.Arrive(Now() + 0.14, "\nFOUR");
  EXPECT_EQ(ComReadLine(program, 1), "ONE");
  EXPECT_EQ(ComReadLine(program, 1), "TWO");
  // A line feed one moment behind its CR still belongs to the line.
  EXPECT_EQ(ComReadLine(program, 1), "THREE");
  // "FOUR" has no line end, so the call returns what it has when its time is up: 2 units of 0.88
  // seconds, 1.76 in all.
  const double start = Now();
  EXPECT_EQ(ComReadLine(program, 2), "FOUR");
  EXPECT_NEAR(Now() - start, 2 * 0.88, 1e-9);
}

TEST_F(SerialTest, ReadLineStopsAt256Characters) {
  ScriptedLine& scripted = OpenScripted();
  scripted.Arrive(Now(), std::string(300, 'x') + "\r\n");
  EXPECT_EQ(ComReadLine(program, 1).size(), 256u);
  // The cut loses nothing: 300 less 256 leaves 44 for the next call, which ends at the CR LF.
  EXPECT_EQ(ComReadLine(program, 1).size(), 44u);
}

TEST_F(SerialTest, AddressesReportThePortsThatHaveADevice) {
  program.config.ComPorts.devices = {"sim", "", "/dev/ttyS0", ""};
  // Any configured device counts, simulated or real, and an empty entry reports 0 in its own
  // place.
  EXPECT_EQ(ComAddresses(program), (std::array<int, 4>{0x3F8, 0, 0x3E8, 0}));
  EXPECT_NE(ComUartType(program, 0x3F8), kUartWithFifo);
}

TEST_F(SerialTest, PeekLeavesEverythingWaiting) {
  ScriptedLine& scripted = OpenScripted();
  scripted.Arrive(Now(), "ABC");
  EXPECT_EQ(ComPeek(program), "ABC");
  EXPECT_EQ(ComWaiting(program), 3);
  EXPECT_EQ(ComRead(program, 2), "AB");
  scripted.Arrive(Now(), "D");
  // "C", left over from the peek, must come before the newer "D", and asking for five characters
  // returns the two there are.
  EXPECT_EQ(ComRead(program, 5), "CD");
  scripted.Arrive(Now(), "E");
  EXPECT_EQ(ComPeek(program), "E");
  // The flush must also discard an "E" that has already been peeked at.
  ComFlush(program);
  EXPECT_EQ(ComWaiting(program), 0);
}

}  // namespace
}  // namespace klvd::test
