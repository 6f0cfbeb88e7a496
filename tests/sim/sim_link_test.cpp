#include "sim/sim_link.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/clock.h"
#include "sim/paced_link.h"

namespace klvd {
namespace {

class SetClock : public Clock {
 public:
  double Now() override { return now; }
  void WaitUntil(double deadline) override { now = deadline; }
  double now = 0;
};

// A receive buffer that fills keeps the oldest bytes and says it lost some,
// as a real port's does, until the buffer is flushed.
TEST(SimLink, AnswersPastTheReceiveBufferAreLostAndFlagged) {
  DriveConfig config;
  config.extraVariables = 3000;  // a listing far longer than the buffer
  PacedDrive line(9600, config);
  SetClock clock;
  SimLink link(clock, line, 9600);
  link.Write("DUMP\r");
  clock.now = line.NextByteTime();
  EXPECT_EQ(link.Read(1), "D") << "the echo comes first";
  EXPECT_FALSE(link.Overrun());

  clock.now = 1e6;  // the whole listing has arrived, unread
  EXPECT_EQ(link.Waiting(), kReceiveBufferSize);
  EXPECT_TRUE(link.Overrun());
  EXPECT_EQ(link.Read(kReceiveBufferSize).size(), kReceiveBufferSize);
  EXPECT_TRUE(link.Overrun()) << "reading does not clear the indication";
  link.Flush();
  EXPECT_FALSE(link.Overrun());
}

}  // namespace
}  // namespace klvd
