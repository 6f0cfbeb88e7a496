#include "drivelink/port_map.h"

#include <optional>

#include "base/text.h"

namespace klvd {

std::vector<std::string> ListSerialDevices(const DeviceRoots& roots) {
  return DeviceTree(roots).SerialDevices();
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

SerialDeviceInfo DescribeSerialDevice(const std::string& device, const DeviceRoots& roots) {
  return DeviceTree(roots).Describe(device);
}

std::string DevicePortState(const std::string& path, const PortSurvey& survey) {
  const DeviceTree tree(survey.roots);
  if (!tree.Exists(path)) return "not found";
  bool mayOpen = survey.mayOpen ? survey.mayOpen(path) : tree.MayOpen(path);
  if (!mayOpen) return "no permission (add yourself to the dialout group)";
  if (const std::string lock = UnknownLockFile(survey.lockDirectory, path); !lock.empty())
    return "held by an unknown program (" + OutsideText(lock) + " is not a regular file)";
  long holder = LockFileHolder(survey.lockDirectory, path, tree);
  if (holder == 0) {
    std::optional<DeviceIdentity> identity = tree.IdentityOf(path);
    std::vector<long> users =
        identity ? tree.ProcessesWithOpen(identity->number) : std::vector<long>{};
    if (!users.empty()) holder = users.front();
  }
  if (holder == 0) return "";
  std::string name = OutsideText(tree.ProcessName(holder));
  return "in use by " + (name.empty() ? "process" : name) + " (pid " + std::to_string(holder) + ")";
}

std::vector<std::string> DescribeComPorts(const ComPortMap& map, const PortSurvey& survey) {
  std::vector<std::string> lines;
  for (int i = 0; i < 4; ++i) {
    const std::string& device = map.devices[i];
    std::string line = "COM" + std::to_string(i + 1) + " ";
    if (device.empty()) {
      lines.push_back(line + "(not available)");
      continue;
    }
    line += "(" + OutsideText(device) + ")";
    // Only device paths have anything more to tell.
    if (device.front() != '/') {
      lines.push_back(line);
      continue;
    }
    SerialDeviceInfo info = DescribeSerialDevice(device, survey.roots);
    if (!info.vendorId.empty()) {
      line += " USB " + OutsideText(info.vendorId) + ":" + OutsideText(info.productId);
      for (const std::string* text : {&info.manufacturer, &info.product}) {
        if (!text->empty()) line += " " + OutsideText(*text);
      }
      if (!info.serial.empty()) line += " serial " + OutsideText(info.serial);
    }
    if (std::string state = DevicePortState(device, survey); !state.empty()) line += " - " + state;
    lines.push_back(line);
    for (const std::string& name : info.byId) lines.push_back("     by-id " + OutsideText(name));
  }
  return lines;
}

}  // namespace klvd
