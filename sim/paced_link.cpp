/*
 * Models both directions of the serial line in simulated time. Write gives each incoming byte an
 * arrival time, passes it to the drives and queues their answers in pending_, stamped with the
 * moment each byte is complete; Read and Available merely compare those stamps with `now`. inFree_
 * and outFree_ carry the line's occupancy from one call to the next. pending_ stays in time order,
 * so readers can stop at the first byte still due.
 */
#include "sim/paced_link.h"

#include <algorithm>

#include "platform/clock.h"

namespace klvd {
namespace {

// What a byte sent at one rate looks like to a receiver at another: a fixed
// scramble, never the byte itself, so a test sees garbage.
char Noise(char byte) {
  // The added constant is odd and 7x differs from x by an even amount, so the low seven bits
  // always change: 'A' (65) gives 508, masked to 124, then 0xFC.
  return static_cast<char>(((static_cast<unsigned char>(byte) * 7u + 0x35u) & 0x7Fu) | 0x80u);
}

}  // namespace

PacedDrive::PacedDrive(int baud, DriveConfig config)
    : baud_(baud > 0 ? baud : 9600), driveBaud_(baud_) {
  // Read before the move below empties config.
  if (config.faults.fixedBaud > 0) driveBaud_ = config.faults.fixedBaud;
  drives_.emplace_back(std::move(config));
}

void PacedDrive::AddAxis(DriveConfig config) { drives_.emplace_back(std::move(config)); }

void PacedDrive::SetBaud(int baud) {
  if (baud > 0) baud_ = baud;
}

void PacedDrive::Write(std::string_view bytes, double now) {
  const DriveFaults& faults = drives_.front().Faults();
  for (char byte : bytes) {
    // A burst is spread out: three bytes written at 0 with 9600 baud arrive at about 1.04, 2.08
    // and 3.13 ms.
    inFree_ = std::max(inFree_, now) + CharTime();
    const double arrived = inFree_;
    if (driveBaud_ != baud_) {
      // Framing errors: only a CR lets the drive measure the new rate.
      if (byte != '\r' || faults.fixedBaud > 0) continue;
      // The CR falls through to the drives, now at the new rate.
      driveBaud_ = baud_;
    }
    if (byte == 27) {
      while (!pending_.empty() && pending_.back().time - CharTime() > arrived) pending_.pop_back();
      // Pulls the free time back, or the answer would wait behind dropped bytes. With Esc arriving
      // at 10.0 ms, a byte due at 10.5 has begun and stays, one due at 11.54 goes, and the answer
      // starts at 10.5.
      outFree_ = pending_.empty() ? arrived : std::max(arrived, pending_.back().time);
    }
    const double earliest = arrived + (byte == '\r' ? faults.slowSeconds : 0);
    for (DriveModel& drive : drives_)
      Queue(drive.Receive(std::string_view(&byte, 1), arrived), earliest);
  }
}

void PacedDrive::Queue(const std::string& bytes, double earliest) {
  if (bytes.empty()) return;
  double start = std::max(earliest, outFree_);
  for (char byte : bytes) {
    start += 10.0 / driveBaud_;
    pending_.push_back({start, driveBaud_, byte});
  }
  outFree_ = start;
}

std::size_t PacedDrive::Available(double now) const {
  std::size_t count = 0;
  for (const Pending& p : pending_) {
    if (p.time > now) break;
    ++count;
  }
  return count;
}

std::string PacedDrive::Read(std::size_t n, double now) {
  std::string bytes;
  while (bytes.size() < n && !pending_.empty() && pending_.front().time <= now) {
    const Pending& p = pending_.front();
    // Rates are compared at reading, so a SetBaud after the drive has sent can still turn queued
    // bytes into noise.
    bytes += p.baud == baud_ ? p.byte : Noise(p.byte);
    pending_.pop_front();
  }
  return bytes;
}

double PacedDrive::NextByteTime() const {
  return pending_.empty() ? kForever : pending_.front().time;
}

double PacedDrive::NextByteTimeAfter(double now) const {
  for (const Pending& p : pending_)
    if (p.time > now) return p.time;
  return kForever;
}

void PacedDrive::DropPending() {
  pending_.clear();
  // Zero means free at once, since users take the maximum with the current time.
  outFree_ = 0;
  inFree_ = 0;
}

}  // namespace klvd
