// Waiting on the real clock for a link's data, for the tests of the links
// the serial ports hand out.
#pragma once

#include <cstddef>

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

}  // namespace klvd
