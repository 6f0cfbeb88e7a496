#include "drivelink/port_map.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace klvd {

namespace fs = std::filesystem;

namespace {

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
    if (type >> value && value != 0) return 1;
    return -1;
  }
  return 1;
}

// ttyUSB2 before ttyUSB10.
bool NaturalLess(const std::string& a, const std::string& b) {
  auto split = [](const std::string& s) {
    std::size_t digits = s.find_last_not_of("0123456789") + 1;
    std::string tail = s.substr(digits);
    return std::make_pair(s.substr(0, digits), tail.empty() ? -1L : std::stol(tail));
  };
  return split(a) < split(b);
}

}  // namespace

std::vector<std::string> ListSerialDevices(const std::string& sysClassTty) {
  std::vector<std::pair<int, std::string>> found;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(sysClassTty, error)) {
    int rank = DeviceRank(entry.path());
    if (rank >= 0) found.push_back({rank, entry.path().filename().string()});
  }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    return NaturalLess(a.second, b.second);
  });
  std::vector<std::string> devices;
  for (const auto& [rank, name] : found) devices.push_back("/dev/" + name);
  return devices;
}

ComPortMap BuildComPortMap(bool simulateAll, const SettingLookup& setting,
                           const std::vector<std::string>& machineDevices) {
  ComPortMap map;
  std::size_t nextMachine = 0;
  for (int i = 0; i < 4; ++i) {
    if (simulateAll) {
      map.devices[i] = "sim";
      continue;
    }
    std::string name = "KLVD_COM" + std::to_string(i + 1);
    const char* value = setting ? setting(name.c_str()) : nullptr;
    if (value != nullptr) {
      map.devices[i] = value;
      continue;
    }
    // Devices already given to a port by a setting are not numbered again.
    while (nextMachine < machineDevices.size()) {
      const std::string& candidate = machineDevices[nextMachine++];
      bool taken = false;
      for (int k = 0; k < 4 && !taken; ++k) {
        std::string other = "KLVD_COM" + std::to_string(k + 1);
        const char* v = setting ? setting(other.c_str()) : nullptr;
        taken = v != nullptr && candidate == v;
      }
      if (!taken) {
        map.devices[i] = candidate;
        break;
      }
    }
  }
  return map;
}

SerialDeviceInfo DescribeSerialDevice(const std::string& device, const std::string& sysRoot,
                                      const std::string& devRoot) {
  SerialDeviceInfo info;
  std::error_code error;
  fs::path path(device);
  // A stable name or other link stands for the device it points at.
  fs::path resolved = fs::canonical(path, error);
  const std::string name = (error ? path : resolved).filename().string();
  if (name.empty()) return info;

  // The tty's device is an interface of the USB device that has the ids.
  fs::path at = fs::canonical(fs::path(sysRoot) / "class" / "tty" / name / "device", error);
  const fs::path top = fs::canonical(sysRoot, error);
  for (int depth = 0; !error && depth < 8 && !at.empty() && at != top && at != at.root_path();
       ++depth, at = at.parent_path()) {
    if (!fs::exists(at / "idVendor")) continue;
    auto field = [&](const char* file) {
      std::ifstream in(at / file);
      std::string value;
      std::getline(in, value);
      while (!value.empty() && (value.back() == ' ' || value.back() == '\r')) value.pop_back();
      return value;
    };
    info.vendorId = field("idVendor");
    info.productId = field("idProduct");
    info.manufacturer = field("manufacturer");
    info.product = field("product");
    info.serial = field("serial");
    break;
  }

  const fs::path byId = fs::path(devRoot) / "serial" / "by-id";
  for (const auto& entry : fs::directory_iterator(byId, error)) {
    std::error_code linkError;
    fs::path target = fs::read_symlink(entry.path(), linkError);
    if (!linkError && target.filename() == name) info.byId.push_back(entry.path().string());
  }
  std::sort(info.byId.begin(), info.byId.end());
  return info;
}

std::vector<std::string> DescribeComPorts(const ComPortMap& map, const std::string& sysRoot,
                                          const std::string& devRoot) {
  std::vector<std::string> lines;
  for (int i = 0; i < 4; ++i) {
    const std::string& device = map.devices[i];
    std::string line = "COM" + std::to_string(i + 1) + " ";
    if (device.empty()) {
      lines.push_back(line + "(not available)");
      continue;
    }
    line += "(" + device + ")";
    // Only device paths have anything more to tell.
    if (device.front() != '/') {
      lines.push_back(line);
      continue;
    }
    SerialDeviceInfo info = DescribeSerialDevice(device, sysRoot, devRoot);
    if (!info.vendorId.empty()) {
      line += " USB " + info.vendorId + ":" + info.productId;
      for (const std::string* text : {&info.manufacturer, &info.product}) {
        if (!text->empty()) line += " " + *text;
      }
      if (!info.serial.empty()) line += " serial " + info.serial;
    }
    lines.push_back(line);
    for (const std::string& name : info.byId) lines.push_back("     by-id " + name);
  }
  return lines;
}

}  // namespace klvd
