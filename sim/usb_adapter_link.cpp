/*
 * Models an adapter that passes bytes on in packets, sent when full or when the latency timer
 * expires. Bytes go from the drive's queue to held_ and then, by SendPacket, to received_. Advance
 * replays arrivals and expiries in time order up to now, so results do not depend on how often the
 * link is polled.
 */
#include "sim/usb_adapter_link.h"

#include <algorithm>
#include <cmath>

namespace klvd {

UsbAdapterLink::UsbAdapterLink(Clock& clock, PacedDrive& drive, int baud, double latency)
    : clock_(clock), drive_(drive), latency_(latency), timerStart_(clock.Now()) {
  drive_.SetBaud(baud);
}

void UsbAdapterLink::SetLatency(double latency) {
  // Time already passed is settled under the old latency.
  Advance(clock_.Now());
  latency_ = latency;
}

void UsbAdapterLink::Advance(double now) {
  for (;;) {
    const double arrival = drive_.NextByteTime();
    const double expiry = timerStart_ + latency_;
    if (std::min(arrival, expiry) > now) return;
    // On a tie the timer goes first, so the arriving byte waits for the next packet.
    if (expiry <= arrival) {
      if (held_.empty()) {
        // Empty packets only restart the timer: skip the quiet periods at once.
        const double until = std::min(arrival, now);
        // Jumps whole periods: with 16 ms latency, a start at 0 and 100 ms to cover, the timer
        // moves to 96. The minimum of one period keeps the loop advancing if rounding brings the
        // quotient below 1.
        timerStart_ += latency_ * std::max(1.0, std::floor((until - timerStart_) / latency_));
      } else {
        SendPacket(expiry);
      }
      continue;
    }
    // One byte at a time, as each may fill the packet and restart the timer.
    held_ += drive_.Read(1, arrival);
    if (held_.size() >= kAdapterPacketBytes) SendPacket(arrival);
  }
}

void UsbAdapterLink::SendPacket(double when) {
  // Counted before truncation, so bytes lost to an overrun are included.
  delivered_ += held_.size();
  const std::size_t room = kReceiveBufferSize - received_.size();
  if (held_.size() > room) {
    overrun_ = true;
    held_.resize(room);
  }
  received_ += held_;
  held_.clear();
  timerStart_ = when;
}

// With nothing held, the result is the next byte's arrival, not its delivery; ask again then.
double UsbAdapterLink::NextDelivery() {
  const double now = clock_.Now();
  Advance(now);
  const double arrival = drive_.NextByteTime();
  if (held_.empty() && arrival == kForever) return kForever;
  // A byte's arrival may fill the packet; otherwise the timer sends it.
  const double expiry = held_.empty() ? kForever : timerStart_ + latency_;
  return std::min(arrival, expiry);
}

std::size_t UsbAdapterLink::Waiting() {
  Advance(clock_.Now());
  return received_.size();
}

std::string UsbAdapterLink::Read(std::size_t n) {
  Advance(clock_.Now());
  std::string out = received_.substr(0, n);
  received_.erase(0, out.size());
  return out;
}

void UsbAdapterLink::Write(std::string_view bytes) {
  Advance(clock_.Now());
  drive_.Write(bytes, clock_.Now());
}

void UsbAdapterLink::Flush() {
  // Bytes still in held_ survive the flush and are delivered later.
  Advance(clock_.Now());
  received_.clear();
  overrun_ = false;
}

bool UsbAdapterLink::SetBaud(int baud) {
  drive_.SetBaud(baud);
  return true;
}

}  // namespace klvd
