#include "platform/device_tree.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <tuple>
#include <utility>

#include "platform/settings.h"

namespace klvd {

namespace fs = std::filesystem;

namespace {

// Unix 98 pseudo-terminal slaves have majors 136 to 143.
bool IsPtyNumber(dev_t number) { return major(number) >= 136 && major(number) <= 143; }

// The first line of a small attribute file, without trailing blanks.
std::string FirstLine(const fs::path& file) {
  // A file that cannot be opened leaves `value` empty, so callers see a missing attribute and an
  // empty one alike.
  std::ifstream in(file);
  std::string value;
  std::getline(in, value);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\r' || value.back() == '\n'))
    value.pop_back();
  return value;
}

// Decimal MAJOR:MINOR, the way sysfs names its dev/char entries: major 188, minor 0 gives "188:0".
std::string NumberText(dev_t number) {
  return std::to_string(major(number)) + ":" + std::to_string(minor(number));
}

// 0 USB/ACM adapters, 1 on-board UARTs, -1 not a serial device worth listing.
int DeviceRank(const fs::path& entry) {
  std::string name = entry.filename().string();
  std::error_code error;
  if (!fs::exists(entry / "device", error)) return -1;
  if (name.rfind("ttyUSB", 0) == 0 || name.rfind("ttyACM", 0) == 0) return 0;
  if (name.rfind("ttyS", 0) == 0) {
    // Legacy ports without a chip report type 0.
    std::ifstream type(entry / "type");
    int value = 0;
    // An unreadable type fails the extraction and is treated like type 0.
    if (type >> value && value != 0) return 1;
    return -1;
  }
  return 1;
}

// ttyUSB2 before ttyUSB10: names compare by what comes before their digit
// tail, then by the tail's value. The tails are compared as digit strings
// (length after leading zeros, then text), as a driver may name a tty with
// more digits than any integer holds; a name without a tail comes first, and
// equal values fall back to the whole names so the order stays total.
bool NaturalLess(const std::string& a, const std::string& b) {
  auto split = [](const std::string& s) {
    const std::size_t digits = s.find_last_not_of("0123456789") + 1;
    std::string_view tail = std::string_view(s).substr(digits);
    const bool hasTail = !tail.empty();
    tail.remove_prefix(std::min(tail.find_first_not_of('0'), tail.size()));
    return std::make_tuple(std::string_view(s).substr(0, digits), hasTail, tail.size(), tail);
  };
  const auto left = split(a), right = split(b);
  if (left != right) return left < right;
  return a < b;
}

std::optional<dev_t> CharDeviceNumber(const std::string& path) {
  struct stat status {};
  // stat follows links, so a by-id link yields the number of the node it leads to. st_rdev is the
  // device the node stands for; st_dev would be the file system holding it.
  if (stat(path.c_str(), &status) != 0 || !S_ISCHR(status.st_mode)) return std::nullopt;
  return status.st_rdev;
}

bool AllDigits(const char* text) {
  if (*text == '\0') return false;
  for (; *text != '\0'; ++text) {
    if (*text < '0' || *text > '9') return false;
  }
  return true;
}

}  // namespace

DeviceRoots SystemDeviceRoots(const std::optional<std::string>& sysfs) {
  DeviceRoots roots;
  roots.sys = ValueOr(sysfs, roots.sys);
  return roots;
}

bool SameDevice(const DeviceIdentity& recorded, const DeviceIdentity& now) {
  // `recorded` alone decides which rule applies. For USB the number is ignored, so an adapter that
  // was 188:0 and returns as 188:1 still matches.
  if (recorded.Usb()) {
    return now.vendorId == recorded.vendorId && now.productId == recorded.productId &&
           now.serial == recorded.serial;
  }
  // Tested before the numbers are compared, so a reused pty number cannot match.
  if (recorded.pty) return false;
  return now.number == recorded.number;
}

DeviceTree::DeviceTree(DeviceRoots roots) : roots_(std::move(roots)) {}

std::vector<std::string> DeviceTree::SerialDevices() const {
  std::vector<std::pair<int, std::string>> found;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(fs::path(roots_.sys) / "class" / "tty", error)) {
    int rank = DeviceRank(entry.path());
    if (rank >= 0) found.push_back({rank, entry.path().filename().string()});
  }
  // ttyACM and ttyUSB share rank 0 and are ordered by name between themselves: ttyACM0, ttyUSB2,
  // ttyUSB10, then ttyS0.
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    return NaturalLess(a.second, b.second);
  });
  std::vector<std::string> devices;
  for (const auto& [rank, name] : found) devices.push_back(roots_.dev + "/" + name);
  return devices;
}

