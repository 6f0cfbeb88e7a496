// The tty serial link on pseudo-terminals: the test holds the master side,
// as the drive at the far end of the cable would. Paths go through a
// symbolic link the test can re-point, as udev re-points a stable name. A
// USB adapter is a pty whose device number a fake sysfs tree gives the
// adapter's ids, so it can be unplugged and plugged in again.
#include "platform/serial_tty.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kit/clock_wait.h"
#include "kit/device_holder.h"
#include "kit/fake_device_tree.h"
#include "kit/file_bytes.h"
#include "kit/pty_pair.h"
#include "platform/real_clock.h"

namespace klvd {
namespace {

namespace fs = std::filesystem;

using test::ReadBytes;

// The pid is right-aligned in ten columns and ends with a newline: 1234 becomes six spaces, "1234"
// and "\n", 11 characters in all. The comparisons are exact, so the padding is part of what is
// tested.
std::string LockText(long pid) {
  char text[16];
  std::snprintf(text, sizeof text, "%10ld\n", pid);
  return text;
}

// This process's command name, as /proc gives it.
std::string OwnName() {
  std::string name = ReadBytes("/proc/self/comm");
  if (!name.empty() && name.back() == '\n') name.pop_back();
  return name;
}

// The pid as the old binary lock files hold it: a 4-byte integer.
std::string BinaryLock(pid_t pid) {
  const std::int32_t value = pid;
  return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

// Each test gets its own folder with its own lock directory, so parallel runs and the machine's
// real locks do not meet. The tests reach the pty through port_, and the fixture owns the open
// link, so that a test can close it at a chosen moment with link_.reset().
class TtyLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/klvd-tty-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    locks_ = dir_ + "/lock";
    fs::create_directory(locks_);
    port_ = dir_ + "/port";
    ASSERT_FALSE(pty_.slavePath.empty());
    PointAt(pty_.slavePath);
  }
  void TearDown() override {
    // Closing the link removes its lock file and ends its use of the port's path, so it comes
    // before the folder that holds both is deleted.
    link_.reset();
    fs::remove_all(dir_);
  }

  // Re-points the port's path, in one step as udev would.
  void PointAt(const std::string& target) {
    std::string fresh = port_ + ".new";
    // create_symlink fails on a name that exists, so a leftover has to go first; removing a
    // missing file is no error.
    fs::remove(fresh);
    fs::create_symlink(target, fresh);
    // The rename replaces the old link atomically. A link that is looking for its device at this
    // moment sees the old target or the new one, but not a missing path.
    fs::rename(fresh, port_);
  }

  SerialOpenResult OpenPort(int baud = 19200) { return TtySerialLink::Open(port_, baud, locks_); }

  // Opens through port_ and hands ownership to link_; the reference is good until link_ is reset
  // or replaced.
  TtySerialLink& Opened(int baud = 19200) {
    SerialOpenResult opened = OpenPort(baud);
    EXPECT_EQ(opened.error, 0) << opened.detail;
    // Open returns the general link type. The cast gives the tests the tty's own calls, such as
    // Identity and ReopenAttempts, and holds because TtySerialLink::Open made the object.
    link_.reset(static_cast<TtySerialLink*>(opened.link.release()));
    return *link_;
  }

  // Works for paths of the form /dev/pts/N only: from "/dev/pts/7", substr(5, 3) is "pts" and
  // substr(9) is "7", which gives "LCK..pts_7" in the lock directory.
  std::string LockFileOf(const std::string& slavePath) {
    return locks_ + "/LCK.." + slavePath.substr(5, 3) + "_" + slavePath.substr(9);
  }

  std::string dir_, locks_, port_;
  Pty pty_;
  // Declared after pty_, so it is also destroyed before it.
  std::unique_ptr<TtySerialLink> link_;
};

TEST_F(TtyLinkTest, CarriesEveryByteUnchangedBothWays) {
  TtySerialLink& link = Opened();
  std::string all;
  // All 256 values include those a terminal in its usual mode would change or swallow: carriage
  // return, the interrupt character 3, and XON and XOFF at 17 and 19.
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);

  pty_.Send(all);
  // Bytes reach the link's buffer through its reader thread, while Read returns just what is there
  // already. Without this wait the reads below could come up short.
  ASSERT_TRUE(Eventually([&] { return link.Waiting() == all.size(); }));
  EXPECT_EQ(link.Read(10), all.substr(0, 10));
  // Asking for more than is waiting returns the rest, here 246 bytes, and does not wait for 1000.
  EXPECT_EQ(link.Read(1000), all.substr(10));
  EXPECT_EQ(link.Waiting(), 0u);
  EXPECT_EQ(link.Read(5), "");

  link.Write(all);
  EXPECT_EQ(pty_.Receive(all.size()), all);
  EXPECT_FALSE(link.Overrun());
  EXPECT_TRUE(link.TakeNotices().empty());
}

