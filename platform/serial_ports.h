// The machine's serial ports: what a COM port's device text opens.
//   "tcp:HOST:PORT"  a network serial server in raw mode
//   "rfc2217:HOST:PORT" one that takes the line's settings by telnet
//   anything else    a serial device path
// Every link handed out wakes the clock's waits when data or a notice
// arrives, for as long as it lives.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/device_tree.h"
#include "platform/real_clock.h"
#include "platform/serial_port.h"
#include "platform/settings.h"

namespace klvd {

// The lock directory this machine's serial devices use: the KLVD_LOCK_DIR
// setting, else /var/lock.
std::string LockDirectorySetting(const std::optional<std::string>& setting);

// `link` registered with the clock as the wake source `source` (the link
// itself seen as one) until the link is destroyed; `closed` runs then.
std::unique_ptr<SerialLink> RegisterWithClock(RealClock& clock, std::unique_ptr<SerialLink> link,
                                              WakeSource* source,
                                              std::function<void()> closed = {});

class RealSerialPorts : public SerialPorts {
 public:
  // The clock must outlive this, and this every link it opens. Serial
  // devices are locked in `lockDirectory` and looked up below `roots`.
  RealSerialPorts(RealClock& clock, std::string lockDirectory, DeviceRoots roots);
  // With the lock directory and roots of `settings`.
  RealSerialPorts(RealClock& clock, const Settings& settings);
  ~RealSerialPorts() override;

  SerialOpenResult Open(const std::string& device, int baud) override;

 private:
  RealClock& clock_;
  const std::string lockDirectory_;
  const DeviceRoots roots_;
};

}  // namespace klvd
