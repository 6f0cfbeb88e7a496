// The simulated drive as a serial link: what the program's built-in "sim"
// port and the in-process tests talk to. Time comes from the program's
// clock, so tests run it on virtual time.
#pragma once

#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/real_clock.h"
#include "platform/serial_port.h"
#include "sim/paced_link.h"

namespace klvd {

class SimLink : public SerialLink, public WakeSource {
 public:
  // The drive must outlive the link.
  SimLink(Clock& clock, PacedDrive& drive, int baud);

  std::size_t Waiting() override;
  std::string Read(std::size_t n) override;
  void Write(std::string_view bytes) override;
  void Flush() override;
  bool Overrun() override { return overrun_; }
  bool SetBaud(int baud) override;
  std::vector<std::string> TakeNotices() override;

  // The adapter is pulled out / put back (tests of a vanishing device).
  void Unplug();
  void Replug();

  // WakeSource: no descriptor; wakes when the drive's next byte arrives.
  int Fd() override { return -1; }
  void OnReadable() override {}
  double NextDeadline() override;

 private:
  // Moves what has arrived into the receive buffer; what does not fit is
  // lost and flagged.
  void Collect();

  Clock& clock_;
  PacedDrive& drive_;
  std::string received_;
  bool overrun_ = false;
  bool unplugged_ = false;
  std::vector<std::string> notices_;
};

}  // namespace klvd
