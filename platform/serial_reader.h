// What the tty and TCP links share: the receive ring buffer, the background
// reader thread that fills it, the notices about a vanished device and the
// reconnect loop, and the descriptor that wakes the main thread's waits.
//
// Threads: one reader thread per link reads the device into the ring buffer,
// and while the device is gone tries every kReopenInterval seconds to open it
// again. It touches nothing but the ring buffer, the notices and the device
// descriptor (which only it closes or replaces, under deviceMutex_). Every
// public method is for the main thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/real_clock.h"
#include "platform/serial_port.h"

namespace klvd {

// How often a vanished device is looked for again, in seconds.
inline constexpr double kReopenInterval = 0.5;

// The standard line rates (300 to 115200); true when `baud` is one.
bool IsStandardBaud(int baud);

// Writes all of bytes to a non-blocking descriptor (send() without SIGPIPE
// for a socket), waiting for room as needed. False when the device failed,
// or took nothing for kWriteStallSeconds (what is left is then dropped, so a
// stuck peer cannot hang the program).
inline constexpr double kWriteStallSeconds = 10.0;
bool WriteFully(int fd, std::string_view bytes, bool socket);

class SerialReaderLink : public SerialLink, public WakeSource {
 public:
  ~SerialReaderLink() override;

  std::size_t Waiting() override;
  std::string Read(std::size_t n) override;
  // Dropped while the device is gone; what a failing device does not take
  // is dropped too (the reader notices the loss).
  void Write(std::string_view bytes) override;
  void Flush() override;
  bool Overrun() override;
  std::vector<std::string> TakeNotices() override;

  // WakeSource: readable when data or a notice has come since the last
  // OnReadable, which only clears that indication.
  int Fd() override { return wakeFd_; }
  void OnReadable() override;
  double NextDeadline() override { return kForever; }

  // False while the device is gone (between the two notices).
  bool Connected();

  // How many times the reader has looked for the vanished device since the
  // open: shows that a device it must not take was looked at and left.
  int ReopenAttempts() const { return reopenAttempts_.load(); }

 protected:
  // `name` begins the notices: "<name> DISCONNECTED", "<name> RECONNECTED".
  explicit SerialReaderLink(std::string name);

  // Starts the reader on an open device. Called once, by the derived link's
  // factory after the link is fully constructed: the reader calls the
  // virtual hooks below from then on. The thread blocks the terminate
  // signals.
  void StartReader(int deviceFd);
  // Stops the reader and closes the device. The derived link's destructor
  // must call it, since the reader calls the hooks below.
  void StopReader();

  // Hooks, called with deviceMutex_ held (by the reader, or by the main
  // thread in Write/StopReader):
  // Transmits all of bytes on fd; false when the device failed.
  virtual bool WriteDevice(int fd, std::string_view bytes) = 0;
  // Closes fd and releases whatever the open took (locks).
  virtual void CloseDevice(int fd) = 0;
  // Called by the reader without the mutex while the device is gone: opens
  // it again with the same settings, or returns -1 to try later.
  virtual int ReopenDevice() = 0;
  // Called by the reader with deviceMutex_ held once a reopened fd is in
  // place, so settings changed meanwhile can be applied to it.
  virtual void AfterReopen(int /*fd*/) {}
  // Called by the reader after a reopen: the notice that says so.
  virtual std::string ReconnectedNotice() { return name_ + " RECONNECTED"; }

  // Queues a notice for TakeNotices and wakes the main thread; any thread.
  void Notice(std::string text);

  // Readable when the reader is asked to stop (for waits inside ReopenDevice).
  int StopFd() const { return stopFd_; }

  // The device descriptor (-1 while gone) and the lock for using it from
  // the main thread; only the reader and StopReader change it.
  std::mutex deviceMutex_;
  int deviceFd_ = -1;

 private:
  void RunReader();
  void Receive(const char* bytes, std::size_t n);
  void Lose();
  void Wake();

  const std::string name_;
  int wakeFd_ = -1;
  int stopFd_ = -1;
  std::thread reader_;
  std::atomic<int> reopenAttempts_{0};

  // The receive ring buffer, the overrun flag and the notices.
  std::mutex bufferMutex_;
  std::vector<char> ring_;
  std::size_t head_ = 0;  // oldest byte
  std::size_t count_ = 0;
  bool overrun_ = false;
  bool connected_ = false;
  std::vector<std::string> notices_;
};

}  // namespace klvd
