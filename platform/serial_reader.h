// What the tty and TCP links share: the receive ring buffer, the background
// reader thread that fills it, the notices about a vanished device and the
// reconnect loop, and the descriptor that wakes the main thread's waits.
//
// Threads: one reader thread per link reads the device into the ring buffer,
// and while the device is gone tries every kReopenInterval seconds to open it
// again. It touches nothing but the ring buffer, the notices and the device
// descriptor (which only it closes or replaces, under deviceMutex_). Every
// public method is for the main thread.
//
// Direct reads (a link that asks for them): while the main thread keeps
// waiting on the clock, it reads the device itself in its waits, and the
// reader thread steps aside, so a byte the program waits for costs one
// wake-up and no hand-over. The reader thread looks every kBusyCheck
// seconds; once the main thread has begun no wait for that long (the screen
// is busy), it reads again, so nothing is lost and the overrun and the
// unplug are noticed as before. The main thread's next wait asks for the
// device back. A failed read hands the device back to the reader thread,
// which then finds the loss.
#pragma once

#include <atomic>
#include <condition_variable>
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
// How long the main thread may go without a wait while it reads the device
// itself, before the reader thread takes the reading back, in seconds.
// Twice that stays well within what a tty's driver holds at 115200 baud.
inline constexpr double kBusyCheck = 0.05;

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

  // WakeSource: while the main thread reads directly, the device, which
  // OnReadable reads; else readable when data or a notice has come since
  // the last OnReadable, which only clears that indication.
  int Fd() override;
  void OnReadable() override;
  double NextDeadline() override { return kForever; }
  void WaitBegins() override;
  void WaitEnds() override;

  // False while the device is gone (between the two notices).
  bool Connected();

  // How many times the reader has looked for the vanished device since the
  // open: shows that a device it must not take was looked at and left.
  int ReopenAttempts() const { return reopenAttempts_.load(); }

 protected:
  // `name` begins the notices: "<name> DISCONNECTED", "<name> RECONNECTED".
  // `directReads`: the main thread may read the device in its waits (a
  // device whose bytes are the data as they are).
  explicit SerialReaderLink(std::string name, bool directReads = false);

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
  // Reader thread: steps aside while the main thread reads, until it is
  // busy or the reader is stopped (false).
  bool StepAside();
  // Reader thread: gives the device to a main thread that asked for it.
  void GrantIfAsked();
  // Reader thread: bytes from a read that began after `flushes` flushes;
  // dropped when a flush has come since (they arrived before it).
  void Receive(const char* bytes, std::size_t n, unsigned long flushes);
  // Into the ring buffer, the overrun flag set when it is full; nothing when
  // the flushes so far are no longer `flushes`.
  void Store(const char* bytes, std::size_t n, unsigned long flushes);
  // Main thread, handMutex_ held: reads what the device has into the ring
  // buffer. 1 when bytes came, 0 when none were there, -1 when the read
  // failed: the device then goes back to the reader thread (and `hand` is
  // unlocked).
  int ReadDirectly(std::unique_lock<std::mutex>& hand);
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
  std::atomic<unsigned long> flushes_{0};  // changed under bufferMutex_

  // Who reads the device (direct reads), under handMutex_.
  const bool directReads_;
  std::mutex handMutex_;
  std::condition_variable handChanged_;
  int kickFd_ = -1;           // tells the reader thread the main thread asks
  bool mainReads_ = false;    // the main thread reads the device
  int mainFd_ = -1;           // ... this descriptor, while it does
  bool mainAsks_ = false;     // the main thread wants to read it
  bool mainWaiting_ = false;  // the main thread is in a wait
  unsigned long waitsBegun_ = 0;
  bool readerSleeping_ = false;  // stepped aside until the main thread's wait ends
  bool stopping_ = false;
};

}  // namespace klvd
