// What the machine's serial ports open for each kind of device text, and
// that the links they hand out wake the real clock's waits.
#include "platform/serial_ports.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "kit/clock_wait.h"

namespace klvd {
namespace {

TEST(RealSerialPorts, DevicePathOpensTheTtyAndWakesTheWait) {
  int master = -1, slave = -1;
  char name[256];
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  RealClock clock;
  RealSerialPorts ports(clock, Settings{});
  SerialOpenResult opened = ports.Open(name, 9600);
  ASSERT_EQ(opened.error, 0) << opened.detail;
  EXPECT_EQ(ports.Open(name, 9600).error, 52);

  std::thread far([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    (void)!write(master, "ok", 2);
  });
  double took = WaitForData(clock, *opened.link, 30, 2);
  far.join();
  EXPECT_LT(took, 20);
  EXPECT_EQ(opened.link->Read(2), "ok");

  // Once closed, the link is no longer among the clock's sources.
  opened.link.reset();
  clock.WaitUntil(clock.Now() + 0.01);
  EXPECT_EQ(ports.Open(name, 9600).error, 0);
  close(slave);
  close(master);
}

TEST(RealSerialPorts, EachKindOfTextReachesItsLink) {
  RealClock clock;
  RealSerialPorts ports(clock, Settings{});
  struct Case {
    std::string device;
    int error;
  } cases[] = {{"/dev/no-such-serial-device", 54},
               {"tcp:127.0.0.1:bad", 5},
               {"TCP:", 5},
               {"tcp:no-such-host.invalid:3333", 54}};
  for (const Case& c : cases) {
    SerialOpenResult opened = ports.Open(c.device, 9600);
    EXPECT_EQ(opened.error, c.error) << c.device;
    EXPECT_FALSE(opened.detail.empty()) << c.device;
  }
}

}  // namespace
}  // namespace klvd
