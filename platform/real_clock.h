// The real clock: CLOCK_MONOTONIC time, and waits that sleep in poll() on
// every input source until one has something or the deadline passes. Each
// wait is also where a terminate signal ends the program (termination.h).
#pragma once

#include <poll.h>

#include <vector>

#include "platform/clock.h"

namespace klvd {

// Seconds on CLOCK_MONOTONIC.
double MonotonicSeconds();

// Something a wait must wake for: a file descriptor with input (the
// terminal, a serial port) and, optionally, a time of its own (the terminal
// decoder's wait for the rest of an escape sequence).
struct WakeSource {
  virtual ~WakeSource() = default;
  // The descriptor to watch for input; negative to watch none for now.
  virtual int Fd() = 0;
  // Called when Fd() is readable (or hung up): reads what is there.
  virtual void OnReadable() = 0;
  // When the source next has work to do without new input; kForever when
  // never. A wait ends when that time comes. Once it has passed, the wait
  // calls OnDeadline, which must move the deadline on (or to kForever), so a
  // wait never spins.
  virtual double NextDeadline() = 0;
  virtual void OnDeadline() {}
  // Called as a wait begins, before the first Fd(), and as it ends.
  virtual void WaitBegins() {}
  virtual void WaitEnds() {}
};

class RealClock : public Clock {
 public:
  double Now() override { return MonotonicSeconds(); }

  // Returns at the deadline, or earlier as soon as a source had input or
  // reached its own deadline (new keys may then be waiting).
  void WaitUntil(double deadline) override;

  // The source must outlive the clock or be removed first.
  void AddWakeSource(WakeSource* source);
  void RemoveWakeSource(WakeSource* source);

 private:
  std::vector<WakeSource*> sources_;
  // What a wait watches, kept to save allocations on every wait.
  std::vector<pollfd> fds_;
  std::vector<WakeSource*> watched_;
};

}  // namespace klvd
