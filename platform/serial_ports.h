// The machine's serial ports: what a COM port's device text opens.
//   "sim"            the built-in simulated drive (one per program, kept
//                    between opens, so its state survives a reopen)
//   "tcp:HOST:PORT"  a network serial server in raw mode
//   "rfc2217:HOST:PORT" one that takes the line's settings by telnet
//   anything else    a serial device path
// Every link handed out wakes the clock's waits when data or a notice
// arrives, for as long as it lives.
//
// Settings: KLVD_LOCK_DIR is where the UUCP lock files of serial devices go
// (default /var/lock); KLVD_SYSFS stands in for /sys (a test setting).
#pragma once

#include <memory>
#include <string>

#include "platform/device_tree.h"
#include "platform/real_clock.h"
#include "platform/serial_port.h"
#include "sim/paced_link.h"

namespace klvd {

// The lock directory this machine's serial devices use: KLVD_LOCK_DIR, else
// /var/lock.
std::string LockDirectorySetting();

class RealSerialPorts : public SerialPorts {
 public:
  // The clock must outlive this, and this every link it opens. Reads the
  // settings above.
  explicit RealSerialPorts(RealClock& clock);
  ~RealSerialPorts() override;

  // Only one link to the simulated drive at a time: a second gets 52.
  SerialOpenResult Open(const std::string& device, int baud) override;

 private:
  RealClock& clock_;
  const std::string lockDirectory_;
  const DeviceRoots roots_;
  std::unique_ptr<PacedDrive> drive_;  // made on the first "sim" open
  bool simOpen_ = false;
};

}  // namespace klvd
