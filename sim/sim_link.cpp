/*
 * Adapts the paced drive to the serial link interface by polling. No byte moves by itself:
 * Waiting, Read and Flush first call Collect, which takes what is due by the clock into received_.
 * Unplugging discards both buffers and blocks traffic until Replug.
 */
#include "sim/sim_link.h"

namespace klvd {

SimLink::SimLink(Clock& clock, PacedDrive& drive, int baud) : clock_(clock), drive_(drive) {
  drive_.SetBaud(baud);
}

void SimLink::Collect() {
  double now = clock_.Now();
  std::size_t arrived = drive_.Available(now);
  if (arrived == 0) return;
  std::string bytes = drive_.Read(arrived, now);
  // Checked after the read, so bytes due while unplugged are consumed and cannot surface after a
  // replug.
  if (unplugged_) return;
  std::size_t room = kReceiveBufferSize - received_.size();
  if (bytes.size() > room) {
    // The oldest bytes are kept and the newest lost; the flag stays set until Flush.
    overrun_ = true;
    bytes.resize(room);
  }
  received_ += bytes;
}

std::size_t SimLink::Waiting() {
  Collect();
  return received_.size();
}

std::string SimLink::Read(std::size_t n) {
  Collect();
  std::string out = received_.substr(0, n);
  received_.erase(0, out.size());
  return out;
}

void SimLink::Write(std::string_view bytes) {
  if (unplugged_) return;
  drive_.Write(bytes, clock_.Now());
}

void SimLink::Flush() {
  // Collecting first also discards bytes that are due but still queued in the drive; those still
  // on the wire arrive later.
  Collect();
  received_.clear();
  overrun_ = false;
}

bool SimLink::SetBaud(int baud) {
  drive_.SetBaud(baud);
  return true;
}

std::vector<std::string> SimLink::TakeNotices() {
  std::vector<std::string> out;
  out.swap(notices_);
  return out;
}

void SimLink::Unplug() {
  if (unplugged_) return;
  unplugged_ = true;
  received_.clear();
  drive_.DropPending();
  notices_.push_back("SIMULATED DRIVE DISCONNECTED");
}

void SimLink::Replug() {
  if (!unplugged_) return;
  unplugged_ = false;
  notices_.push_back("SIMULATED DRIVE RECONNECTED");
}

// Asks only for future bytes: a byte already due but not collected would give a deadline in the
// past and wake the clock repeatedly.
double SimLink::NextDeadline() { return drive_.NextByteTimeAfter(clock_.Now()); }

}  // namespace klvd
