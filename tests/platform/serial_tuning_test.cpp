// The low-latency request of a tty link: what it changes on a driver and an
// adapter that a fake stands in for, what it gives back, and what it leaves
// as it was (and notes) where the device cannot do it.
#include "platform/serial_tuning.h"

#include <gtest/gtest.h>
#include <linux/serial.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kit/fake_device_tree.h"
#include "kit/file_bytes.h"
#include "kit/pty_pair.h"
#include "platform/logging_serial.h"
#include "platform/real_clock.h"
#include "platform/serial_tty.h"

namespace klvd {
namespace {

namespace fs = std::filesystem;

constexpr int kLow = static_cast<int>(ASYNC_LOW_LATENCY);

// One device's driver and sysfs entries. Safe to share with a link's reader.
class FakeTuning : public SerialTuning {
 public:
  int getError = 0;       // TIOCGSERIAL fails with this
  int setError = 0;       // TIOCSSERIAL fails with this
  bool keepsFlag = true;  // false: TIOCSSERIAL succeeds and changes nothing
  // As ftdi_sio does: turning the low-latency flag on sets the latency
  // timer of this tty to 1 ms ("" for none).
  std::string flagSetsTimerOf;
  std::map<std::string, std::string> attributes;
  std::map<std::string, int> writeErrors;  // attribute -> errno of a write
  std::map<std::string, std::string> links;

  int GetSerialFlags(int, int& out) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (getError != 0) return getError;
    out = flags_;
    return 0;
  }
  int SetSerialFlags(int, int wanted) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (setError != 0) return setError;
    if (!keepsFlag) return 0;
    if (!flagSetsTimerOf.empty() && (wanted & ~flags_ & kLow) != 0)
      attributes["class/tty/" + flagSetsTimerOf + "/device/latency_timer"] = "1";
    flags_ = wanted;
    return 0;
  }
  int ReadAttribute(const std::string& path, std::string& text) override {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = attributes.find(path);
    if (found == attributes.end()) return ENOENT;
    text = found->second;
    return 0;
  }
  int WriteAttribute(const std::string& path, const std::string& text) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (writeErrors.count(path) != 0) return writeErrors[path];
    auto found = attributes.find(path);
    if (found == attributes.end()) return ENOENT;
    found->second = text;
    return 0;
  }
  int LinkName(const std::string& path, std::string& name) override {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = links.find(path);
    if (found == links.end()) return ENOENT;
    name = found->second;
    return 0;
  }

  // An FTDI adapter known in sysfs as `tty`, its timer at `timer` ms.
  void AddFtdi(const std::string& tty, const std::string& timer = "16") {
    std::lock_guard<std::mutex> lock(mutex_);
    links["class/tty/" + tty + "/device/driver"] = "ftdi_sio";
    attributes["class/tty/" + tty + "/device/latency_timer"] = timer;
  }
  int Flags() {
    std::lock_guard<std::mutex> lock(mutex_);
    return flags_;
  }
  void SetFlags(int flags) {
    std::lock_guard<std::mutex> lock(mutex_);
    flags_ = flags;
  }
  std::string Timer(const std::string& tty) {
    std::lock_guard<std::mutex> lock(mutex_);
    return attributes["class/tty/" + tty + "/device/latency_timer"];
  }

 private:
  std::mutex mutex_;
  int flags_ = 0;
};

// A device path that resolves to nothing, so its sysfs name is its last part.
const std::string kUsb = "/nonexistent-klvd/ttyUSB0";
const std::string kTimer = "class/tty/ttyUSB0/device/latency_timer";

