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

std::vector<std::string> DescribeComPorts(const ComPortMap& map) {
  std::vector<std::string> lines;
  for (int i = 0; i < 4; ++i) {
    const std::string& device = map.devices[i];
    lines.push_back("COM" + std::to_string(i + 1) + " " +
                    (device.empty() ? std::string("(not available)") : "(" + device + ")"));
  }
  return lines;
}

}  // namespace klvd
