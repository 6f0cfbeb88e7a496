// The simulated drive on a serial line: the drive model (or several, on a
// multi-drop line) behind wire timing. Used by the in-process tests on
// virtual time, by the program's built-in "sim" port and by the stand-alone
// simulator on a pseudo-terminal.
//
// Timing: a character takes 10 bits on the wire, 10 / baud seconds. What the
// program writes is serialised on the line towards the drive; the drive sees
// each character when it has fully arrived. Its answer goes out back to back
// behind whatever it is still sending, each byte readable when its last bit
// has arrived. The answer to a carriage return waits DriveFaults::slowSeconds
// first.
//
// Rates: the program's side and the drive start at the same rate. After
// SetBaud to another rate the drive understands nothing until a carriage
// return arrives, from which it measures the new rate (autobaud): that CR is
// then taken as an empty command line and answered with a fresh prompt. A
// drive with DriveFaults::fixedBaud set never changes its rate. Bytes the
// drive sends at a rate other than the program's arrive as noise.
//
// The line's timing faults (slowSeconds, fixedBaud) are those of the first
// drive. Esc stops the drive's output: bytes not yet begun on the wire are dropped
// before the answer to the Esc is queued.
//
// Not thread-safe: one owner calls everything.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "sim/drive_model.h"

namespace klvd {

class PacedDrive {
 public:
  explicit PacedDrive(int baud = 9600, DriveConfig config = {});

  // Puts another drive on the same line (multi-drop). Its config usually has
  // `selected` false so that only one axis answers at first.
  void AddAxis(DriveConfig config);
  std::size_t AxisCount() const { return drives_.size(); }
  DriveModel& Drive(std::size_t index = 0) { return drives_.at(index); }

  // The program writes bytes at `now`.
  void Write(std::string_view bytes, double now);
  // Bytes the program can read at `now`.
  std::size_t Available(double now) const;
  // Takes up to n of the bytes readable at `now`.
  std::string Read(std::size_t n, double now);
  // When the next byte becomes readable (it may be now or earlier); kForever
  // when the drive sends nothing more.
  double NextByteTime() const;
  // When the first byte not yet readable at `now` becomes readable; kForever
  // when every queued byte is readable already.
  double NextByteTimeAfter(double now) const;
  // Drops everything queued (the adapter was unplugged).
  void DropPending();

  // The program's rate; the drive keeps its own until it autobauds.
  void SetBaud(int baud);
  int Baud() const { return baud_; }
  int DriveBaud() const { return driveBaud_; }
  // Seconds a character takes on the wire at the program's rate.
  double CharTime() const { return 10.0 / baud_; }

 private:
  struct Pending {
    double time;  // readable from this time on
    int baud;     // the rate the drive sent it at
    char byte;
  };

  void Queue(const std::string& bytes, double earliest);

  std::vector<DriveModel> drives_;
  std::deque<Pending> pending_;
  int baud_;
  int driveBaud_;
  double inFree_ = 0;   // when the line towards the drive is free again
  double outFree_ = 0;  // when the drive's last queued byte has gone out
};

}  // namespace klvd