// The far side of a pseudo-terminal may read later than the link closes (the
// last Esc of a program ended by a signal): closing must not throw away what
// it has not read yet. More than the far side's line buffer holds is written,
// so that some of it still waits in the pty's own buffers at the close.
TEST_F(TtyLinkTest, ClosingKeepsWhatTheFarSideHasNotReadYet) {
  std::string bytes;
  for (int i = 0; i < 6000; ++i) bytes += static_cast<char>('A' + i % 26);
  bytes += "\r\x1b";
  Opened().Write(bytes);
  // Nothing has been received on the master side yet, so the 6002 bytes have to survive this
  // close.
  link_.reset();
  const std::string got = pty_.Receive(bytes.size());
  EXPECT_EQ(got.size(), bytes.size());
  // Compared as a truth value, so a failure does not print thousands of characters; the size check
  // above shows how many bytes were lost.
  EXPECT_TRUE(got == bytes);
}

TEST_F(TtyLinkTest, LongWriteWaitsForRoomAndKeepsOrder) {
  TtySerialLink& link = Opened();
  std::string bytes;
  for (int i = 0; i < 100000; ++i) bytes += static_cast<char>('A' + i % 26);
  std::string got;
  // The far side must be reading while Write runs: 100000 bytes do not fit in the pty's buffers,
  // and Write waits for room. The string got belongs to this thread until the join.
  std::thread far([&] { got = pty_.Receive(bytes.size()); });
  link.Write(bytes);
  far.join();
  EXPECT_EQ(got.size(), bytes.size());
  EXPECT_TRUE(got == bytes);
}