// The folder of the USB device that `start` (a sysfs folder of a tty or of
// its interface) belongs to, "" when it is not below one: the ids sit a few
// levels up, on the device whose interface the tty is.
std::string DeviceTree::UsbFolderOf(const std::string& start) const {
  std::error_code error;
  // Resolving the links first makes parent_path climb the physical device hierarchy instead of the
  // class folder.
  fs::path at = fs::canonical(start, error);
  if (error) return "";
  const fs::path top = fs::canonical(roots_.sys, error);
  // From .../1-2/1-2:1.0/ttyUSB0/tty/ttyUSB0 the walk reaches 1-2, which holds idVendor, at depth
  // 4. It gives up after eight levels or at either root.
  for (int depth = 0; !error && depth < 8 && !at.empty() && at != top && at != at.root_path();
       ++depth, at = at.parent_path()) {
    // Kept apart from `error`, which the loop condition tests, so a failed look at one level does
    // not end the walk.
    std::error_code missing;
    if (fs::exists(at / "idVendor", missing)) return at.string();
  }
  return "";
}

SerialDeviceInfo DeviceTree::Describe(const std::string& device) const {
  SerialDeviceInfo info;
  std::error_code error;
  fs::path path(device);
  // A stable name or other link stands for the device it points at.
  fs::path resolved = fs::canonical(path, error);
  // A path that cannot be resolved, such as that of an unplugged device, is still looked up by its
  // own last component.
  const std::string name = (error ? path : resolved).filename().string();
  if (name.empty()) return info;

  // A device node is looked up by its number (as the kernel names it), a
  // path that is none by its tty name.
  std::string start = roots_.sys + "/class/tty/" + name + "/device";
  if (std::optional<dev_t> number = CharDeviceNumber(device)) {
    std::string byNumber = roots_.sys + "/dev/char/" + NumberText(*number);
    // Without an entry for the number, the class path set above stays as the fallback.
    if (fs::exists(byNumber, error)) start = byNumber;
  }
  if (std::string usb = UsbFolderOf(start); !usb.empty()) {
    const fs::path at(usb);
    info.vendorId = FirstLine(at / "idVendor");
    info.productId = FirstLine(at / "idProduct");
    info.manufacturer = FirstLine(at / "manufacturer");
    info.product = FirstLine(at / "product");
    info.serial = FirstLine(at / "serial");
  }

  const fs::path byId = fs::path(roots_.dev) / "serial" / "by-id";
  for (const auto& entry : fs::directory_iterator(byId, error)) {
    std::error_code linkError;
    // Only the last component is compared, because these links are usually relative, like
    // ../../ttyUSB0. An entry that is not a link sets linkError and is skipped.
    fs::path target = fs::read_symlink(entry.path(), linkError);
    if (!linkError && target.filename() == name) info.byId.push_back(entry.path().string());
  }
  std::sort(info.byId.begin(), info.byId.end());
  return info;
}

std::optional<DeviceIdentity> DeviceTree::IdentityOf(const std::string& path) const {
  std::optional<dev_t> number = CharDeviceNumber(path);
  if (!number) return std::nullopt;
  return IdentityOfNumber(*number);
}

