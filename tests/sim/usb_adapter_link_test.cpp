#include "sim/usb_adapter_link.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock.h"

namespace klvd {
namespace {

constexpr double kTiny = 1e-9;

class SetClock : public Clock {
 public:
  double Now() override { return now; }
  void WaitUntil(double deadline) override { now = deadline; }
  double now = 0;
};

// When each byte of the drive's answer to `command` written at 0 reaches the
// far end of the line, without an adapter.
std::vector<double> ArrivalTimes(const std::string& command) {
  PacedDrive line(19200);
  line.Write(command, 0);
  std::vector<double> times;
  while (line.NextByteTime() != kForever) {
    times.push_back(line.NextByteTime());
    line.Read(1, times.back());
  }
  return times;
}

TEST(UsbAdapterLink, AShortAnswerWaitsForTheTimerWhichRunsFromTheLastPacket) {
  struct Case {
    double latency;
    double writeAt;
    double deliveredAt;  // when the echo of "A" (there 2 characters later) is readable
  } cases[] = {
      {0.016, 0, 0.016},       // the timer started with the link
      {0.001, 0, 0.002},       // runs out at 1 ms, before the echo is there
      {0.016, 0.1005, 0.112},  // a quiet line still runs out every 16 ms
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.latency << " " << c.writeAt);
    SetClock clock;
    PacedDrive drive(19200);
    UsbAdapterLink link(clock, drive, 19200, c.latency);
    clock.now = c.writeAt;
    link.Write("A");
    clock.now = c.writeAt + 2 * drive.CharTime();
    EXPECT_EQ(link.Waiting(), 0u) << "on the line, held by the adapter";
    EXPECT_NEAR(link.NextDelivery(), c.deliveredAt, 1e-7);
    clock.now = c.deliveredAt - 1e-6;
    EXPECT_EQ(link.Waiting(), 0u);
    clock.now = c.deliveredAt + 1e-6;
    EXPECT_EQ(link.Read(5), "A");
    EXPECT_EQ(link.NextDelivery(), kForever);
  }
}

TEST(UsbAdapterLink, AFullPacketGoesAtOnceAndTheRestWithTheTimer) {
  const std::vector<double> times = ArrivalTimes("DUMP\r");
  ASSERT_GT(times.size(), 2 * kAdapterPacketBytes);
  SetClock clock;
  PacedDrive drive(19200);
  const double latency = 1.0;  // long: only full packets go before it
  UsbAdapterLink link(clock, drive, 19200, latency);
  link.Write("DUMP\r");
  const double firstFull = times[kAdapterPacketBytes - 1];
  clock.now = firstFull - kTiny;
  EXPECT_EQ(link.Waiting(), 0u);
  clock.now = firstFull;
  EXPECT_EQ(link.Waiting(), kAdapterPacketBytes);
  clock.now = times[2 * kAdapterPacketBytes - 1];
  EXPECT_EQ(link.Waiting(), 2 * kAdapterPacketBytes);

  // The last full packet restarted the timer; the rest goes when it runs out.
  const std::size_t full = times.size() / kAdapterPacketBytes * kAdapterPacketBytes;
  const double lastFull = times[full - 1];
  clock.now = times.back();
  EXPECT_EQ(link.Waiting(), full);
  clock.now = lastFull + latency + kTiny;
  EXPECT_EQ(link.Waiting(), times.size());
  EXPECT_EQ(link.Delivered(), times.size());
}

TEST(UsbAdapterLink, ALowerTimerTakesEffectFromTheNextPacket) {
  SetClock clock;
  PacedDrive drive(19200);
  UsbAdapterLink link(clock, drive, 19200, 0.016);
  clock.now = 0.0161;  // one empty packet has gone, at 16 ms
  link.SetLatency(0.001);
  link.Write("A");  // there at 17.1 ms
  clock.now = 0.018 - kTiny;
  EXPECT_EQ(link.Waiting(), 0u);
  clock.now = 0.018 + kTiny;
  EXPECT_EQ(link.Read(5), "A");
}

}  // namespace
}  // namespace klvd