TEST_F(TtyLinkTest, SetsRawEightBitsNoFlowControlAtTheRate) {
  Opened(9600);
  termios line{};
  // The settings belong to the device and not to a descriptor, so what the link set through its
  // own descriptor is visible through the test's slave side.
  ASSERT_EQ(tcgetattr(pty_.slave, &line), 0);
  EXPECT_EQ(cfgetospeed(&line), B9600);
  EXPECT_EQ(cfgetispeed(&line), B9600);
  EXPECT_EQ(line.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(line.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
  // With CLOCAL the line ignores the modem control signals, so a cable without carrier detect does
  // not block or hang up the port.
  EXPECT_NE(line.c_cflag & CLOCAL, 0u);
  // Each of these would damage binary data: IXON takes bytes 17 and 19 out of the stream, ICRNL
  // turns carriage return into newline, and ISTRIP clears the eighth bit.
  EXPECT_EQ(line.c_iflag & (IXON | IXOFF | ICRNL | ISTRIP), 0u);
  EXPECT_EQ(line.c_oflag & OPOST, 0u);
  // ICANON would hold input back until a line ends, ECHO would send received bytes back to the
  // drive, and ISIG would turn byte 3 into a signal.
  EXPECT_EQ(line.c_lflag & (ICANON | ECHO | ISIG), 0u);
}

TEST_F(TtyLinkTest, SetBaudChangesTheOpenLineAndRefusesOddRates) {
  TtySerialLink& link = Opened(9600);
  struct Case {
    int baud;
    bool accepted;
    speed_t speed;  // the line's rate afterwards
  } cases[] = {{300, true, B300},       {19200, true, B19200}, {115200, true, B115200},
               {12345, false, B115200}, {0, false, B115200},   {-9600, false, B115200},
               {2400, true, B2400},     {600, true, B600},     {1200, true, B1200},
               {4800, true, B4800},     {9600, true, B9600},   {38400, true, B38400},
               {57600, true, B57600}};
  for (const Case& c : cases) {
    EXPECT_EQ(link.SetBaud(c.baud), c.accepted) << c.baud;
    EXPECT_EQ(pty_.Speed(), c.speed) << c.baud;
  }
}

TEST_F(TtyLinkTest, OddRateOnOpenIsError5) {
  // 110 is a rate termios knows (B110), so being a standard speed is not enough to be accepted.
  for (int baud : {0, 110, 12345, 250000}) {
    SerialOpenResult opened = OpenPort(baud);
    EXPECT_EQ(opened.error, 5) << baud;
    EXPECT_EQ(opened.link, nullptr);
  }
}

TEST_F(TtyLinkTest, MissingOrNonSerialDeviceIsError54) {
  std::string plain = dir_ + "/plain";
  // The temporary stream is closed at the end of this statement, so the file exists before the
  // opens. It can be opened like a device, but it is no terminal.
  std::ofstream(plain) << "x";
  struct Case {
    std::string path;
    std::string detail;
  } cases[] = {{dir_ + "/absent", dir_ + "/absent NOT FOUND"},
               {dir_ + "/absent/ttyUSB0", dir_ + "/absent/ttyUSB0 NOT FOUND"},
               {plain, plain + " IS NOT A SERIAL DEVICE"}};
  for (const Case& c : cases) {
    SerialOpenResult opened = TtySerialLink::Open(c.path, 9600, locks_);
    EXPECT_EQ(opened.error, 54) << c.path;
    EXPECT_EQ(opened.detail, c.detail);
    EXPECT_EQ(opened.link, nullptr);
  }
}

// Which device at the path is the one a link had: a USB adapter by its ids
// (its number changes with the port it is plugged into), a pseudo-terminal
// never (its number is the next program's), any other by its number.
TEST(SameDevice, TellsTheDeviceALinkHadFromAnother) {
  DeviceIdentity usb{makedev(188, 0), false, "0403", "6001", "A1"};
  DeviceIdentity usbElsewhere = usb;
  usbElsewhere.number = makedev(188, 1);
  DeviceIdentity otherUsb = usb;
  otherUsb.serial = "B2";
  DeviceIdentity pty{makedev(136, 3), true, "", "", ""};
  DeviceIdentity ttyS0{makedev(4, 64), false, "", "", ""};
  DeviceIdentity ttyS1{makedev(4, 65), false, "", "", ""};
  struct Case {
    const char* what;
    DeviceIdentity recorded, now;
    bool same;
  } cases[] = {
      {"the adapter on another port", usb, usbElsewhere, true},
      {"another adapter of the kind", usb, otherUsb, false},
      {"a pseudo-terminal of the number", pty, pty, false},
      {"the serial port", ttyS0, ttyS0, true},
      {"another serial port", ttyS0, ttyS1, false},
      {"an adapter where the serial port was", ttyS0, usb, false},
  };
  for (const Case& c : cases) EXPECT_EQ(SameDevice(c.recorded, c.now), c.same) << c.what;
}

TEST(TtyOpenFailure, MapsTheSystemsReasons) {
  struct Case {
    int errnum;
    int error;
    std::string detail;
  } cases[] = {
      {EACCES, 52, "PERMISSION DENIED ON /dev/ttyS0 - ADD YOUR USER TO THE dialout GROUP"},
      {EPERM, 52, "PERMISSION DENIED ON /dev/ttyS0 - ADD YOUR USER TO THE dialout GROUP"},
      {EBUSY, 52, "/dev/ttyS0 IS IN USE BY ANOTHER PROGRAM"},
      {ENOENT, 54, "/dev/ttyS0 NOT FOUND"},
      {ENXIO, 54, "/dev/ttyS0 NOT FOUND"},
      {ENODEV, 54, "/dev/ttyS0 NOT FOUND"},
      {EIO, 54, "CANNOT OPEN /dev/ttyS0: INPUT/OUTPUT ERROR"},
  };
  // The function is given the error number directly, so reasons that are hard to provoke with a
  // real device can be checked too. EIO stands for the reasons without a text of their own: they
  // carry the system's message in capitals.
  for (const Case& c : cases) {
    SerialOpenResult result = TtyOpenFailure(c.errnum, "/dev/ttyS0");
    EXPECT_EQ(result.error, c.error) << c.errnum;
    EXPECT_EQ(result.detail, c.detail);
  }
}

TEST_F(TtyLinkTest, SecondOpenOfAnOpenPortIsError52UntilItIsClosed) {
  Opened();
  std::string lockFile = LockFileOf(pty_.slavePath);
  EXPECT_EQ(ReadBytes(lockFile), LockText(getpid()));

  // Another path to the same device is the same port; the refusal names
  // the holder its lock file gives.
  const std::string self = std::to_string(getpid()) + " (" + OwnName() + ")";
  for (const std::string& path : {port_, pty_.slavePath}) {
    SerialOpenResult second = TtySerialLink::Open(path, 19200, locks_);
    EXPECT_EQ(second.error, 52) << path;
    EXPECT_EQ(second.detail, path + " IS IN USE BY PROCESS " + self);
  }
  EXPECT_EQ(ReadBytes(lockFile), LockText(getpid()));

  link_.reset();
  EXPECT_FALSE(fs::exists(lockFile));
  EXPECT_EQ(OpenPort().error, 0);
}

TEST_F(TtyLinkTest, AStaleLockIsTakenOverWithANotice) {
  std::string lockFile = LockFileOf(pty_.slavePath);
  DeviceHolder elsewhere("");  // a live process that has not got the device
  pid_t zombie = MakeZombie();
  auto notice = [](pid_t pid) {
    return "STALE LOCK OF PROCESS " + std::to_string(pid) + " REMOVED";
  };
  pid_t ended = EndedPid();
  struct Case {
    const char* holder;
    std::string content;
    std::string notice;
  } cases[] = {{"ended", LockText(ended), notice(ended)},
               {"zombie", LockText(zombie), notice(zombie)},
               {"without the device", LockText(elsewhere.Pid()), notice(elsewhere.Pid())},
               {"no process", "", "STALE LOCK " + lockFile + " REMOVED"}};
  for (const Case& c : cases) {
    std::ofstream(lockFile) << c.content;
    SerialOpenResult opened = OpenPort();
    ASSERT_EQ(opened.error, 0) << c.holder << ": " << opened.detail;
    link_.reset(static_cast<TtySerialLink*>(opened.link.release()));
    EXPECT_EQ(ReadBytes(lockFile), LockText(getpid())) << c.holder;
    EXPECT_EQ(link_->TakeNotices(), std::vector<std::string>{c.notice}) << c.holder;
    link_.reset();
    EXPECT_FALSE(fs::exists(lockFile)) << c.holder;
  }
  waitpid(zombie, nullptr, 0);
}

// Another user's process, as a normal user sees it: its descriptors cannot
// be read (a fake /proc whose fd entry is no folder stands in for it), so
// only its state tells. A zombie's lock is stale and taken over; a running
// process's lock is taken for its own.
TEST_F(TtyLinkTest, WhereTheHoldersDescriptorsCannotBeReadOnlyItsStateTells) {
  DeviceHolder other("");  // a process that exists, for the kill(pid, 0) test
  const std::string pid = std::to_string(other.Pid());
  const std::string lockFile = LockFileOf(pty_.slavePath);
  struct Case {
    const char* what;
    char state;  // the state field of /proc/PID/stat
    bool taken;
  } cases[] = {
      {"a zombie", 'Z', true}, {"a dead process", 'X', true}, {"a sleeping one", 'S', false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path process = fs::path(dir_) / "proc" / pid;
    fs::remove_all(process);
    fs::create_directories(process);
    std::ofstream(process / "stat") << pid << " (holder) " << c.state << " 1 1 1 0 -1\n";
    std::ofstream(process / "comm") << "holder\n";
    std::ofstream(process / "fd") << "";  // opendir fails with ENOTDIR
    DeviceRoots roots;
    roots.proc = (fs::path(dir_) / "proc").string();
    std::ofstream(lockFile) << LockText(other.Pid());

    SerialOpenResult opened = TtySerialLink::Open(port_, 19200, locks_, roots);
    if (c.taken) {
      ASSERT_EQ(opened.error, 0) << opened.detail;
      link_.reset(static_cast<TtySerialLink*>(opened.link.release()));
      EXPECT_EQ(ReadBytes(lockFile), LockText(getpid()));
      EXPECT_EQ(link_->TakeNotices(),
                std::vector<std::string>{"STALE LOCK OF PROCESS " + pid + " REMOVED"});
      link_.reset();
    } else {
      EXPECT_EQ(opened.error, 52);
      EXPECT_EQ(opened.detail, port_ + " IS LOCKED BY PROCESS " + pid + " (holder)");
      EXPECT_EQ(ReadBytes(lockFile), LockText(other.Pid()));
    }
    fs::remove(lockFile);
  }
}

TEST_F(TtyLinkTest, ALockOfAProcessWithTheDeviceOpenRefusesWithItsName) {
  std::string lockFile = LockFileOf(pty_.slavePath);
  DeviceHolder holder(pty_.slavePath);
  std::ofstream(lockFile) << LockText(holder.Pid());
  SerialOpenResult refused = OpenPort();
  EXPECT_EQ(refused.error, 52);
  EXPECT_EQ(refused.detail,
            port_ + " IS LOCKED BY PROCESS " + std::to_string(holder.Pid()) + " (sleep)");
  EXPECT_EQ(ReadBytes(lockFile), LockText(holder.Pid()));
  EXPECT_EQ(LockFileHolder(locks_, port_, DeviceTree()), holder.Pid());
}

// Every form a lock file can take. The text forms and the binary pid name
// their holder, who keeps the port while it has the device open and loses a
// stale lock otherwise; whatever is not a regular file is an unknown
// program's, refused at once and left as it is.
TEST_F(TtyLinkTest, EveryFormOfLockFileIsReadWithoutWaiting) {
  const std::string lockFile = LockFileOf(pty_.slavePath);
  DeviceHolder holder(pty_.slavePath);
  const pid_t ended = EndedPid();
  const std::string live = std::to_string(holder.Pid());
  const std::string held = port_ + " IS LOCKED BY PROCESS " + live + " (sleep)";
  const std::string unknown =
      port_ + " IS HELD BY AN UNKNOWN PROGRAM: " + lockFile + " IS NOT A REGULAR FILE";
  const std::string stale = "STALE LOCK OF PROCESS " + std::to_string(ended) + " REMOVED";
  const std::string fifo = dir_ + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  enum class Make { kText, kFifo, kLinkToFifo, kFolder, kLinkToDevice };
  struct Case {
    const char* form;
    Make make;
    std::string content;
    std::string refusal;  // "" when the stale lock is taken over
  } cases[] = {
      {"padded text, live holder", Make::kText, LockText(holder.Pid()), held},
      {"plain text, live holder", Make::kText, live + "\n", held},
      {"plain text without a line end", Make::kText, live, held},
      {"binary pid, live holder", Make::kText, BinaryLock(holder.Pid()), held},
      {"padded text, ended", Make::kText, LockText(ended), ""},
      {"binary pid, ended", Make::kText, BinaryLock(ended), ""},
      {"FIFO", Make::kFifo, "", unknown},
      {"link to a FIFO", Make::kLinkToFifo, "", unknown},
      {"folder", Make::kFolder, "", unknown},
      {"link to a device", Make::kLinkToDevice, "", unknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    fs::remove_all(lockFile);
    switch (c.make) {
      case Make::kText:
        std::ofstream(lockFile, std::ios::binary) << c.content;
        break;
      case Make::kFifo:
        ASSERT_EQ(mkfifo(lockFile.c_str(), 0666), 0);
        break;
      case Make::kLinkToFifo:
        fs::create_symlink(fifo, lockFile);
        break;
      case Make::kFolder:
        fs::create_directory(lockFile);
        break;
      case Make::kLinkToDevice:
        fs::create_symlink("/dev/null", lockFile);
        break;
    }
    const fs::file_status before = fs::symlink_status(lockFile);
    SerialOpenResult opened = OpenPort();
    if (!c.refusal.empty()) {
      EXPECT_EQ(opened.error, 52);
      EXPECT_EQ(opened.detail, c.refusal);
      EXPECT_EQ(fs::symlink_status(lockFile).type(), before.type()) << "the lock was replaced";
      if (c.make == Make::kText) {
        EXPECT_EQ(ReadBytes(lockFile), c.content);
      }
      EXPECT_EQ(LockFileHolder(locks_, port_, DeviceTree()),
                c.make == Make::kText ? holder.Pid() : 0);
      EXPECT_EQ(UnknownLockFile(locks_, port_), c.make == Make::kText ? "" : lockFile);
      continue;
    }
    ASSERT_EQ(opened.error, 0) << opened.detail;
    link_.reset(static_cast<TtySerialLink*>(opened.link.release()));
    EXPECT_EQ(ReadBytes(lockFile), LockText(getpid()));
    EXPECT_EQ(link_->TakeNotices(), std::vector<std::string>{stale});
    link_.reset();
  }
  fs::remove_all(lockFile);
}

// The device's own lock refuses first (flock, or TIOCEXCL for a user who is
// not root): the refusal still names the holder, from its lock file or from
// the descriptors /proc shows.
TEST_F(TtyLinkTest, ABusyDeviceNamesItsHolder) {
  DeviceHolder holder(pty_.slavePath);
  const int fd = open(pty_.slavePath.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  const std::string named = " IS IN USE BY PROCESS " + std::to_string(holder.Pid()) + " (sleep)";
  std::ofstream(LockFileOf(pty_.slavePath)) << LockText(holder.Pid());
  EXPECT_EQ(OpenPort().detail, port_ + named) << "through the lock file";
  fs::remove(LockFileOf(pty_.slavePath));
  EXPECT_EQ(OpenPort().detail, port_ + named) << "through /proc";
  flock(fd, LOCK_UN);
  // The exclusive mode stops only a user who is not root.
  ASSERT_EQ(ioctl(fd, TIOCEXCL), 0);
  if (geteuid() != 0) {
    EXPECT_EQ(OpenPort().detail, port_ + named) << "behind the exclusive mode";
  }
  ioctl(fd, TIOCNXCL);
  close(fd);
}

TEST_F(TtyLinkTest, AMissingOrUnwritableLockDirectoryIsNoObstacleAndSaysSo) {
  const std::string missing = dir_ + "/no-such-dir";
  SerialOpenResult opened = TtySerialLink::Open(port_, 9600, missing);
  ASSERT_EQ(opened.error, 0) << opened.detail;
  EXPECT_EQ(opened.link->TakeNotices(),
            std::vector<std::string>{"LOCK FOLDER " + missing + " IS MISSING - " + port_ +
                                     " IS USED WITHOUT A LOCK FILE"});
  opened.link.reset();
  if (geteuid() == 0) GTEST_SKIP() << "root writes into any folder";
  fs::permissions(locks_, fs::perms::owner_read | fs::perms::owner_exec);
  opened = OpenPort();
  fs::permissions(locks_, fs::perms::owner_all);
  ASSERT_EQ(opened.error, 0) << opened.detail;
  EXPECT_EQ(opened.link->TakeNotices(),
            std::vector<std::string>{"LOCK FOLDER " + locks_ + " IS NOT WRITABLE - " + port_ +
                                     " IS USED WITHOUT A LOCK FILE"});
}

TEST_F(TtyLinkTest, FullBufferFlagsOverrunKeepsTheOldestAndFlushClears) {
  TtySerialLink& link = Opened(115200);
  std::string bytes;
  // The loop runs to kReceiveBufferSize inclusive, which makes one byte more than fits. The
  // pattern repeats every 251 bytes, so data from a wrong place in the buffer is unlikely to
  // match.
  for (std::size_t i = 0; i <= kReceiveBufferSize; ++i) bytes += static_cast<char>(i % 251);
  pty_.Send(bytes);
  // The one byte too many is the last one sent: once it is lost nothing more is on its way.
  ASSERT_TRUE(Eventually([&] { return link.Overrun(); }));
  // The newest byte was dropped and no old one overwritten, as the read of the first 100 bytes
  // confirms.
  EXPECT_EQ(link.Waiting(), kReceiveBufferSize);
  std::string first = link.Read(100);
  EXPECT_EQ(first, bytes.substr(0, 100));
  EXPECT_TRUE(link.Overrun()) << "reading does not clear the indication";

  link.Flush();
  EXPECT_EQ(link.Waiting(), 0u);
  EXPECT_FALSE(link.Overrun());
  pty_.Send("after");
  ASSERT_TRUE(Eventually([&] { return link.Waiting() == 5; }));
  EXPECT_EQ(link.Read(5), "after");
  EXPECT_FALSE(link.Overrun());
}

TEST_F(TtyLinkTest, RingWrapsAroundWithoutLosingOrder) {
  TtySerialLink& link = Opened(115200);
  std::string sent, got;
  for (int round = 0; round < 6; ++round) {
    std::string chunk;
    // 7000 is no multiple of 253, so each round starts elsewhere in the pattern: round 0 at 0,
    // round 1 at 169. A chunk left over from an earlier round would not match.
    for (int i = 0; i < 7000; ++i) chunk += static_cast<char>((round * 7000 + i) % 253);
    sent += chunk;
    pty_.Send(chunk);
    // The whole chunk is waited for and then taken, so the buffer is empty between rounds and its
    // start moves on by 7000 each time. This needs a buffer of at least 7000 bytes.
    ASSERT_TRUE(Eventually([&] { return link.Waiting() >= chunk.size(); }));
    got += link.Read(chunk.size());
  }
  EXPECT_TRUE(got == sent);
  EXPECT_FALSE(link.Overrun());
}

TEST_F(TtyLinkTest, WakeDescriptorSignalsNewDataOnly) {
  TtySerialLink& link = Opened();
  pollfd wake{link.Fd(), POLLIN, 0};
  EXPECT_EQ(poll(&wake, 1, 0), 0);

  pty_.Send("x");
  EXPECT_EQ(poll(&wake, 1, 10000), 1);
  // Clears the wake signal but leaves the data in the buffer. A caller that skipped this would
  // find the descriptor readable on every poll.
  link.OnReadable();
  EXPECT_EQ(poll(&wake, 1, 0), 0) << "data waiting unread does not keep waking";
  EXPECT_EQ(link.Waiting(), 1u);
  EXPECT_EQ(link.NextDeadline(), kForever);
}

TEST_F(TtyLinkTest, ClockWaitEndsWhenDataArrives) {
  TtySerialLink& link = Opened();
  RealClock clock;
  clock.AddWakeSource(&link);
  std::thread far([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    pty_.Send("prompt");
  });
  const double took = WaitForData(clock, link, 30);
  far.join();
  clock.RemoveWakeSource(&link);
  EXPECT_GT(link.Waiting(), 0u);
  EXPECT_LT(took, 20) << "the wait ran to its deadline";
}

// While the program waits on the clock, the main thread reads the device
// itself; the reader thread reads again once the program is busy (no wait
// at all). The guarantees stay those of the reader thread.
class TtyLinkDirectReadTest : public TtyLinkTest {
 protected:
  void TearDown() override {
    if (link_) clock_.RemoveWakeSource(link_.get());
    TtyLinkTest::TearDown();
  }
  TtySerialLink& Waited(int baud) {
    TtySerialLink& link = Opened(baud);
    clock_.AddWakeSource(&link);
    return link;
  }
  // Waits on the clock, as the program does, until the condition holds.
  bool WaitOnClock(const std::function<bool()>& condition, double seconds = 10) {
    const double giveUp = clock_.Now() + seconds;
    while (!condition()) {
      if (clock_.Now() > giveUp) return false;
      clock_.WaitUntil(std::min(giveUp, clock_.Now() + 0.5));
    }
    return true;
  }
  RealClock clock_;
};

TEST_F(TtyLinkDirectReadTest, WhatComesWhileTheProgramIsBusyIsTakenAndAFullBufferFlagged) {
  TtySerialLink& link = Waited(115200);
  pty_.Send("first");
  ASSERT_TRUE(WaitOnClock([&] { return link.Waiting() == 5; }));
  // A buffer's worth and one byte more, while the program waits for nothing.
  std::string bytes;
  for (std::size_t i = 0; i < kReceiveBufferSize - 4; ++i) bytes += static_cast<char>(i % 251);
  std::atomic<bool> sent{false};
  std::thread far([&] {
    pty_.Send(bytes);
    sent = true;
  });
  const bool flagged = Eventually([&] { return link.Overrun(); });
  EXPECT_TRUE(flagged) << "the bytes stayed in the device while the program was busy";
  EXPECT_EQ(link.Waiting(), kReceiveBufferSize);
  EXPECT_EQ(link.Read(105), "first" + bytes.substr(0, 100));
  // Whatever happened, the far side gets to finish.
  WaitOnClock([&] {
    link.Flush();
    return sent.load();
  });
  far.join();
}

TEST_F(TtyLinkDirectReadTest, BytesKeepTheirOrderAsTheReadingChangesHands) {
  TtySerialLink& link = Waited(115200);
  std::string sent, got;
  for (int round = 0; round < 8; ++round) {
    std::string chunk;
    for (int i = 0; i < 3000; ++i) chunk += static_cast<char>((round * 3000 + i) % 253);
    sent += chunk;
    pty_.Send(chunk);
    // Every other round the program waits on the clock; else it is busy.
    auto all = [&] { return link.Waiting() >= chunk.size(); };
    ASSERT_TRUE(round % 2 == 0 ? WaitOnClock(all) : Eventually(all)) << "round " << round;
    got += link.Read(chunk.size());
  }
  EXPECT_TRUE(got == sent);
  EXPECT_FALSE(link.Overrun());
}

TEST_F(TtyLinkDirectReadTest, FlushDropsWhatTheDeviceStillHolds) {
  TtySerialLink& link = Waited(115200);
  pty_.Send("x");
  ASSERT_TRUE(WaitOnClock([&] { return link.Waiting() == 1; }));
  pty_.Send("stale");
  // Usually still in the device: nobody waits to read it.
  Eventually([&] {
    int queued = 0;
    return ioctl(pty_.slave, FIONREAD, &queued) == 0 && queued == 5;
  }, 1);
  link.Flush();
  pty_.Send("fresh");
  ASSERT_TRUE(WaitOnClock([&] { return link.Waiting() >= 5; }));
  EXPECT_EQ(link.Read(10), "fresh");
}

TEST_F(TtyLinkDirectReadTest, AHangUpWhileTheProgramWaitsIsNoticedOnce) {
  TtySerialLink& link = Waited(9600);
  pty_.Send("x");
  ASSERT_TRUE(WaitOnClock([&] { return link.Waiting() == 1; }));
  PointAt(dir_ + "/gone");
  pty_.Close();
  std::vector<std::string> notices;
  ASSERT_TRUE(WaitOnClock([&] {
    for (std::string& notice : link.TakeNotices()) notices.push_back(notice);
    return !notices.empty();
  }));
  EXPECT_EQ(notices, std::vector<std::string>{port_ + " DISCONNECTED"});
  EXPECT_FALSE(link.Connected());
  EXPECT_EQ(link.Waiting(), 0u);
}

TEST_F(TtyLinkTest, RecordsThePseudoTerminalsNumber) {
  TtySerialLink& link = Opened();
  struct stat status {};
  ASSERT_EQ(stat(pty_.slavePath.c_str(), &status), 0);
  // st_rdev is the number of the device the node stands for; st_dev would be that of the file
  // system holding the node.
  EXPECT_EQ(link.Identity().number, status.st_rdev);
  EXPECT_TRUE(link.Identity().pty);
  EXPECT_FALSE(link.Identity().Usb());
}

// Waits until the link has looked for its device `more` more times.
bool LookedAgain(TtySerialLink& link, int more) {
  // Counts attempts and not time, so a slow machine makes the test longer but does not let it pass
  // before the link has looked.
  int target = link.ReopenAttempts() + more;
  return Eventually([&] { return link.ReopenAttempts() >= target; }, 30);
}

TEST_F(TtyLinkTest, APseudoTerminalThatHungUpIsNotReopened) {
  TtySerialLink& link = Opened(9600);
  const std::string first = pty_.slavePath;
  pty_.Close();
  ASSERT_TRUE(Eventually([&] { return !link.Connected(); }));
  EXPECT_EQ(link.TakeNotices(), std::vector<std::string>{port_ + " DISCONNECTED"});

  // Another program's terminal, often under the number just freed.
  Pty other;
  ASSERT_FALSE(other.slavePath.empty());
  termios line{};
  tcgetattr(other.slave, &line);
  // A rate other than the link's 9600 serves as a marker: had the link opened this terminal and
  // set it up, the speed would no longer be 300.
  cfsetspeed(&line, B300);
  tcsetattr(other.slave, TCSANOW, &line);
  PointAt(other.slavePath);
  ASSERT_TRUE(LookedAgain(link, 3));
  EXPECT_TRUE(link.TakeNotices().empty()) << "first " << first << ", then " << other.slavePath;
  EXPECT_FALSE(link.Connected());
  EXPECT_EQ(other.Speed(), B300) << "its settings were changed";
  EXPECT_FALSE(fs::exists(LockFileOf(other.slavePath)));
}

// The link on a USB adapter (a pty in a fake device tree).
class UsbLinkTest : public TtyLinkTest {
 protected:
  void SetUp() override {
    TtyLinkTest::SetUp();
    // Needs the base class's set-up first, which checks that the pty exists. The serial number
    // given here is what the tests use to tell this adapter from another.
    tree_.PlugAdapter("ttyUSB0", pty_.slavePath, "A6008isP");
  }
  std::string Adapter(const std::string& name) const { return (tree_.Dev() / name).string(); }
  TtySerialLink& OpenedAdapter(int baud = 19200) {
    SerialOpenResult opened = TtySerialLink::Open(Adapter("ttyUSB0"), baud, locks_, tree_.Roots());
    EXPECT_EQ(opened.error, 0) << opened.detail;
    link_.reset(static_cast<TtySerialLink*>(opened.link.release()));
    return *link_;
  }
  // Pulls the adapter out: its entries go, then its device hangs up.
  void Unplug() {
    // The entries go before the hang-up, so a link that starts looking at once cannot find its old
    // adapter still listed.
    tree_.UnplugAdapter("ttyUSB0");
    pty_.Close();
    ASSERT_TRUE(Eventually([&] { return !link_->Connected(); }));
  }

  FakeDeviceTree tree_;
};

TEST_F(UsbLinkTest, RecordsTheAdaptersIds) {
  TtySerialLink& link = OpenedAdapter();
  struct stat status {};
  ASSERT_EQ(stat(pty_.slavePath.c_str(), &status), 0);
  EXPECT_EQ(link.Identity().number, status.st_rdev);
  EXPECT_EQ(link.Identity().vendorId, "0403");
  EXPECT_EQ(link.Identity().productId, "6001");
  EXPECT_EQ(link.Identity().serial, "A6008isP");
}

TEST_F(UsbLinkTest, UnpluggedAdapterGivesOneNoticeActsSilentAndComesBack) {
  TtySerialLink& link = OpenedAdapter(9600);
  const std::string path = Adapter("ttyUSB0");
  std::string firstLock = LockFileOf(pty_.slavePath);
  pty_.Send("stale");
  ASSERT_TRUE(Eventually([&] { return link.Waiting() == 5; }));

  Unplug();
  std::vector<std::string> notices;
  ASSERT_TRUE(Eventually([&] {
    for (std::string& n : link.TakeNotices()) notices.push_back(n);
    return !notices.empty();
  }));
  EXPECT_EQ(notices, std::vector<std::string>{path + " DISCONNECTED"});
  EXPECT_FALSE(link.Connected());
  EXPECT_EQ(link.Waiting(), 0u);
  EXPECT_EQ(link.Read(10), "");
  link.Write("dropped\r");
  link.Flush();
  EXPECT_FALSE(fs::exists(firstLock));
  EXPECT_TRUE(link.SetBaud(4800)) << "kept for the reopen";
  // Looking for the missing adapter stays silent.
  ASSERT_TRUE(LookedAgain(link, 2));
  EXPECT_TRUE(link.TakeNotices().empty());

  // Back under the same name, on another device number.
  Pty back;
  ASSERT_FALSE(back.slavePath.empty());
  tree_.PlugAdapter("ttyUSB0", back.slavePath, "A6008isP");
  ASSERT_TRUE(Eventually([&] {
    for (std::string& n : link.TakeNotices()) notices.push_back(n);
    return notices.size() >= 2;
  }));
  EXPECT_EQ(notices, (std::vector<std::string>{path + " DISCONNECTED", path + " RECONNECTED"}));
  EXPECT_TRUE(link.Connected());
  EXPECT_EQ(back.Speed(), B4800);
  EXPECT_EQ(ReadBytes(LockFileOf(back.slavePath)), LockText(getpid()));

  back.Send("hello");
  ASSERT_TRUE(Eventually([&] { return link.Waiting() == 5; }));
  EXPECT_EQ(link.Read(5), "hello");
  link.Write("VER\r");
  EXPECT_EQ(back.Receive(4), "VER\r");

  // Closing while connected again releases the new device's lock.
  link_.reset();
  EXPECT_FALSE(fs::exists(LockFileOf(back.slavePath)));
}

TEST_F(UsbLinkTest, AnotherAdapterUnderTheOldNameIsLeftAndTheOwnIsFoundUnderANewName) {
  TtySerialLink& link = OpenedAdapter(9600);
  Unplug();
  EXPECT_EQ(link.TakeNotices(), std::vector<std::string>{Adapter("ttyUSB0") + " DISCONNECTED"});

  Pty other;
  ASSERT_FALSE(other.slavePath.empty());
  // Same name but another serial number, so this adapter must be left alone: no notice, no lock
  // and no connection.
  tree_.PlugAdapter("ttyUSB0", other.slavePath, "FTXYZ123");
  ASSERT_TRUE(LookedAgain(link, 3));
  EXPECT_TRUE(link.TakeNotices().empty());
  EXPECT_FALSE(link.Connected());
  EXPECT_FALSE(fs::exists(LockFileOf(other.slavePath)));

  Pty back;
  ASSERT_FALSE(back.slavePath.empty());
  tree_.PlugAdapter("ttyUSB1", back.slavePath, "A6008isP");
  std::vector<std::string> notices;
  ASSERT_TRUE(Eventually([&] {
    for (std::string& n : link.TakeNotices()) notices.push_back(n);
    return !notices.empty();
  }));
  // The notice names both paths, since the port now lies under another name than the one it was
  // opened with.
  EXPECT_EQ(notices,
            std::vector<std::string>{Adapter("ttyUSB0") + " RECONNECTED AS " + Adapter("ttyUSB1")});
  EXPECT_EQ(back.Speed(), B9600);
  link.Write("VER\r");
  EXPECT_EQ(back.Receive(4), "VER\r");
  EXPECT_FALSE(fs::exists(LockFileOf(other.slavePath)));
}

TEST_F(TtyLinkTest, WakeDescriptorSignalsTheNotice) {
  TtySerialLink& link = Opened();
  PointAt(dir_ + "/gone");
  pty_.Close();
  pollfd wake{link.Fd(), POLLIN, 0};
  // A hang-up has to wake the descriptor just as data does, or a program waiting on it would show
  // the notice late.
  EXPECT_EQ(poll(&wake, 1, 10000), 1);
  ASSERT_TRUE(Eventually([&] { return !link.Connected(); }));
}

TEST_F(TtyLinkTest, ClosesCleanlyWhileGone) {
  Opened();
  PointAt(dir_ + "/gone");
  pty_.Close();
  ASSERT_TRUE(Eventually([&] { return !link_->Connected(); }));
  link_.reset();  // must not hang in the reader's reopen wait
  SUCCEED();
}

}  // namespace
}  // namespace klvd
