/*
 * Moves bytes from a device to a ring buffer on a background thread, for the main thread to
 * collect without waiting. RunReader polls the open descriptor and passes data to Receive; after
 * Lose it retries ReopenDevice until a descriptor comes back. deviceMutex_ guards use and
 * replacement of the descriptor, bufferMutex_ the ring, flags and notices, and the code here takes
 * them one after the other, never nested. New data and notices signal wakeFd_, while stopFd_ ends
 * the thread.
 */
#include "platform/serial_reader.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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
    pollfd room{fd, POLLOUT, 0};
    // The limit is for one wait, not the whole write: 10.0 * 1000 gives 10000 ms without room, so
    // a slow device that keeps taking bytes may take longer in total.
    int ready = poll(&room, 1, static_cast<int>(kWriteStallSeconds * 1000));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    if ((room.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return false;
  }
  return true;
}

SerialReaderLink::SerialReaderLink(std::string name)
    : name_(std::move(name)),
      wakeFd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      stopFd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      ring_(kReceiveBufferSize) {}

SerialReaderLink::~SerialReaderLink() {
  // The derived link has stopped the reader; stopping here would call its
  // hooks after it is gone.
  if (wakeFd_ >= 0) close(wakeFd_);
  if (stopFd_ >= 0) close(stopFd_);
}

void SerialReaderLink::StartReader(int deviceFd) {
  deviceFd_ = deviceFd;
  connected_ = true;
  // The terminate signals are the main thread's business.
  TerminateSignalsBlocked blocked;
  // A new thread inherits its creator's signal mask, so it has to be created while `blocked` is in
  // scope.
  reader_ = std::thread([this] { RunReader(); });
}

void SerialReaderLink::StopReader() {
  // A second call finds no joinable thread and deviceFd_ at -1, and so does nothing.
  if (reader_.joinable()) {
    std::uint64_t one = 1;
    // The stop descriptor is never drained: once set it ends every wait.
    (void)!write(stopFd_, &one, sizeof one);
    reader_.join();
  }
  // Locked only after the join: the reader may itself need this mutex in Lose, and holding it
  // while joining would deadlock.
  std::lock_guard<std::mutex> lock(deviceMutex_);
  if (deviceFd_ >= 0) CloseDevice(deviceFd_);
  deviceFd_ = -1;
}

void SerialReaderLink::RunReader() {
  char bytes[4096];
  for (;;) {
    if (deviceFd_ >= 0) {
      pollfd fds[2] = {{deviceFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
      if (poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        Lose();
        continue;
      }
      if (fds[1].revents != 0) return;
      // Data that came before a hang-up is still read first.
      if ((fds[0].revents & POLLIN) != 0) {
        // Zero bytes means end of file, which counts as a loss. EAGAIN and EINTR just lead back to
        // the poll, and a backlog over 4096 bytes is taken in further passes.
        ssize_t n = read(deviceFd_, bytes, sizeof bytes);
        if (n > 0) {
          Receive(bytes, static_cast<std::size_t>(n));
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
          Lose();
        }
      } else if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
        Lose();
      }
    } else {
      pollfd stop{stopFd_, POLLIN, 0};
      // The stop descriptor doubles as a timer: 0.5 * 1000 gives 500 ms between attempts, and a
      // stop request ends the pause at once.
      int ready = poll(&stop, 1, static_cast<int>(kReopenInterval * 1000));
      if (ready > 0) return;
      if (ready < 0 && errno != EINTR) return;
      int fd = ReopenDevice();
      reopenAttempts_.fetch_add(1);
      if (fd < 0) continue;
      {
        std::lock_guard<std::mutex> lock(deviceMutex_);
        deviceFd_ = fd;
        // Still under deviceMutex_, so no Write from the main thread gets in before the settings.
        // An override must not call Write, which would lock the same mutex again.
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

void SerialReaderLink::Receive(const char* bytes, std::size_t n) {
  {
    std::lock_guard<std::mutex> lock(bufferMutex_);
    std::size_t room = ring_.size() - count_;
    // When full, the newest bytes are dropped and the oldest kept: with 16000 of 16384 used, 384
    // of 4096 arriving bytes fit and 3712 are lost.
    if (n > room) {
      overrun_ = true;
      n = room;
    }
    // Indexes wrap at the ring's end: with head_ 16380 and count_ 10, the next byte goes to 16390
    // % 16384 = 6.
    for (std::size_t i = 0; i < n; ++i) ring_[(head_ + count_ + i) % ring_.size()] = bytes[i];
    count_ += n;
  }
  Wake();
}

void SerialReaderLink::Lose() {
  {
    // Closing under the mutex keeps Write from using a descriptor number that is closed or already
    // reused.
    std::lock_guard<std::mutex> lock(deviceMutex_);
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
  Wake();
}

void SerialReaderLink::Wake() {
  std::uint64_t one = 1;
  (void)!write(wakeFd_, &one, sizeof one);
}

void SerialReaderLink::OnReadable() {
  // One read resets the eventfd's counter however many Wake calls added to it, so several arrivals
  // may give a single wakeup.
  std::uint64_t count = 0;
  (void)!read(wakeFd_, &count, sizeof count);
}

std::size_t SerialReaderLink::Waiting() {
  std::lock_guard<std::mutex> lock(bufferMutex_);
  return count_;
}

std::string SerialReaderLink::Read(std::size_t n) {
  std::lock_guard<std::mutex> lock(bufferMutex_);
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
  std::lock_guard<std::mutex> lock(bufferMutex_);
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