// Needs no path, so it also works for a descriptor whose node has gone. If no USB folder is found
// the ids stay empty, and SameDevice falls back to the number.
DeviceIdentity DeviceTree::IdentityOfNumber(dev_t number) const {
  DeviceIdentity identity;
  identity.number = number;
  identity.pty = IsPtyNumber(number);
  std::string usb = UsbFolderOf(roots_.sys + "/dev/char/" + NumberText(number));
  if (!usb.empty()) {
    identity.vendorId = FirstLine(fs::path(usb) / "idVendor");
    identity.productId = FirstLine(fs::path(usb) / "idProduct");
    identity.serial = FirstLine(fs::path(usb) / "serial");
  }
  return identity;
}

std::string DeviceTree::FindSerialDevice(const DeviceIdentity& identity) const {
  for (const std::string& device : SerialDevices()) {
    // A node that vanished since the listing has no identity and is passed over; the first match
    // in list order wins.
    std::optional<DeviceIdentity> found = IdentityOf(device);
    if (found && SameDevice(identity, *found)) return device;
  }
  return "";
}

bool DeviceTree::Exists(const std::string& path) const {
  struct stat status {};
  return stat(path.c_str(), &status) == 0;
}

bool DeviceTree::MayOpen(const std::string& path) const {
  // access checks against the real user id and does not open the device, so the line's state is
  // not disturbed.
  return access(path.c_str(), R_OK | W_OK) == 0;
}

ProcessState DeviceTree::StateOf(long pid) const {
  // kill gives zero and negative pids a meaning of their own (process groups), so they must not
  // reach it.
  if (pid <= 0) return ProcessState::kGone;
  // Signal 0 only probes. A failure with EPERM means the process exists under another user, so
  // ESRCH alone counts as gone.
  if (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return ProcessState::kGone;
  // "PID (COMMAND) STATE ...": the command may itself hold ") ".
  std::ifstream in(roots_.proc + "/" + std::to_string(pid) + "/stat");
  std::string text;
  std::getline(in, text);
  // In "42 (a) b) S 1" the last ')' is at index 8, so the state is the 'S' at index 10.
  std::size_t close = text.rfind(')');
  // An unreadable or short line counts as running, since kill did not report the pid as gone.
  if (close == std::string::npos || close + 2 >= text.size()) return ProcessState::kRunning;
  char state = text[close + 2];
  return state == 'Z' || state == 'X' ? ProcessState::kZombie : ProcessState::kRunning;
}

std::optional<bool> DeviceTree::HasOpen(long pid, dev_t number) const {
  const std::string folder = roots_.proc + "/" + std::to_string(pid) + "/fd";
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) {
    // No such folder means the process is gone and holds nothing; other errors leave the answer
    // unknown.
    if (errno == ENOENT) return false;
    return std::nullopt;
  }
  bool open = false;
  while (dirent* entry = readdir(dir)) {
    if (!AllDigits(entry->d_name)) continue;
    // stat follows the descriptor's link to the open file, so the match does not depend on the
    // path it was opened by.
    std::optional<dev_t> found = CharDeviceNumber(folder + "/" + entry->d_name);
    if (found && *found == number) {
      open = true;
      break;
    }
  }
  closedir(dir);
  return open;
}

std::string DeviceTree::ProcessName(long pid) const {
  return FirstLine(roots_.proc + "/" + std::to_string(pid) + "/comm");
}

std::vector<long> DeviceTree::ProcessesWithOpen(dev_t number) const {
  std::vector<long> pids;
  DIR* dir = opendir(roots_.proc.c_str());
  if (dir == nullptr) return pids;
  const long self = static_cast<long>(getpid());
  while (dirent* entry = readdir(dir)) {
    if (!AllDigits(entry->d_name)) continue;
    long pid = std::strtol(entry->d_name, nullptr, 10);
    // Processes whose descriptors cannot be read are left out, so an empty result does not prove
    // that the device is free.
    if (pid != self && HasOpen(pid, number).value_or(false)) pids.push_back(pid);
  }
  closedir(dir);
  std::sort(pids.begin(), pids.end());
  return pids;
}

}  // namespace klvd
