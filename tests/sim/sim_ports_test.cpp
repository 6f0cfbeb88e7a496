// What the serial ports with the simulated drive open for "sim", and that
// its links wake the real clock's waits.
#include "sim/sim_ports.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/clock_wait.h"

namespace klvd {
namespace {

TEST(SimSerialPorts, SimulatedDriveAnswersAndWakesTheWait) {
  RealClock clock;
  SimSerialPorts ports(clock, Settings{});
  SerialOpenResult opened = ports.Open("sim", 19200);
  // Stops the test here on a failed open, because the link is dereferenced next.
  ASSERT_EQ(opened.error, 0) << opened.detail;
  opened.link->Write("\r");
  // The carriage return just written gives the drive something to answer, so bytes are due when
  // the wait begins. Real time passes here, hence the loose bound of 10 against the 20 passed in.
  EXPECT_LT(WaitForData(clock, *opened.link, 20), 10);
  EXPECT_GT(opened.link->Waiting(), 0u);
}

TEST(SimSerialPorts, SimulatedDriveIsOneLinkAtATime) {
  RealClock clock;
  SimSerialPorts ports(clock, Settings{});
  SerialOpenResult first = ports.Open("SIM", 9600);
  ASSERT_EQ(first.error, 0);
  SerialOpenResult second = ports.Open("sim", 9600);
  EXPECT_EQ(second.error, 52);
  EXPECT_EQ(second.link, nullptr);
  // Destroying the link is what frees the drive; until then a second open gets error 52 and a null
  // link, whatever the case of "sim".
  first.link.reset();
  // The returned link is a temporary that dies with this statement, so the next open is refused
  // with 5 for its rate and not with 52 for a drive in use.
  EXPECT_EQ(ports.Open("sim", 9600).error, 0);
  EXPECT_EQ(ports.Open("sim", 12345).error, 5);
}

// Records what it is asked to open and opens nothing.
class RecordingPorts : public SerialPorts {
 public:
  SerialOpenResult Open(const std::string& device, int baud) override {
    asked.push_back(device + "@" + std::to_string(baud));
    return {54, "NOT HERE", nullptr};
  }
  std::vector<std::string> asked;
};

// The whole text has to match: "simulated" starts with "sim" and is still handed on. Error 54 can
// be traced to RecordingPorts, and "Sim" succeeds without appearing in its list.
TEST(SimSerialPorts, EveryOtherTextGoesOnToTheOtherPorts) {
  RealClock clock;
  RecordingPorts others;
  SimSerialPorts ports(clock, others, DriveConfig{});
  for (const char* device : {"/dev/ttyUSB0", "tcp:host:23", "simulated", "rfc2217:h:1"})
    EXPECT_EQ(ports.Open(device, 9600).error, 54) << device;
  EXPECT_EQ(ports.Open("Sim", 9600).error, 0);
  EXPECT_EQ(others.asked, (std::vector<std::string>{"/dev/ttyUSB0@9600", "tcp:host:23@9600",
                                                    "simulated@9600", "rfc2217:h:1@9600"}));
}

// The optional separates a setting that is absent, which keeps the DriveConfig default, from one
// that is present, which replaces it.
TEST(SimulatedDriveConfig, TheServiceWordSettingReplacesTheDrivesOwn) {
  EXPECT_EQ(SimulatedDriveConfig(std::nullopt).serviceWord, DriveConfig{}.serviceWord);
  EXPECT_EQ(SimulatedDriveConfig("OTHER").serviceWord, "OTHER");
  EXPECT_EQ(SimulatedDriveConfig("").serviceWord, "");
}

}  // namespace
}  // namespace klvd
