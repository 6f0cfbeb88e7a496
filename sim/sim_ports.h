// The serial ports with the built-in simulated drive: the device text "sim"
// (in any case) opens the one simulated drive, made on the first open and
// kept between opens so that its state survives a reopen; every other text
// goes on to the machine's ports.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/real_clock.h"
#include "platform/serial_port.h"
#include "platform/settings.h"
#include "sim/paced_link.h"

namespace klvd {

// The simulated drive's set-up: its service word is the KLVD_SERVICE_WORD
// setting where that is given.
DriveConfig SimulatedDriveConfig(const std::optional<std::string>& serviceWordSetting);

class SimSerialPorts : public SerialPorts {
 public:
  // The clock and `others` must outlive this, and this every link it opens.
  SimSerialPorts(RealClock& clock, SerialPorts& others, DriveConfig drive);
  // With the machine's own ports for the other texts and the drive's
  // service word, both as `settings` give them.
  SimSerialPorts(RealClock& clock, const Settings& settings);
  ~SimSerialPorts() override;

  // Only one link to the simulated drive at a time: a second gets 52.
  SerialOpenResult Open(const std::string& device, int baud) override;

 private:
  SimSerialPorts(RealClock& clock, std::unique_ptr<SerialPorts> ownOthers, DriveConfig drive);
  SerialOpenResult OpenSimulatedDrive(int baud);

  RealClock& clock_;
  std::unique_ptr<SerialPorts> ownOthers_;
  SerialPorts& others_;
  const DriveConfig driveConfig_;
  std::unique_ptr<PacedDrive> drive_;  // made on the first "sim" open
  bool simOpen_ = false;
};

}  // namespace klvd
