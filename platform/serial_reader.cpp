/*
 * Moves received bytes from a device to the main thread through a ring buffer, and keeps the link
 * alive across a loss of the device. The reader thread polls, stores and wakes the main thread, or
 * closes a failed device and retries the open. With direct reads the two threads take turns:
 * WaitBegins asks, GrantIfAsked hands over, and StepAside holds the reader back until the main
 * thread is busy or its read fails. deviceMutex_ guards the descriptor, bufferMutex_ the received
 * data and notices, handMutex_ the turn; where the last two nest, handMutex_ is taken first.
 */
#include "platform/serial_reader.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <utility>

#include "platform/termination.h"

namespace klvd {

bool IsStandardBaud(int baud) {
  static constexpr int kRates[] = {300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
  return std::find(std::begin(kRates), std::end(kRates), baud) != std::end(kRates);
}

bool WriteFully(int fd, std::string_view bytes, bool socket) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = socket ? send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL)
                       : write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
    // Reached when the descriptor had no room. Each pass gets a fresh 10000 ms, so the limit is on
    // time without progress, not on the whole write.
    pollfd room{fd, POLLOUT, 0};
    int ready = poll(&room, 1, static_cast<int>(kWriteStallSeconds * 1000));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    if ((room.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return false;
  }
  return true;
}

SerialReaderLink::SerialReaderLink(std::string name, bool directReads)
    : name_(std::move(name)),
      wakeFd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      stopFd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      ring_(kReceiveBufferSize),
      directReads_(directReads) {
  kickFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

SerialReaderLink::~SerialReaderLink() {
  // The derived link has stopped the reader; stopping here would call its
  // hooks after it is gone.
  if (wakeFd_ >= 0) close(wakeFd_);
  if (stopFd_ >= 0) close(stopFd_);
  if (kickFd_ >= 0) close(kickFd_);
}

void SerialReaderLink::StartReader(int deviceFd) {
  deviceFd_ = deviceFd;
  connected_ = true;
  // The terminate signals are the main thread's business.
  TerminateSignalsBlocked blocked;
  // A new thread inherits its creator's signal mask, so `blocked` has to be alive at this point.
  reader_ = std::thread([this] { RunReader(); });
}

void SerialReaderLink::StopReader() {
  if (reader_.joinable()) {
    {
      std::lock_guard<std::mutex> lock(handMutex_);
      // Set under the mutex so that StepAside cannot test it, miss the notification and then sleep
      // on. The notification ends a sleep there, the stop descriptor a poll.
      stopping_ = true;
    }
    handChanged_.notify_all();
    std::uint64_t one = 1;
    // The stop descriptor is never drained: once set it ends every wait.
    (void)!write(stopFd_, &one, sizeof one);
    reader_.join();
  }
  std::lock_guard<std::mutex> lock(deviceMutex_);
  if (deviceFd_ >= 0) CloseDevice(deviceFd_);
  deviceFd_ = -1;
}

void SerialReaderLink::RunReader() {
  char bytes[4096];
  for (;;) {
    if (deviceFd_ >= 0) {
      pollfd fds[3] = {{deviceFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}, {kickFd_, POLLIN, 0}};
      if (poll(fds, 3, -1) < 0) {
        if (errno == EINTR) continue;
        Lose();
        continue;
      }
      if (fds[1].revents != 0) return;
      if (fds[2].revents != 0) {
        std::uint64_t count = 0;
        (void)!read(kickFd_, &count, sizeof count);
      }
      // Data that came before a hang-up is still read first.
      if ((fds[0].revents & POLLIN) != 0) {
        // Noted before the read: if Flush runs between the read and the store, the counts differ
        // and Store drops these stale bytes.
        const unsigned long flushes = flushes_.load();
        ssize_t n = read(deviceFd_, bytes, sizeof bytes);
        if (n > 0) {
          Receive(bytes, static_cast<std::size_t>(n), flushes);
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
          Lose();
        }
      } else if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
        Lose();
      }
      // Only a device that just read well is handed over.
      if (directReads_ && deviceFd_ >= 0) {
        // The request lives in mainAsks_, not just in the kick, so one left over from before a
        // loss is still granted after the reopen.
        GrantIfAsked();
        if (!StepAside()) return;
      }
    } else {
      pollfd stop{stopFd_, POLLIN, 0};
      // Serves as a sleep of 500 ms between attempts that StopReader can cut short.
      int ready = poll(&stop, 1, static_cast<int>(kReopenInterval * 1000));
      if (ready > 0) return;
      if (ready < 0 && errno != EINTR) return;
      int fd = ReopenDevice();
      reopenAttempts_.fetch_add(1);
      if (fd < 0) continue;
      {
        std::lock_guard<std::mutex> lock(deviceMutex_);
        deviceFd_ = fd;
        // Under the same lock as the new descriptor, so no Write can reach the device before its
        // settings are applied.
        AfterReopen(fd);
      }
      {
        std::lock_guard<std::mutex> lock(bufferMutex_);
        connected_ = true;
      }
      Notice(ReconnectedNotice());
    }
  }
}

void SerialReaderLink::GrantIfAsked() {
  {
    std::lock_guard<std::mutex> lock(handMutex_);
    if (!mainAsks_ || stopping_) return;
    mainAsks_ = false;
    mainReads_ = true;
    // A copy under handMutex_, so direct reads need not take deviceMutex_.
    mainFd_ = deviceFd_;
  }
  // The wait that asked watches the wake descriptor: end it, so the next
  // one watches the device.
  Wake();
}

bool SerialReaderLink::StepAside() {
  std::unique_lock<std::mutex> lock(handMutex_);
  unsigned long seen = waitsBegun_;
  while (mainReads_ && !stopping_) {
    handChanged_.wait_for(lock, std::chrono::duration<double>(kBusyCheck));
    if (!mainReads_ || stopping_) break;
    // A changed count means the main thread still waits regularly. If its last wait starts and
    // ends at 10 ms, the check at 50 ms sees a new count and the one at 100 ms sees none, so the
    // reader takes over 90 ms after that wait: just under two checks.
    if (waitsBegun_ != seen) {
      seen = waitsBegun_;
    } else if (mainWaiting_) {
      // One long wait: the program is idle, and its wait's end says when
      // to look again.
      readerSleeping_ = true;
      handChanged_.wait(lock, [this] { return !readerSleeping_ || stopping_ || !mainReads_; });
      readerSleeping_ = false;
      seen = waitsBegun_;
    } else {
      // No wait begun for a whole check and none running: the main thread
      // is busy, and the device must not fill up meanwhile.
      mainReads_ = false;
      mainFd_ = -1;
    }
  }
  return !stopping_;
}

void SerialReaderLink::WaitBegins() {
  if (!directReads_) return;
  bool ask = false;
  {
    std::lock_guard<std::mutex> lock(handMutex_);
    mainWaiting_ = true;
    ++waitsBegun_;
    // mainAsks_ stays set until the grant, so further waits before then do not kick again.
    if (!mainReads_ && !mainAsks_) ask = mainAsks_ = true;
  }
  if (ask) {
    std::uint64_t one = 1;
    (void)!write(kickFd_, &one, sizeof one);
  }
}

void SerialReaderLink::WaitEnds() {
  if (!directReads_) return;
  bool wake = false;
  {
    std::lock_guard<std::mutex> lock(handMutex_);
    mainWaiting_ = false;
    wake = readerSleeping_;
    // Cleared here because StepAside's sleep tests it: a notification alone would send the reader
    // back to sleep. When the reader is not sleeping, no notification is spent.
    readerSleeping_ = false;
  }
  if (wake) handChanged_.notify_all();
}

int SerialReaderLink::Fd() {
  if (directReads_) {
    std::lock_guard<std::mutex> lock(handMutex_);
    if (mainReads_) return mainFd_;
  }
  return wakeFd_;
}

int SerialReaderLink::ReadDirectly(std::unique_lock<std::mutex>& hand) {
  char bytes[4096];
  const unsigned long flushes = flushes_.load();
  const ssize_t n = read(mainFd_, bytes, sizeof bytes);
  if (n > 0) {
    // Store and not Receive: the main thread is already awake. What exceeds 4096 bytes leaves the
    // descriptor readable, so the next wait returns for it at once.
    Store(bytes, static_cast<std::size_t>(n), flushes);
    return 1;
  }
  // Usual right after a grant, when the wake came without data; the descriptor must be
  // non-blocking or the main thread would hang here.
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
  mainReads_ = false;
  mainFd_ = -1;
  // Released first so the notified reader can take the mutex at once. After -1 the caller no
  // longer holds it and must not look at mainReads_ again; the loop in Flush ends on the result
  // before doing so.
  hand.unlock();
  handChanged_.notify_all();
  return -1;
}

void SerialReaderLink::Receive(const char* bytes, std::size_t n, unsigned long flushes) {
  Store(bytes, n, flushes);
  Wake();
}

void SerialReaderLink::Store(const char* bytes, std::size_t n, unsigned long flushes) {
  std::lock_guard<std::mutex> lock(bufferMutex_);
  // Flush raises the count under this same mutex, so none can slip in between this test and the
  // copy.
  if (flushes != flushes_.load()) return;
  std::size_t room = ring_.size() - count_;
  // The oldest bytes are kept and the newest lost: with 16000 waiting, a read of 4096 finds room
  // for 384 and drops 3712.
  if (n > room) {
    overrun_ = true;
    n = room;
  }
  // Wraps at the end: with head_ 16380 and count_ 2, three bytes go to 16382, 16383 and 0.
  for (std::size_t i = 0; i < n; ++i) ring_[(head_ + count_ + i) % ring_.size()] = bytes[i];
  count_ += n;
}

void SerialReaderLink::Lose() {
  {
    std::lock_guard<std::mutex> lock(deviceMutex_);
    // The lock keeps a Write from using a descriptor being closed. A direct read cannot be under
    // way either, since StepAside keeps the reader from getting here while mainReads_ is set.
    if (deviceFd_ >= 0) CloseDevice(deviceFd_);
    deviceFd_ = -1;
  }
  {
    // What was received from a device that is gone is not worth reading.
    std::lock_guard<std::mutex> lock(bufferMutex_);
    head_ = 0;
    count_ = 0;
    connected_ = false;
  }
  Notice(name_ + " DISCONNECTED");
}

void SerialReaderLink::Notice(std::string text) {
  {
    std::lock_guard<std::mutex> lock(bufferMutex_);
    notices_.push_back(std::move(text));
  }
  // Woken only after the notice is queued, so the main thread finds it when it looks.
  Wake();
}

void SerialReaderLink::Wake() {
  std::uint64_t one = 1;
  (void)!write(wakeFd_, &one, sizeof one);
}

void SerialReaderLink::OnReadable() {
  if (directReads_) {
    std::unique_lock<std::mutex> hand(handMutex_);
    if (mainReads_) {
      // The wake descriptor is not drained on this path; a count left in it ends a wait once Fd()
      // returns that descriptor again.
      ReadDirectly(hand);
      return;
    }
  }
  std::uint64_t count = 0;
  (void)!read(wakeFd_, &count, sizeof count);
}

std::size_t SerialReaderLink::Waiting() {
  std::lock_guard<std::mutex> lock(bufferMutex_);
  return count_;
}

std::string SerialReaderLink::Read(std::size_t n) {
  std::lock_guard<std::mutex> lock(bufferMutex_);
  // Asking for more than is waiting gives what there is, possibly an empty string.
  n = std::min(n, count_);
  std::string out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) out += ring_[(head_ + i) % ring_.size()];
  head_ = (head_ + n) % ring_.size();
  count_ -= n;
  return out;
}

