// The simulated drive behind a USB serial adapter that holds what it
// receives, as FTDI chips do: the bytes from the line wait in the chip
// until its buffer holds a full packet (62 bytes), which goes to the host
// at once, or until the latency timer runs out, when whatever it holds
// goes. The timer restarts with every packet sent to the host, an empty
// one included, so it runs out every `latency` seconds while the line is
// quiet. What the program writes goes out without delay.
//
// With the chip's default timer (16 ms) every echo and prompt of a
// stop-and-wait exchange comes up to 16 ms late; the low-latency request
// sets it to 1 ms (SetLatency).
//
// Not thread-safe: one owner calls everything, on the clock's time.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/serial_port.h"
#include "sim/paced_link.h"

namespace klvd {

// Bytes of received data in one packet of a full-speed FTDI chip (64 bytes
// less its two status bytes).
inline constexpr std::size_t kAdapterPacketBytes = 62;

class UsbAdapterLink : public SerialLink {
 public:
  // The drive must outlive the link. `latency` in seconds, above 0.
  UsbAdapterLink(Clock& clock, PacedDrive& drive, int baud, double latency);

  // The latency timer from now on, in seconds (above 0).
  void SetLatency(double latency);
  double Latency() const { return latency_; }
  // Bytes the adapter has handed to the host so far.
  std::size_t Delivered() const { return delivered_; }

  std::size_t Waiting() override;
  std::string Read(std::size_t n) override;
  void Write(std::string_view bytes) override;
  void Flush() override;
  bool Overrun() override { return overrun_; }
  bool SetBaud(int baud) override;
  std::vector<std::string> TakeNotices() override { return {}; }

  // When the adapter may next hand bytes to the host, after the clock's
  // now; kForever when it holds nothing and nothing more is coming. A
  // virtual clock's waits end there.
  double NextDelivery();

 private:
  // Runs the chip up to `now`: takes what arrived from the line and sends
  // the packets that are due into the host's receive buffer.
  void Advance(double now);
  void SendPacket(double when);

  Clock& clock_;
  PacedDrive& drive_;
  double latency_;
  double timerStart_ = 0;  // when the last packet went to the host
  std::string held_;       // in the chip, not yet sent
  std::string received_;   // the host's receive buffer
  std::size_t delivered_ = 0;
  bool overrun_ = false;
};

}  // namespace klvd
