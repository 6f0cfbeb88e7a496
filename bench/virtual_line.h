// What the benchmarks on virtual time share: a clock that jumps to the next
// event instead of waiting for it, and the simulated drive's line as the
// program's port, counting what crossed it.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/serial_port.h"
#include "sim/paced_link.h"

namespace klvd::bench {

class VirtualTime : public Clock {
 public:
  double Now() override { return now; }
  void WaitUntil(double deadline) override {
    const double next = std::min(deadline, nextEvent ? nextEvent(now) : kForever);
    if (next == kForever) std::abort();  // nothing could ever end this wait
    now = std::max(now, next);
  }
  double now = 0;
  std::function<double(double)> nextEvent;
};

// Keeps what the program sent and counts the bytes the drive answered.
class CountingLink : public SerialLink {
 public:
  CountingLink(VirtualTime& clock, PacedDrive& drive) : clock_(clock), drive_(drive) {}
  std::size_t Waiting() override { return drive_.Available(clock_.now); }
  std::string Read(std::size_t n) override {
    std::string bytes = drive_.Read(n, clock_.now);
    bytesFromDrive += static_cast<long long>(bytes.size());
    return bytes;
  }
  void Write(std::string_view bytes) override {
    sent += bytes;
    drive_.Write(bytes, clock_.now);
  }
  void Flush() override { drive_.Read(drive_.Available(clock_.now), clock_.now); }
  bool Overrun() override { return false; }
  bool SetBaud(int baud) override {
    drive_.SetBaud(baud);
    return true;
  }
  std::vector<std::string> TakeNotices() override { return {}; }

  std::string sent;
  long long bytesFromDrive = 0;

 private:
  VirtualTime& clock_;
  PacedDrive& drive_;
};

}  // namespace klvd::bench