void SerialReaderLink::Write(std::string_view bytes) {
  std::lock_guard<std::mutex> lock(deviceMutex_);
  if (deviceFd_ < 0 || bytes.empty()) return;
  WriteDevice(deviceFd_, bytes);
}

void SerialReaderLink::Flush() {
  if (directReads_) {
    // What the device holds is waiting too.
    std::unique_lock<std::mutex> hand(handMutex_);
    while (mainReads_ && ReadDirectly(hand) > 0) continue;
  }
  if (directReads_) {
    // The reader thread may have the device: what it has not read yet is
    // dropped in the device, what it is reading now when it is stored.
    std::lock_guard<std::mutex> lock(deviceMutex_);
    if (deviceFd_ >= 0) tcflush(deviceFd_, TCIFLUSH);
  }
  std::lock_guard<std::mutex> lock(bufferMutex_);
  // Last of the three steps, after the device itself is emptied: it invalidates a read still in
  // flight. The overrun flag is cleared below because draining the device into the ring may have
  // set it.
  flushes_.fetch_add(1);
  head_ = 0;
  count_ = 0;
  overrun_ = false;
}

bool SerialReaderLink::Overrun() {
  std::lock_guard<std::mutex> lock(bufferMutex_);
  return overrun_;
}

std::vector<std::string> SerialReaderLink::TakeNotices() {
  std::lock_guard<std::mutex> lock(bufferMutex_);
  std::vector<std::string> out;
  out.swap(notices_);
  return out;
}

bool SerialReaderLink::Connected() {
  std::lock_guard<std::mutex> lock(bufferMutex_);
  return connected_;
}

}  // namespace klvd
