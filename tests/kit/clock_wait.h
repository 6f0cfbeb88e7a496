// Waiting on the real clock for a link's data, for the tests of the links
// the serial ports hand out, and for a condition a reader thread makes true.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <thread>

#include "platform/real_clock.h"
#include "platform/serial_port.h"

namespace klvd {

// Waits on the clock, as the program's main loop does, until the link has
// `count` bytes; the seconds it took (the full `seconds` when they did not come).
inline double WaitForData(RealClock& clock, SerialLink& link, double seconds,
                          std::size_t count = 1) {
  double start = clock.Now();
  while (link.Waiting() < count && clock.Now() < start + seconds) clock.WaitUntil(start + seconds);
  return clock.Now() - start;
}

// Polls `condition` for up to `seconds` (generous: the reader is a thread on
// a possibly loaded machine); whether it came true.
inline bool Eventually(const std::function<bool()>& condition, double seconds = 10) {
  const double giveUp = MonotonicSeconds() + seconds;
  while (!condition()) {
    if (MonotonicSeconds() > giveUp) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace klvd
