/*
 * Routes each open request either to one built-in simulated drive or to another set of ports. The
 * drive is made lazily and outlives its links, while a flag, set on open and cleared when the
 * link's registration ends, keeps a second link out.
 */
#include "sim/sim_ports.h"

#include <strings.h>

#include <utility>

#include "platform/serial_ports.h"
#include "platform/serial_reader.h"
#include "platform/settings.h"
#include "sim/sim_link.h"

namespace klvd {

DriveConfig SimulatedDriveConfig(const std::optional<std::string>& serviceWordSetting) {
  DriveConfig config;
  if (serviceWordSetting.has_value()) config.serviceWord = *serviceWordSetting;
  return config;
}

SimSerialPorts::SimSerialPorts(RealClock& clock, SerialPorts& others, DriveConfig drive)
    : clock_(clock), others_(others), driveConfig_(std::move(drive)) {}

SimSerialPorts::SimSerialPorts(RealClock& clock, const Settings& settings)
    : SimSerialPorts(clock, std::make_unique<RealSerialPorts>(clock, settings),
                     SimulatedDriveConfig(settings.serviceWord)) {}

// The header declares ownOthers_ before others_, so the pointer is already in place when the
// reference binds to its target.
SimSerialPorts::SimSerialPorts(RealClock& clock, std::unique_ptr<SerialPorts> ownOthers,
                               DriveConfig drive)
    : clock_(clock),
      ownOthers_(std::move(ownOthers)),
      others_(*ownOthers_),
      driveConfig_(std::move(drive)) {}

SimSerialPorts::~SimSerialPorts() = default;

SerialOpenResult SimSerialPorts::Open(const std::string& device, int baud) {
  if (strcasecmp(device.c_str(), "sim") == 0) return OpenSimulatedDrive(baud);
  return others_.Open(device, baud);
}

SerialOpenResult SimSerialPorts::OpenSimulatedDrive(int baud) {
  if (!IsStandardBaud(baud)) {
    return {5, "THE SIMULATED DRIVE CANNOT RUN AT " + std::to_string(baud) + " BAUD", nullptr};
  }
  if (simOpen_) return {52, "THE SIMULATED DRIVE IS ALREADY IN USE", nullptr};
  // The first open's rate starts the drive; later opens reuse it with whatever rate it has by
  // then.
  if (drive_ == nullptr) drive_ = std::make_unique<PacedDrive>(baud, driveConfig_);
  simOpen_ = true;
  auto link = std::make_unique<SimLink>(clock_, *drive_, baud);
  // Taken before the move below, which may leave link null.
  WakeSource* source = link.get();
  return {0, "", RegisterWithClock(clock_, std::move(link), source, [this] { simOpen_ = false; })};
}

}  // namespace klvd
