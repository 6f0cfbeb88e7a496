// Clock: time, and the one way the program waits.
#pragma once

#include <limits>

namespace klvd {

inline constexpr double kForever = std::numeric_limits<double>::infinity();

class Clock {
 public:
  virtual ~Clock() = default;

  // Seconds on a monotonic clock with fine resolution.
  virtual double Now() = 0;

  // Blocks until Now() >= deadline, or earlier when new input arrives (a
  // key, a mouse event, serial data) after the call began. Never spins.
  // Input already waiting does not end the wait, so a caller that leaves
  // keys unread can still sleep. A caller re-checks its own condition after
  // every return. kForever waits for input only.
  virtual void WaitUntil(double deadline) = 0;
};

}  // namespace klvd
