// COM numbering and the --list-ports description against a fake sysfs and
// /dev tree in a temporary folder; the port states against real
// pseudo-terminals and real processes holding them.
#include "drivelink/port_map.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kit/device_holder.h"
#include "kit/fake_device_tree.h"

namespace klvd {
namespace {

namespace fs = std::filesystem;

// Gives each test a fake /sys and /dev and an empty lock folder, all reached through survey_, so
// that results do not depend on the machine's own ports. Tests that need another answer change a
// copy of the survey or the tree itself.
class FakeSystem : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(Locks());
    survey_.roots = tree_.Roots();
    survey_.lockDirectory = Locks();
    // Permission is granted to everything here, so a test sees other states whatever user runs it.
    survey_.mayOpen = [](const std::string&) { return true; };
  }

  std::string Locks() const { return (tree_.Sys().parent_path() / "lock").string(); }
  // A device node stand-in in the fake /dev.
  std::string Node(const std::string& name) const {
    const fs::path node = tree_.Dev() / name;
    // Opening the stream creates an empty regular file, which is enough for a device to count as
    // present.
    std::ofstream(node) << "";
    return node.string();
  }

  FakeDeviceTree tree_;
  PortSurvey survey_;
};

// The devices are added out of order on purpose. Numbers sort by value, so ttyUSB2 comes before
// ttyUSB10, which plain text order would reverse. ttyS1 with type 0 and tty0 without a device
// entry are left out.
TEST_F(FakeSystem, AdaptersComeFirstThenUartsWithAChip) {
  tree_.AddTty("ttyS1", "platform/serial8250/tty", "0");  // no chip
  tree_.AddTty("ttyS0", "pnp/00:04/tty", "4");
  tree_.AddTty("ttyUSB10", "usb1/1-3/1-3:1.0/ttyUSB10");
  tree_.AddTty("ttyUSB2", "usb1/1-2/1-2:1.0/ttyUSB2");
  tree_.AddTty("ttyACM0", "usb1/1-4/1-4:1.0/tty");
  fs::create_directories(tree_.Sys() / "class" / "tty" / "tty0");  // a console: no device
  const std::string dev = tree_.Dev().string();
  EXPECT_EQ(ListSerialDevices(tree_.Roots()),
            (std::vector<std::string>{dev + "/ttyACM0", dev + "/ttyUSB2", dev + "/ttyUSB10",
                                      dev + "/ttyS0"}));
}

TEST_F(FakeSystem, ListPortsShowsTheUsbAdapterAndItsStableNames) {
  tree_.AddTty("ttyUSB0", "pci0/usb1/1-1/1-1:1.0/ttyUSB0");
  tree_.AddUsbDevice("pci0/usb1/1-1", "0403", "6001", "FTDI", "FT232R USB UART", "A6008isP");
  tree_.AddById("usb-FTDI_FT232R_USB_UART_A6008isP-if00-port0", "ttyUSB0");
  tree_.AddTty("ttyACM0", "pci0/usb1/1-2/1-2:1.0/tty");
  // Empty texts are skipped together with their label, so the line for COM2 ends after the ids,
  // without the word "serial".
  tree_.AddUsbDevice("pci0/usb1/1-2", "2341", "0043", "", "", "");
  tree_.AddTty("ttyS0", "pnp/00:04/tty", "4");
  // This name points to a device that no COM port uses, so it must not appear in the listing.
  tree_.AddById("usb-Other_Thing-if00", "ttyACM9");

  ComPortMap map;
  map.devices = {Node("ttyUSB0"), Node("ttyACM0"), Node("ttyS0"), ""};
  EXPECT_EQ(
      DescribeComPorts(map, survey_),
      (std::vector<std::string>{
          "COM1 (" + map.devices[0] + ") USB 0403:6001 FTDI FT232R USB UART serial A6008isP",
          "     by-id " +
              (tree_.Dev() / "serial/by-id/usb-FTDI_FT232R_USB_UART_A6008isP-if00-port0").string(),
          "COM2 (" + map.devices[1] + ") USB 2341:0043",
          "COM3 (" + map.devices[2] + ")",
          "COM4 (not available)",
      }));
}

// Whatever the system says of a device is anyone's text: its control
// characters, 7-bit and 8-bit, never reach the listing.
TEST_F(FakeSystem, ListPortsDropsControlCharactersOfWhatTheSystemSays) {
  tree_.AddTty("ttyUSB0", "pci0/usb1/1-1/1-1:1.0/ttyUSB0");
  // An octal escape takes at most three digits, so "04\23303" is 04, the byte 0x9B and 03, and is
  // shown as 0403. Only the control byte itself goes: the printable rest of a sequence, such as
  // "[2J", stays.
  tree_.AddUsbDevice("pci0/usb1/1-1", "04\23303", "6001", "FT\033[2J", "UART\23331m", "A1\a");
  ComPortMap map;
  // The configured device name is filtered in the same way as the texts from sysfs.
  map.devices = {Node("ttyUSB0"), "tcp:host\x1b]0;x\x07:3333", "", ""};
  EXPECT_EQ(DescribeComPorts(map, survey_),
            (std::vector<std::string>{
                "COM1 (" + map.devices[0] + ") USB 0403:6001 FT[2J UART31m serial A1",
                "COM2 (tcp:host]0;x:3333)",
                "COM3 (not available)",
                "COM4 (not available)",
            }));
}

TEST_F(FakeSystem, NetworkAndSimulatedDevicesAreShownAsGivenAMissingOneAsNotFound) {
  ComPortMap map;
  // No node is made for this path. The other three are not paths in /dev, so they are not looked
  // up there and get no "not found".
  const std::string missing = (tree_.Dev() / "ttyUSB7").string();
  map.devices = {"sim", "tcp:127.0.0.1:3333", "rfc2217:host:2217", missing};
  EXPECT_EQ(
      DescribeComPorts(map, survey_),
      (std::vector<std::string>{"COM1 (sim)", "COM2 (tcp:127.0.0.1:3333)",
                                "COM3 (rfc2217:host:2217)", "COM4 (" + missing + ") - not found"}));
}

