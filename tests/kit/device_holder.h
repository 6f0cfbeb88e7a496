// Real processes as other programs around a serial device: one that holds
// it open (as minicom would), one that lives without it, a zombie and a pid
// that has ended, for the lock and port-state tests.
#pragma once

#include <sys/types.h>

#include <string>

namespace klvd {

// `sleep` running with `device` open as its standard input ("" for none;
// nothing else is inherited), killed and reaped when this goes. The
// constructor returns once the program runs (its name is "sleep").
class DeviceHolder {
 public:
  explicit DeviceHolder(const std::string& device);
  ~DeviceHolder();
  DeviceHolder(const DeviceHolder&) = delete;
  DeviceHolder& operator=(const DeviceHolder&) = delete;

  pid_t Pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

// A child that has ended and is not waited for, once /proc shows it as a
// zombie; the caller reaps it (waitpid).
pid_t MakeZombie();

// The pid of a child that has ended and been reaped.
pid_t EndedPid();

}  // namespace klvd
