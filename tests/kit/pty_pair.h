// A pseudo-terminal pair for the serial tests: the test holds the master
// side, the link under test opens the slave by its path.
#pragma once

#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <string>

namespace klvd {

struct Pty {
  int master = -1;
  int slave = -1;
  std::string slavePath;

  Pty() {
    char name[256];
    if (openpty(&master, &slave, name, nullptr, nullptr) == 0) slavePath = name;
  }
  ~Pty() { Close(); }
  void Close() {
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
    slave = master = -1;
  }
  speed_t Speed() const {
    termios line{};
    tcgetattr(slave, &line);
    return cfgetospeed(&line);
  }
  void Send(const std::string& bytes) const {
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = write(master, bytes.data() + done, bytes.size() - done);
      if (n <= 0) return;
      done += static_cast<std::size_t>(n);
    }
  }
  // Reads until n bytes came or nothing more comes for 5 s.
  std::string Receive(std::size_t n) const {
    std::string got;
    char buffer[4096];
    while (got.size() < n) {
      pollfd pfd{master, POLLIN, 0};
      if (poll(&pfd, 1, 5000) <= 0) break;
      ssize_t r = read(master, buffer, std::min(sizeof buffer, n - got.size()));
      if (r <= 0) break;
      got.append(buffer, static_cast<std::size_t>(r));
    }
    return got;
  }
};

}  // namespace klvd