TEST_F(FakeSystem, AStableNameGivenAsTheDeviceFindsItsAdapter) {
  tree_.AddTty("ttyUSB0", "pci0/usb1/1-1/1-1:1.0/ttyUSB0");
  tree_.AddUsbDevice("pci0/usb1/1-1", "067b", "2303", "Prolific", "USB-Serial", "");
  // The stable name points into the fake /dev, where the tty is a file.
  Node("ttyUSB0");
  tree_.AddById("usb-Prolific-if00-port0", "ttyUSB0");
  const std::string stable = (tree_.Dev() / "serial/by-id/usb-Prolific-if00-port0").string();
  SerialDeviceInfo info = DescribeSerialDevice(stable, tree_.Roots());
  EXPECT_EQ(info.vendorId, "067b");
  EXPECT_EQ(info.product, "USB-Serial");
  EXPECT_EQ(info.serial, "");
  EXPECT_EQ(info.byId, std::vector<std::string>{stable});
}

// The adapter is tied to the device number of a real pseudo-terminal, so the lookup must match by
// number and not by the name of the node.
TEST_F(FakeSystem, AnAdapterOnARealDeviceIsFoundByItsNumber) {
  int master = -1, slave = -1;
  char name[256];
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  tree_.PlugAdapter("ttyUSB3", name, "FT99");
  SerialDeviceInfo info = DescribeSerialDevice((tree_.Dev() / "ttyUSB3").string(), tree_.Roots());
  EXPECT_EQ(info.vendorId, "0403");
  EXPECT_EQ(info.serial, "FT99");
  // Closed only after the lookup: a pseudo-terminal's node goes away with its master end, and its
  // number with it.
  close(slave);
  close(master);
}

// The states of real devices: a pseudo-terminal, alone or held by another
// process (directly or through a lock file).
class PortStates : public FakeSystem {
 protected:
  void SetUp() override {
    // The base set-up comes first, since it makes the lock folder and the survey that these tests
    // use.
    FakeSystem::SetUp();
    char name[256];
    ASSERT_EQ(openpty(&master_, &slave_, name, nullptr, nullptr), 0);
    pty_ = name;
  }
  void TearDown() override {
    close(slave_);
    close(master_);
  }
  void WriteLock(pid_t pid) {
    // Dropping the nine characters of "/dev/pts/" turns /dev/pts/5 into LCK..pts_5. Opening the
    // file anew truncates it, so a later call replaces the earlier process id.
    std::ofstream(Locks() + "/LCK..pts_" + pty_.substr(9)) << pid << '\n';
  }

  int master_ = -1, slave_ = -1;
  std::string pty_;
};

// The steps build on one another: the stale lock is still there when the holder starts, and the
// holder lives to the end of the test.
TEST_F(PortStates, EachStateIsNamed) {
  // The fixture itself has the slave end open, so the program's own handles must not count as use
  // by someone else.
  EXPECT_EQ(DevicePortState(pty_, survey_), "") << "a free device";
  EXPECT_EQ(DevicePortState(tree_.Dev().string() + "/ttyUSB9", survey_), "not found");

  // A copy, so that the steps below keep the survey that permits opening.
  PortSurvey forbidden = survey_;
  forbidden.mayOpen = [](const std::string&) { return false; };
  EXPECT_EQ(DevicePortState(pty_, forbidden), "no permission (add yourself to the dialout group)");

  WriteLock(EndedPid());
  EXPECT_EQ(DevicePortState(pty_, survey_), "") << "a stale lock holds nothing";

  DeviceHolder holder(pty_);
  const std::string inUse = "in use by sleep (pid " + std::to_string(holder.Pid()) + ")";
  // The lock still names an ended process at this point, so the holder is found by its open
  // device.
  EXPECT_EQ(DevicePortState(pty_, survey_), inUse) << "a process with the device open";
  WriteLock(holder.Pid());
  EXPECT_EQ(DevicePortState(pty_, survey_), inUse) << "the lock's live holder";

  ComPortMap map;
  map.devices = {"", pty_, "", ""};
  EXPECT_EQ(DescribeComPorts(map, survey_)[1], "COM2 (" + pty_ + ") - " + inUse);

  // Not a regular file: read by no one, waited for by no one.
  const std::string lock = Locks() + "/LCK..pts_" + pty_.substr(9);
  // mkfifo fails on an existing path, so the regular lock file has to go first.
  fs::remove(lock);
  ASSERT_EQ(mkfifo(lock.c_str(), 0666), 0);
  // Opening a FIFO for reading blocks until a writer comes, so the file type has to be checked
  // before the lock is read. The lock also decides the text here, although sleep still has the
  // device open.
  EXPECT_EQ(DevicePortState(pty_, survey_),
            "held by an unknown program (" + lock + " is not a regular file)");
}

TEST_F(PortStates, ADeviceTheUserMayNotOpenIsNoPermission) {
  // Root passes the permission check whatever the mode, so the expected state could not arise.
  if (geteuid() == 0) GTEST_SKIP() << "root may open a device of mode 000";
  ASSERT_EQ(chmod(pty_.c_str(), 0), 0);
  PortSurvey system = survey_;
  // With no function set, the survey falls back on the system's own answer, which is what this
  // test is about.
  system.mayOpen = nullptr;
  EXPECT_EQ(DevicePortState(pty_, system), "no permission (add yourself to the dialout group)");
}

}  // namespace
}  // namespace klvd
