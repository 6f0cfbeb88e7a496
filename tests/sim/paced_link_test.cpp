#include "sim/paced_link.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/clock.h"

namespace klvd {
namespace {

constexpr double kTiny = 1e-9;

// Everything the drive will have sent by `until`.
std::string ReadAll(PacedDrive& line, double until = 1e6) { return line.Read(1 << 20, until); }

TEST(PacedDriveTiming, EchoArrivesTwoCharacterTimesAfterTheWrite) {
  for (const int baud : {19200, 9600}) {
    PacedDrive line(baud);
    const double c = 10.0 / baud;  // 1/1920 s at 19200
    EXPECT_DOUBLE_EQ(line.CharTime(), c);
    EXPECT_EQ(line.NextByteTime(), kForever);
    line.Write("A", 1.0);
    // One character time to reach the drive, one to come back.
    EXPECT_DOUBLE_EQ(line.NextByteTime(), 1.0 + 2 * c) << baud;
    EXPECT_EQ(line.Available(1.0 + 2 * c - kTiny), 0u) << baud;
    EXPECT_EQ(line.Read(5, 1.0 + 2 * c - kTiny), "") << baud;
    EXPECT_EQ(line.Available(1.0 + 2 * c), 1u) << baud;
    EXPECT_EQ(line.Read(5, 1.0 + 2 * c), "A") << baud;
    EXPECT_EQ(line.NextByteTime(), kForever);
  }
}

TEST(PacedDriveTiming, CommandAndAnswerStreamAtTheWireRate) {
  for (const int baud : {19200, 9600}) {
    PacedDrive line(baud);
    const double c = 10.0 / baud;
    line.Write("READY\r", 0);
    // Characters reach the drive at c, 2c .. 6c; the echo runs one character
    // behind; the answer "\r\n0\r\n-->" follows the last echo back to back.
    EXPECT_EQ(line.Available(6 * c), 5u) << baud;
    EXPECT_EQ(line.Available(14 * c - kTiny), 12u) << baud;
    EXPECT_EQ(line.Available(14 * c), 13u) << baud;
    EXPECT_EQ(line.Read(3, 14 * c), "REA");
    EXPECT_EQ(line.Available(14 * c), 10u);
    EXPECT_EQ(ReadAll(line), "DY\r\n0\r\n-->");
  }
}

TEST(PacedDriveTiming, LaterWritesQueueBehindTheAnswer) {
  PacedDrive line(19200);
  const double c = line.CharTime();
  line.Write("DUMP\r", 0);
  const std::string dump = ReadAll(line);
  PacedDrive again(19200);
  again.Write("DUMP\r", 0);
  again.Write("X", 0);  // typed while the listing still goes out
  const double listingEnd = (1 + dump.size()) * c;
  EXPECT_EQ(again.Available(listingEnd), dump.size());
  EXPECT_EQ(again.Available(listingEnd + c), dump.size() + 1);
}

TEST(PacedDriveTiming, SlowDriveDelaysTheAnswerToCarriageReturn) {
  DriveConfig config;
  config.faults.slowSeconds = 3;
  PacedDrive line(19200, config);
  const double c = line.CharTime();
  line.Write("READY\r", 0);
  EXPECT_EQ(line.Read(100, 6 * c), "READY");  // the echo is not delayed
  EXPECT_EQ(line.Available(3), 0u);
  EXPECT_DOUBLE_EQ(line.NextByteTime(), 6 * c + 3 + c);
  EXPECT_EQ(ReadAll(line), "\r\n0\r\n-->");
}

TEST(PacedDriveBaud, AnotherRateNeedsACarriageReturnToAutobaud) {
  PacedDrive line(9600);
  line.SetBaud(19200);
  EXPECT_EQ(line.DriveBaud(), 9600);
  line.Write("READY", 0);
  EXPECT_EQ(ReadAll(line), "");  // framing errors: nothing understood
  line.Write("\r", 1);
  EXPECT_EQ(line.DriveBaud(), 19200);
  // The measuring CR counts as an empty line; the half-typed READY is gone.
  EXPECT_EQ(ReadAll(line), "\r\n-->");
  line.Write("READY\r", 2);
  EXPECT_EQ(ReadAll(line), "READY\r\n0\r\n-->");
}

TEST(PacedDriveBaud, DriveWithAFixedRateNeverAnswersAnotherRate) {
  DriveConfig config;
  config.faults.fixedBaud = 9600;
  PacedDrive line(19200, config);
  EXPECT_EQ(line.DriveBaud(), 9600);
  for (int i = 0; i < 10; ++i) line.Write("\r", i);
  EXPECT_EQ(ReadAll(line), "");
  line.SetBaud(9600);
  line.Write("\r", 20);
  EXPECT_EQ(ReadAll(line), "\r\n-->");
}

TEST(PacedDriveBaud, BytesStillOnTheWireAtARateChangeArriveAsNoise) {
  PacedDrive line(9600);
  line.Write("READY\r", 0);
  line.SetBaud(19200);
  const std::string received = ReadAll(line);
  ASSERT_EQ(received.size(), 13u);
  EXPECT_EQ(received.find("READY"), std::string::npos);
  EXPECT_EQ(received.find("-->"), std::string::npos);
}

TEST(PacedDriveEscape, EscStopsAListingStillOnTheWire) {
  PacedDrive line(19200);
  const double c = line.CharTime();
  line.Write("DUMP\r", 0);
  const double escAt = 40 * c;
  const std::string before = line.Read(1000, escAt);
  line.Write("\x1b", escAt);
  const std::string after = ReadAll(line);
  const std::string whole = [] {
    PacedDrive reference(19200);
    reference.Write("DUMP\r", 0);
    return ReadAll(reference);
  }();
  // What was on the wire by the time the Esc arrived is kept, the rest of the
  // listing is dropped, and a fresh prompt follows.
  ASSERT_GT(after.size(), 5u);
  EXPECT_EQ(after.substr(after.size() - 5), "\r\n-->");
  const std::string sent = before + after.substr(0, after.size() - 5);
  EXPECT_EQ(whole.substr(0, sent.size()), sent);
  EXPECT_LT(sent.size(), 45u);
  EXPECT_LT(sent.size(), whole.size());
}

TEST(PacedDriveMultiDrop, SeveralAxesShareTheLine) {
  PacedDrive line(19200);
  DriveConfig second;
  second.axis = '1';
  second.selected = false;
  line.AddAxis(second);
  ASSERT_EQ(line.AxisCount(), 2u);
  line.Write("READY\r", 0);
  EXPECT_EQ(ReadAll(line), "READY\r\n0\r\n-->");
  line.Write("\\1\rEN\r", 1);
  EXPECT_EQ(ReadAll(line), "\\1\r\n-->EN\r\n-->");
  EXPECT_TRUE(line.Drive(1).Enabled());
  EXPECT_FALSE(line.Drive(0).Enabled());
}

TEST(PacedDriveUnplug, DroppingPendingBytesEmptiesTheLine) {
  PacedDrive line(9600);
  line.Write("DUMP\r", 0);
  line.DropPending();
  EXPECT_EQ(line.NextByteTime(), kForever);
  line.Write("\r", 5);
  EXPECT_EQ(ReadAll(line), "\r\n-->");
}

}  // namespace
}  // namespace klvd
