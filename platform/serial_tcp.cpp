/*
 * Turns "HOST:PORT" text into a connected non-blocking socket and runs it as a reader link.
 * ParseNetworkText splits and checks the text, and Connect resolves the host and tries its
 * addresses in turn. TcpSerialLink::Open connects first, then builds the link and starts the
 * reader on the socket. From then on SerialReaderLink calls the hooks at the end to write, close
 * and reconnect, the last through Connect again with a shorter limit.
 */
#include "platform/serial_tcp.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <utility>

#include "platform/real_clock.h"

namespace klvd {
namespace {

// Seconds each reconnect attempt waits for the server.
constexpr double kReconnectSeconds = 2.0;

}  // namespace

bool ParseNetworkText(const std::string& text, std::string* host, std::string* port) {
  const std::size_t scheme = text.find(':');
  if (scheme == std::string::npos) return false;
  std::string rest = text.substr(scheme + 1);
  std::size_t colon;
  // For "[::1]:3333" close is 4, so the host is the 3 characters "::1", colon is 5 and the port is
  // "3333".
  if (!rest.empty() && rest.front() == '[') {
    std::size_t close = rest.find(']');
    if (close == std::string::npos || close + 1 >= rest.size() || rest[close + 1] != ':') return false;
    *host = rest.substr(1, close - 1);
    colon = close + 1;
  } else {
    colon = rest.find(':');
    // Without brackets a second colon is refused, since it would be unclear where an IPv6 address
    // ends and the port begins.
    if (colon == std::string::npos || rest.find(':', colon + 1) != std::string::npos) return false;
    *host = rest.substr(0, colon);
  }
  *port = rest.substr(colon + 1);
  // Both outputs are already written here, so they mean nothing when false is returned. Five
  // digits at most keep the sum below within 99999, far from overflow.
  if (host->empty() || port->empty() || port->size() > 5) return false;
  long number = 0;
  for (char c : *port) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + (c - '0');
  }
  return number >= 1 && number <= 65535;
}

namespace {

struct Connection {
  int fd = -1;
  SerialOpenResult failure;
};

void SetOptions(int fd) {
  int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  // A server that vanishes without closing is noticed within about 25 s.
  setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
  // The first probe goes out after 10 s of silence, and three unanswered ones 5 s apart make 10 +
  // 3 * 5 = 25 s.
  int idle = 10, interval = 5, count = 3;
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
}

// Connects without blocking past `seconds`; a readable `stopFd` (or -1)
// abandons the attempt.
Connection Connect(const std::string& host, const std::string& port, double seconds, int stopFd) {
  Connection result;
  const std::string where = host + ":" + port;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0 || found == nullptr) {
    result.failure = {54, "CANNOT FIND HOST " + host, nullptr};
    return result;
  }
  bool refused = false;
  // One deadline serves all addresses: if the first uses 4 of 5 seconds, the others share the 1
  // that is left.
  double deadline = MonotonicSeconds() + seconds;
  for (addrinfo* at = found; at != nullptr && result.fd < 0; at = at->ai_next) {
    int fd = socket(at->ai_family, at->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, at->ai_protocol);
    if (fd < 0) continue;
    // A non-blocking connect normally reports EINPROGRESS; the loop then waits until the socket is
    // writable, which marks the attempt's end, good or bad.
    int error = connect(fd, at->ai_addr, at->ai_addrlen) == 0 ? 0 : errno;
    while (error == EINPROGRESS || error == EINTR) {
      double left = deadline - MonotonicSeconds();
      if (left <= 0) {
        error = ETIMEDOUT;
        break;
      }
      pollfd fds[2] = {{fd, POLLOUT, 0}, {stopFd, POLLIN, 0}};
      // Rounding up matters: 0.4 ms left becomes 1 ms, where truncating to 0 would make the loop
      // spin. Without a stop descriptor only the first entry is polled.
      int ready = poll(fds, stopFd >= 0 ? 2 : 1, static_cast<int>(std::ceil(left * 1000)));
      if (ready < 0) {
        error = errno == EINTR ? EINPROGRESS : errno;
        continue;
      }
      if (ready == 0) continue;
      if (stopFd >= 0 && fds[1].revents != 0) {
        error = ECANCELED;
        break;
      }
      socklen_t size = sizeof error;
      // SO_ERROR holds the outcome: 0 for connected, which ends the loop, or the reason for the
      // failure.
      if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) error = errno;
    }
    if (error == 0) {
      SetOptions(fd);
      result.fd = fd;
    } else {
      if (error == ECONNREFUSED) refused = true;
      close(fd);
      // A stop request abandons the remaining addresses too, so that StopReader's join is not held
      // up.
      if (error == ECANCELED) break;
    }
  }
  freeaddrinfo(found);
  if (result.fd < 0) {
    // One refusal among the addresses decides the text, even if others timed out.
    result.failure = {54, refused ? "CONNECTION REFUSED BY " + where : "NO ANSWER FROM " + where,
                      nullptr};
  }
  return result;
}

}  // namespace

bool IsTcpText(const std::string& text) {
  return text.size() >= 4 && strncasecmp(text.c_str(), "tcp:", 4) == 0;
}

SerialOpenResult TcpSerialLink::Open(const std::string& text, int baud) {
  std::string host, port;
  // ParseNetworkText accepts any scheme, so the prefix needs its own check.
  if (!IsTcpText(text) || !ParseNetworkText(text, &host, &port)) return {5, text + " IS NOT tcp:HOST:PORT", nullptr};
  if (!IsStandardBaud(baud)) {
    return {5, text + " CANNOT RUN AT " + std::to_string(baud) + " BAUD", nullptr};
  }
  Connection connection = Connect(host, port, kTcpConnectSeconds, -1);
  if (connection.fd < 0) return std::move(connection.failure);
  std::unique_ptr<TcpSerialLink> link(new TcpSerialLink(text, host, port));
  link->StartReader(connection.fd);
  return {0, "", std::move(link)};
}

int TcpSerialLink::ConnectTo(const std::string& host, const std::string& port,
                             SerialOpenResult* failure) {
  Connection connection = Connect(host, port, kTcpConnectSeconds, -1);
  if (connection.fd < 0) *failure = std::move(connection.failure);
  return connection.fd;
}

TcpSerialLink::TcpSerialLink(std::string text, std::string host, std::string port)
    : SerialReaderLink(std::move(text)), host_(std::move(host)), port_(std::move(port)) {}

// The base destructor would be too late, as the hooks below would be gone. A class derived from
// this one that overrides hooks must likewise stop the reader in its own destructor.
TcpSerialLink::~TcpSerialLink() { StopReader(); }

bool TcpSerialLink::SetBaud(int baud) { return IsStandardBaud(baud); }

bool TcpSerialLink::WriteDevice(int fd, std::string_view bytes) { return WriteFully(fd, bytes, true); }

void TcpSerialLink::CloseDevice(int fd) { close(fd); }

// The failure text is dropped; the -1 alone makes the reader try again later.
int TcpSerialLink::ReopenDevice() { return Connect(host_, port_, kReconnectSeconds, StopFd()).fd; }

}  // namespace klvd
