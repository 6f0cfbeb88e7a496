/*
 * Decides which device each of the four COM ports stands for, and reports what is found at those
 * devices. BuildComPortMap makes the map, SurveyComPorts examines each mapped path, and
 * DescribeComPorts turns the reports into text lines. Nothing is kept between calls: each lookup
 * builds a DeviceTree from the roots it is given.
 */
#include "drivelink/port_map.h"

#include <optional>
#include <utility>

#include "base/text.h"

namespace klvd {

std::vector<std::string> ListSerialDevices(const DeviceRoots& roots) {
  return DeviceTree(roots).SerialDevices();
}

ComPortMap BuildComPortMap(bool simulateAll, const SettingLookup& setting,
                           const std::vector<std::string>& machineDevices) {
  ComPortMap map;
  // Shared by all four ports and only ever advanced, so each machine device is offered to one port
  // at most.
  std::size_t nextMachine = 0;
  for (int i = 0; i < 4; ++i) {
    if (simulateAll) {
      map.devices[i] = "sim";
      continue;
    }
    std::string name = "KLVD_COM" + std::to_string(i + 1);
    const char* value = setting ? setting(name.c_str()) : nullptr;
    // A setting that is present but empty also counts: the port stays unavailable and takes no
    // machine device.
    if (value != nullptr) {
      map.devices[i] = value;
      continue;
    }
    // Devices already given to a port by a setting are not numbered again.
    while (nextMachine < machineDevices.size()) {
      const std::string& candidate = machineDevices[nextMachine++];
      bool taken = false;
      // Later ports' settings are checked too. With KLVD_COM3 set to /dev/ttyUSB0 and the machine
      // listing ttyUSB0 and ttyUSB1, COM1 skips the first and gets ttyUSB1; COM2 and COM4 stay
      // empty.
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

PortState SurveyDevice(const std::string& path, const PortSurvey& survey) {
  const DeviceTree tree(survey.roots);
  // The first check that fails decides the result, so a missing device is never reported as a
  // permission or lock problem.
  if (!tree.Exists(path)) return {PortCondition::NotFound, 0, "", ""};
  bool mayOpen = survey.mayOpen ? survey.mayOpen(path) : tree.MayOpen(path);
  if (!mayOpen) return {PortCondition::NoPermission, 0, "", ""};
  if (std::string lock = UnknownLockFile(survey.lockDirectory, path); !lock.empty())
    return {PortCondition::UnknownHolder, 0, "", std::move(lock)};
  long holder = LockFileHolder(survey.lockDirectory, path, tree);
  // Zero means that no lock file named a holder. Only then are the processes searched for one that
  // has the device open, and the first found is reported.
  if (holder == 0) {
    std::optional<DeviceIdentity> identity = tree.IdentityOf(path);
    std::vector<long> users =
        identity ? tree.ProcessesWithOpen(identity->number) : std::vector<long>{};
    if (!users.empty()) holder = users.front();
  }
  if (holder == 0) return {PortCondition::Free, 0, "", ""};
  return {PortCondition::InUse, holder, tree.ProcessName(holder), ""};
}

std::string PortStateText(const PortState& state) {
  switch (state.condition) {
    // Free has no text. A default PortState is Free, so ports that were never surveyed add nothing
    // to their line either.
    case PortCondition::Free:
      break;
    case PortCondition::NotFound:
      return "not found";
    case PortCondition::NoPermission:
      return "no permission (add yourself to the dialout group)";
    case PortCondition::UnknownHolder:
      return "held by an unknown program (" + OutsideText(state.lockFile) +
             " is not a regular file)";
    case PortCondition::InUse: {
      const std::string name = OutsideText(state.holderName);
      return "in use by " + (name.empty() ? "process" : name) + " (pid " +
             std::to_string(state.holderPid) + ")";
    }
  }
  return "";
}

std::string DevicePortState(const std::string& path, const PortSurvey& survey) {
  return PortStateText(SurveyDevice(path, survey));
}

std::vector<ComPortReport> SurveyComPorts(const ComPortMap& map, const PortSurvey& survey) {
  std::vector<ComPortReport> ports;
  for (int i = 0; i < 4; ++i) {
    ComPortReport port;
    port.name = "COM" + std::to_string(i + 1);
    port.device = map.devices[i];
    // Only device paths have anything more to tell.
    if (!port.device.empty() && port.device.front() == '/') {
      port.info = DescribeSerialDevice(port.device, survey.roots);
      port.state = SurveyDevice(port.device, survey);
      port.surveyed = true;
    }
    ports.push_back(std::move(port));
  }
  return ports;
}

std::vector<std::string> DescribeComPorts(const ComPortMap& map, const PortSurvey& survey) {
  // The default survey argument makes a bare call look at the machine's own tree.
  return DescribeComPorts(SurveyComPorts(map, survey));
}

std::vector<std::string> DescribeComPorts(const std::vector<ComPortReport>& ports) {
  std::vector<std::string> lines;
  for (const ComPortReport& port : ports) {
    std::string line = port.name + " ";
    if (port.device.empty()) {
      lines.push_back(line + "(not available)");
      continue;
    }
    line += "(" + OutsideText(port.device) + ")";
    const SerialDeviceInfo& info = port.info;
    // The vendor id decides whether any USB details appear; without it the maker, product and
    // serial are left out as well.
    if (!info.vendorId.empty()) {
      line += " USB " + OutsideText(info.vendorId) + ":" + OutsideText(info.productId);
      for (const std::string* text : {&info.manufacturer, &info.product}) {
        if (!text->empty()) line += " " + OutsideText(*text);
      }
      if (!info.serial.empty()) line += " serial " + OutsideText(info.serial);
    }
    if (std::string state = PortStateText(port.state); !state.empty()) line += " - " + state;
    lines.push_back(line);
    // Added after the port's own line, so the stable names stand beneath the port they belong to.
    for (const std::string& name : info.byId) lines.push_back("     by-id " + OutsideText(name));
  }
  return lines;
}

}  // namespace klvd
