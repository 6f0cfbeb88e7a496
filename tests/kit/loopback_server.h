// A listening socket on 127.0.0.1 and the one connection it accepted: the
// far end of a network serial link in a test.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace klvd::test {

// A descriptor is -1 while closed, so Drop and StopListening can be repeated. The kernel queues a
// connection made before Accept, so one thread can open the link first and accept it afterwards.
class LoopbackServer {
 public:
  // Port 0: any free port. `scheme` names the link ("tcp", "rfc2217").
  explicit LoopbackServer(std::string scheme, int port = 0) : scheme_(std::move(scheme)) { Listen(port); }
  ~LoopbackServer() {
    Drop();
    StopListening();
  }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // On failure listening() turns false and port_ keeps its old value. After StopListening, passing
  // port() reopens the same address.
  void Listen(int port) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int on = 1;
    // Lets a fixed port be bound again while earlier connections on it are still in TIME_WAIT.
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 4) != 0) {
      close(listener_);
      listener_ = -1;
      return;
    }
    socklen_t size = sizeof address;
    // For port 0 the kernel chose the number; reading it back gives port() and Text() the real
    // one.
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
  }
  void StopListening() {
    if (listener_ >= 0) close(listener_);
    listener_ = -1;
  }
  bool Accept() {
    pollfd pfd{listener_, POLLIN, 0};
    // Gives up after 10 seconds, so a client that never connects yields false instead of a hang.
    if (poll(&pfd, 1, 10000) != 1) return false;
    peer_ = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    return peer_ >= 0;
  }
  void Drop() {
    if (peer_ >= 0) close(peer_);
    peer_ = -1;
  }

  void Send(const std::string& bytes) const {
    // MSG_NOSIGNAL turns a closed connection into a failed assertion instead of a SIGPIPE that
    // ends the test program.
    ASSERT_EQ(send(peer_, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
  }
  // `n` bytes, or fewer when none come for 5 seconds.
  std::string Receive(std::size_t n) const {
    std::string got;
    char buffer[4096];
    while (got.size() < n) {
      pollfd pfd{peer_, POLLIN, 0};
      if (poll(&pfd, 1, 5000) <= 0) break;
      // Capped at what is still missing, so later bytes stay in the socket: with n 5 and 3
      // received, at most 2 are read.
      ssize_t r = recv(peer_, buffer, std::min(sizeof buffer, n - got.size()), 0);
      if (r <= 0) break;
      got.append(buffer, static_cast<std::size_t>(r));
    }
    return got;
  }
  // Everything that arrives until the line has been quiet for `quiet` seconds.
  std::string ReceiveAll(double quiet = 0.3) const {
    std::string got;
    char buffer[4096];
    for (;;) {
      pollfd pfd{peer_, POLLIN, 0};
      // The wait starts afresh after each chunk; 0.3 becomes 300 ms.
      if (poll(&pfd, 1, static_cast<int>(quiet * 1000)) <= 0) break;
      ssize_t r = recv(peer_, buffer, sizeof buffer, 0);
      if (r <= 0) break;
      got.append(buffer, static_cast<std::size_t>(r));
    }
    return got;
  }

  bool listening() const { return listener_ >= 0; }
  int port() const { return port_; }
  std::string Text() const { return scheme_ + ":127.0.0.1:" + std::to_string(port_); }

 private:
  std::string scheme_;
  int listener_ = -1;
  int peer_ = -1;
  int port_ = 0;
};

}  // namespace klvd::test
