// A fake sys, dev and proc tree built from the input in a scratch folder, as
// the device list, --list-ports and the lock checks read it. One entry a
// line, its kind first, its fields split by "|":
//   TNAME|TYPE|c                  a tty with a device (and a type file);
//                                 with "c" its node is a real character
//                                 device (/dev/null) that sys/dev/char maps
//   UVENDOR|PRODUCT|MAKER|NAME|SERIAL  USB ids above the last tty
//   BLINK|TTY                     a stable name under dev/serial/by-id
//   LNAME|CONTENT                 the lock file LCK..NAME
//   PPID|STAT|COMM                a process's stat and comm (and an fd to
//                                 the last tty)
// Every serial tty is listed once, in the order the ranks promise, and
// nothing the tree holds stops the survey.
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "drivelink/port_map.h"
#include "fuzz/fuzz_kit.h"
#include "platform/device_tree.h"

using klvd::fuzz::Require;

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Split(std::string_view text, char at) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(at, start);
    parts.emplace_back(text.substr(start, end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

// A name that is one entry of a folder.
bool FileName(const std::string& name) {
  return !name.empty() && name.size() < 100 && name != "." && name != ".." &&
         name.find_first_of(std::string("/\0", 2)) == std::string::npos;
}

void Write(const fs::path& file, const std::string& content) {
  std::ofstream(file, std::ios::binary) << content;
}

// The device number of /dev/null, as sys/dev/char names it.
const std::string kNullNumber = [] {
  struct stat status {};
  stat("/dev/null", &status);
  return std::to_string(major(status.st_rdev)) + ":" + std::to_string(minor(status.st_rdev));
}();

struct FakeTree {
  explicit FakeTree(const fs::path& at) : root(at) {
    std::error_code error;
    fs::remove_all(root, error);
    for (const char* folder : {"sys/class/tty", "sys/devices", "dev/serial/by-id", "proc", "lock"})
      fs::create_directories(root / folder);
  }

  void Tty(const std::vector<std::string>& fields) {
    const std::string& name = fields[0];
    if (!FileName(name) || fs::exists(root / "sys/class/tty" / name)) return;
    usb = root / "sys/devices" / ("usb" + std::to_string(ttys.size()));
    const fs::path interface = usb / "1-1:1.0";
    fs::create_directories(interface);
    fs::create_directories(root / "sys/class/tty" / name);
    fs::create_directory_symlink(interface, root / "sys/class/tty" / name / "device");
    if (fields.size() > 1) Write(root / "sys/class/tty" / name / "type", fields[1]);
    if (fields.size() > 2 && fields[2] == "c") {
      std::error_code error;
      fs::create_symlink("/dev/null", root / "dev" / name, error);
      fs::create_directories(root / "sys/dev/char");
      fs::create_directory_symlink(interface, root / "sys/dev/char" / kNullNumber, error);
    } else {
      Write(root / "dev" / name, "");
    }
    ttys.push_back(name);
  }

  void Usb(const std::vector<std::string>& fields) {
    if (usb.empty()) return;
    const char* files[] = {"idVendor", "idProduct", "manufacturer", "product", "serial"};
    for (std::size_t i = 0; i < fields.size() && i < 5; ++i) Write(usb / files[i], fields[i]);
  }

  void ById(const std::vector<std::string>& fields) {
    if (fields.size() < 2 || !FileName(fields[0])) return;
    std::error_code error;
    fs::create_symlink("../../" + fields[1], root / "dev/serial/by-id" / fields[0], error);
  }

  void Lock(const std::vector<std::string>& fields) {
    if (fields.size() < 2 || !FileName("LCK.." + fields[0])) return;
    Write(root / "lock" / ("LCK.." + fields[0]), fields[1]);
  }

  void Process(const std::vector<std::string>& fields) {
    const std::string& pid = fields[0];
    if (!FileName(pid) || fs::exists(root / "proc" / pid)) return;
    fs::create_directories(root / "proc" / pid / "fd");
    if (fields.size() > 1) Write(root / "proc" / pid / "stat", fields[1]);
    if (fields.size() > 2) Write(root / "proc" / pid / "comm", fields[2]);
    std::error_code error;
    if (!ttys.empty())
      fs::create_symlink(root / "dev" / ttys.back(), root / "proc" / pid / "fd/0", error);
    pids.push_back(pid);
  }

  klvd::DeviceRoots Roots() const {
    return {(root / "sys").string(), (root / "dev").string(), (root / "proc").string()};
  }

  fs::path root;
  fs::path usb;
  std::vector<std::string> ttys;
  std::vector<std::string> pids;
};

void Build(FakeTree& tree, std::string_view input) {
  for (const std::string& line : Split(input, '\n')) {
    if (line.empty()) continue;
    const std::vector<std::string> fields = Split(std::string_view(line).substr(1), '|');
    switch (line[0]) {
      case 'T':
        tree.Tty(fields);
        break;
      case 'U':
        tree.Usb(fields);
        break;
      case 'B':
        tree.ById(fields);
        break;
      case 'L':
        tree.Lock(fields);
        break;
      case 'P':
        tree.Process(fields);
        break;
      default:
        break;
    }
  }
}

bool Adapter(const std::string& name) {
  return name.rfind("ttyUSB", 0) == 0 || name.rfind("ttyACM", 0) == 0;
}

// Each adapter once, the adapters first, nothing that is not a tty of the tree.
void CheckList(const FakeTree& tree, const std::vector<std::string>& devices) {
  const std::string dev = (tree.root / "dev").string() + "/";
  std::set<std::string> listed;
  bool pastAdapters = false;
  for (const std::string& device : devices) {
    Require(device.rfind(dev, 0) == 0);
    const std::string name = device.substr(dev.size());
    Require(std::find(tree.ttys.begin(), tree.ttys.end(), name) != tree.ttys.end());
    Require(listed.insert(name).second);
    if (!Adapter(name)) pastAdapters = true;
    Require(!(pastAdapters && Adapter(name)));
  }
  for (const std::string& name : tree.ttys)
    if (Adapter(name)) Require(listed.count(name) == 1);
}

void Survey(const FakeTree& tree, const std::vector<std::string>& devices) {
  klvd::ComPortMap map;
  for (std::size_t i = 0; i < devices.size() && i < map.devices.size(); ++i)
    map.devices[i] = devices[i];
  klvd::PortSurvey survey;
  survey.roots = tree.Roots();
  survey.lockDirectory = (tree.root / "lock").string();
  survey.mayOpen = [](const std::string&) { return true; };
  Require(klvd::DescribeComPorts(map, survey).size() >= map.devices.size());
  const klvd::DeviceTree fake(tree.Roots());
  for (const std::string& device : devices) {
    if (std::optional<klvd::DeviceIdentity> identity = fake.IdentityOf(device))
      fake.FindSerialDevice(*identity);
  }
  for (const std::string& pid : tree.pids) {
    char* end = nullptr;
    const long number = std::strtol(pid.c_str(), &end, 10);
    if (*end != '\0') continue;
    fake.StateOf(number);
    Require(fake.ProcessName(number).find('\n') == std::string::npos);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  FakeTree tree(klvd::fuzz::ScratchDir() + "tree");
  Build(tree, std::string_view(reinterpret_cast<const char*>(data), size));
  const std::vector<std::string> devices = klvd::DeviceTree(tree.Roots()).SerialDevices();
  CheckList(tree, devices);
  Survey(tree, devices);
  return 0;
}