TEST(LowLatencyRequest, AsksForWhatTheDeviceCanDoAndGivesItBack) {
  struct Case {
    const char* what;
    std::function<void(FakeTuning&)> device;
    int flagsAsked, flagsGivenBack;  // the serial flags after Ask / GiveBack
    const char* timerAsked;          // latency_timer after Ask ("" when none)
    const char* timerGivenBack;
    std::vector<std::string> notes;
  };
  const int other = static_cast<int>(ASYNC_SKIP_TEST);  // a flag nobody touches
  const Case cases[] = {
      {"an FTDI adapter",
       [&](FakeTuning& t) {
         t.SetFlags(other);
         t.AddFtdi("ttyUSB0");
       },
       other | kLow,
       other,
       "1",
       "16",
       {"low latency on for " + kUsb, "latency timer of " + kUsb + " set from 16 to 1 ms"}},
      {"an FTDI adapter whose flag sets its timer",
       [](FakeTuning& t) {
         t.AddFtdi("ttyUSB0");
         t.flagSetsTimerOf = "ttyUSB0";
       },
       kLow,
       0,
       "1",
       "16",
       {"low latency on for " + kUsb, "latency timer of " + kUsb + " set from 16 to 1 ms"}},
      {"an FTDI adapter already at low latency",
       [](FakeTuning& t) {
         t.SetFlags(kLow);
         t.AddFtdi("ttyUSB0", "1");
       },
       kLow,
       kLow,
       "1",
       "1",
       {"low latency was already on for " + kUsb,
        "latency timer of " + kUsb + " was already 1 ms"}},
      {"a driver that refuses the flag",
       [](FakeTuning& t) {
         t.setError = EINVAL;
         t.AddFtdi("ttyUSB0");
       },
       0,
       0,
       "1",
       "16",
       {kUsb + " cannot run at low latency: its driver refused the flag (Invalid argument)",
        "latency timer of " + kUsb + " set from 16 to 1 ms"}},
      {"a driver that takes the flag and keeps its old flags",
       [](FakeTuning& t) {
         t.keepsFlag = false;
         t.links["class/tty/ttyUSB0/device/driver"] = "pl2303";
       },
       0,
       0,
       "",
       "",
       {kUsb + " cannot run at low latency: its driver does not keep the flag",
        kUsb + " has no latency timer to lower (driver pl2303)"}},
      {"a read-only latency timer",
       [](FakeTuning& t) {
         t.AddFtdi("ttyUSB0");
         t.writeErrors[kTimer] = EACCES;
       },
       kLow,
       0,
       "16",
       "16",
       {"low latency on for " + kUsb, "latency timer of " + kUsb + " stays at 16 ms: /sys/" +
                                          kTimer + " cannot be written: Permission denied"}},
      {"an FTDI adapter without a latency timer",
       [](FakeTuning& t) { t.links["class/tty/ttyUSB0/device/driver"] = "ftdi_sio"; },
       kLow,
       0,
       "",
       "",
       {"low latency on for " + kUsb, "latency timer of " + kUsb + " cannot be read: /sys/" +
                                          kTimer + ": No such file or directory"}},
      {"another chip",
       [](FakeTuning& t) { t.links["class/tty/ttyUSB0/device/driver"] = "cp210x"; },
       kLow,
       0,
       "",
       "",
       {"low latency on for " + kUsb, kUsb + " has no latency timer to lower (driver cp210x)"}},
      {"a pseudo-terminal",
       [](FakeTuning& t) { t.getError = ENOTTY; },
       0,
       0,
       "",
       "",
       {kUsb + " cannot run at low latency: its driver has no serial flags (" +
            std::strerror(ENOTTY) + ")",
        kUsb + " has no latency timer: not a device with a driver in sysfs"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeTuning tuning;
    c.device(tuning);
    LowLatencyRequest request(&tuning);
    request.Ask(3, kUsb);
    EXPECT_EQ(tuning.Flags(), c.flagsAsked);
    EXPECT_EQ(tuning.Timer("ttyUSB0"), c.timerAsked);
    EXPECT_EQ(request.TakeNotes(), c.notes);
    EXPECT_TRUE(request.TakeNotes().empty()) << "each note is given once";

    request.GiveBack(3);
    EXPECT_EQ(tuning.Flags(), c.flagsGivenBack);
    EXPECT_EQ(tuning.Timer("ttyUSB0"), c.timerGivenBack);
    // A second close has nothing left to give back, whatever the device holds.
    tuning.SetFlags(kLow);
    request.GiveBack(3);
    EXPECT_EQ(tuning.Flags(), kLow);
  }
}

class TemporaryFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/klvd-tuning-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  static std::string FileText(const fs::path& path) { return test::ReadBytes(path); }

  fs::path dir_;
};


using SystemSerialTuningTest = TemporaryFolder;

TEST_F(SystemSerialTuningTest, ReachesSysfsBelowItsRootAndTheDriversFlags) {
  const fs::path device = dir_ / "class/tty/ttyUSB0/device";
  fs::create_directories(device);
  fs::create_directories(dir_ / "bus/usb-serial/drivers/ftdi_sio");
  fs::create_directory_symlink(dir_ / "bus/usb-serial/drivers/ftdi_sio", device / "driver");
  std::ofstream(device / "latency_timer") << "16\n";
  SystemSerialTuning tuning(dir_.string());

  std::string text, driver;
  EXPECT_EQ(tuning.LinkName("class/tty/ttyUSB0/device/driver", driver), 0);
  EXPECT_EQ(driver, "ftdi_sio");
  EXPECT_EQ(tuning.ReadAttribute(kTimer, text), 0);
  EXPECT_EQ(text, "16");
  EXPECT_EQ(tuning.WriteAttribute(kTimer, "1"), 0);
  EXPECT_EQ(FileText(device / "latency_timer"), "1");
  EXPECT_EQ(tuning.WriteAttribute("class/tty/ttyUSB0/device/nothing", "1"), ENOENT);
  EXPECT_FALSE(fs::exists(device / "nothing")) << "an attribute is never made";
  EXPECT_EQ(tuning.ReadAttribute("class/tty/ttyS9/device/latency_timer", text), ENOENT);
  EXPECT_EQ(tuning.LinkName("class/tty/ttyS9/device/driver", driver), ENOENT);

  Pty pty;
  ASSERT_GE(pty.slave, 0);
  int flags = 12345;
  EXPECT_NE(tuning.GetSerialFlags(pty.slave, flags), 0) << "a pseudo-terminal has no serial flags";
  EXPECT_EQ(flags, 12345);

  // The whole request on these files: the timer goes to 1 ms and back.
  std::ofstream(device / "latency_timer") << "16\n";
  LowLatencyRequest request(&tuning);
  request.Ask(pty.slave, kUsb);
  EXPECT_EQ(FileText(device / "latency_timer"), "1");
  request.GiveBack(pty.slave);
  EXPECT_EQ(FileText(device / "latency_timer"), "16");
}

// A tty link on a pty through the log: the test holds the master side, the
// fake stands in for the adapter's driver, and a fake device tree makes the
// pty a USB adapter, so it is reopened once it is back. The port's path is
// a symbolic link the test re-points, as udev does for a replugged adapter.
class TtyLowLatency : public TemporaryFolder {
 protected:
  void SetUp() override {
    TemporaryFolder::SetUp();
    port_ = (dir_ / "port").string();
    locks_ = (dir_ / "lock").string();
    fs::create_directory(locks_);
    ASSERT_FALSE(pty_.slavePath.empty());
    PointAt(pty_.slavePath);
    tree_.PlugAdapter("ttyUSB0", pty_.slavePath, "A6008isP");
    std::string error;
    log_ = SerialLog::Open((dir_ / "line.log").string(), &error);
    ASSERT_NE(log_, nullptr) << error;
  }

  void PointAt(const std::string& target) {
    const std::string fresh = port_ + ".new";
    fs::remove(fresh);
    fs::create_symlink(target, fresh);
    fs::rename(fresh, port_);
  }

  // The log's lines without their time stamps; the log is closed first.
  std::vector<std::string> LogBodies() {
    log_->Close();
    std::ifstream in(dir_ / "line.log");
    std::vector<std::string> bodies;
    for (std::string line; std::getline(in, line);)
      bodies.push_back(line.size() > 25 ? line.substr(25) : line);
    return bodies;
  }

  // Collects the link's notices (what the terminal window shows) until
  // there are `count`, for up to 20 s.
  bool NoticesReach(SerialLink& link, std::size_t count) {
    const double giveUp = MonotonicSeconds() + 20;
    while (notices_.size() < count) {
      for (std::string& n : link.TakeNotices()) notices_.push_back(n);
      if (MonotonicSeconds() > giveUp) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

  // Opens the port as the program does: the tty link behind the log.
  class TtyPorts : public SerialPorts {
   public:
    TtyPorts(std::string locks, DeviceRoots roots, SerialTuning* tuning)
        : locks_(std::move(locks)), roots_(std::move(roots)), tuning_(tuning) {}
    SerialOpenResult Open(const std::string& device, int baud) override {
      return TtySerialLink::Open(device, baud, locks_, roots_, tuning_);
    }

   private:
    std::string locks_;
    DeviceRoots roots_;
    SerialTuning* tuning_;
  };

  std::string port_, locks_;
  Pty pty_;
  FakeDeviceTree tree_;
  std::unique_ptr<SerialLog> log_;
  std::vector<std::string> notices_;
};

TEST_F(TtyLowLatency, EveryOpenAsksEveryCloseGivesBackAndOnlyTheLogSays) {
  FakeTuning tuning;
  tuning.AddFtdi(TtySysfsName(pty_.slavePath));
  Pty back;  // the adapter once it is plugged in again
  ASSERT_FALSE(back.slavePath.empty());
  tuning.AddFtdi(TtySysfsName(back.slavePath));
  TtyPorts tty(locks_, tree_.Roots(), &tuning);
  LoggingSerialPorts ports(tty, log_.get());

  SerialOpenResult opened = ports.Open(port_, 19200);
  ASSERT_EQ(opened.error, 0) << opened.detail;
  SerialLink& link = *opened.link;
  EXPECT_EQ(tuning.Flags(), kLow);
  EXPECT_EQ(tuning.Timer(TtySysfsName(pty_.slavePath)), "1");

  // Unplugged: the close gives the settings back.
  PointAt((dir_ / "gone").string());
  tree_.UnplugAdapter("ttyUSB0");
  pty_.Close();
  ASSERT_TRUE(NoticesReach(link, 1));
  EXPECT_EQ(tuning.Flags(), 0);
  EXPECT_EQ(tuning.Timer(TtySysfsName(pty_.slavePath)), "16");

  // Back: the reopened device is asked again.
  tree_.PlugAdapter("ttyUSB0", back.slavePath, "A6008isP");
  PointAt(back.slavePath);
  ASSERT_TRUE(NoticesReach(link, 2));
  EXPECT_EQ(notices_, (std::vector<std::string>{port_ + " DISCONNECTED", port_ + " RECONNECTED"}))
      << "the set-up notes are not for the terminal window";
  EXPECT_EQ(tuning.Flags(), kLow);
  EXPECT_EQ(tuning.Timer(TtySysfsName(back.slavePath)), "1");

  opened.link.reset();
  EXPECT_EQ(tuning.Flags(), 0);
  EXPECT_EQ(tuning.Timer(TtySysfsName(back.slavePath)), "16");

  const std::string timerNote = "-- latency timer of " + port_ + " set from 16 to 1 ms";
  EXPECT_EQ(LogBodies(), (std::vector<std::string>{
                             "-- opened " + port_ + " at 19200 baud",
                             "-- low latency on for " + port_,
                             timerNote,
                             "-- " + port_ + " DISCONNECTED",
                             "-- " + port_ + " RECONNECTED",
                             "-- low latency on for " + port_,
                             timerNote,
                             "-- closed",
                         }));
}

TEST_F(TtyLowLatency, APseudoTerminalOpensAsBeforeAndTheLogSaysWhyNot) {
  // The machine's own ioctl and sysfs.
  TtyPorts tty(locks_, SystemDeviceRoots(std::nullopt), nullptr);
  LoggingSerialPorts ports(tty, log_.get());
  SerialOpenResult opened = ports.Open(port_, 9600);
  ASSERT_EQ(opened.error, 0) << opened.detail;
  opened.link->Write("VER\r");
  char got[4] = {};
  pollfd ready{pty_.master, POLLIN, 0};
  ASSERT_EQ(poll(&ready, 1, 20000), 1);
  ASSERT_EQ(read(pty_.master, got, 4), 4);
  EXPECT_EQ(std::string(got, 4), "VER\r");
  EXPECT_TRUE(opened.link->TakeNotices().empty());
  opened.link.reset();

  const std::vector<std::string> bodies = LogBodies();
  ASSERT_EQ(bodies.size(), 5u);
  EXPECT_EQ(bodies[1], "-- " + port_ +
                           " cannot run at low latency: its driver has no serial flags (" +
                           std::strerror(ENOTTY) + ")");
  EXPECT_EQ(bodies[2],
            "-- " + port_ + " has no latency timer: not a device with a driver in sysfs");
}

}  // namespace
}  // namespace klvd
