#include "kit/device_holder.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/real_clock.h"

namespace klvd {

namespace {

std::string ProcFile(pid_t pid, const char* name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + name);
  std::string text;
  std::getline(in, text);
  return text;
}

// Polls for up to 30 s (a loaded machine may be slow to start a program).
bool Eventually(bool (*condition)(pid_t), pid_t pid) {
  double giveUp = MonotonicSeconds() + 30;
  while (!condition(pid)) {
    if (MonotonicSeconds() > giveUp) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace

DeviceHolder::DeviceHolder(const std::string& device) {
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("cannot fork");
  if (pid_ == 0) {
    // It goes with the test, even one that crashes, and keeps none of the
    // test's descriptors (a test runner waits for its output pipes to close).
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    int fd = device.empty() ? open("/dev/null", O_RDONLY) : open(device.c_str(), O_RDWR | O_NOCTTY);
    int null = open("/dev/null", O_WRONLY);
    if (fd < 0 || null < 0 || dup2(fd, 0) < 0 || dup2(null, 1) < 0 || dup2(null, 2) < 0) _exit(126);
    closefrom(3);
    execlp("sleep", "sleep", "600", static_cast<char*>(nullptr));
    _exit(127);
  }
  if (!Eventually([](pid_t pid) { return ProcFile(pid, "comm") == "sleep"; }, pid_)) {
    throw std::runtime_error("sleep did not start");
  }
}

DeviceHolder::~DeviceHolder() {
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

pid_t MakeZombie() {
  pid_t child = fork();
  if (child < 0) throw std::runtime_error("cannot fork");
  if (child == 0) _exit(0);
  auto zombie = [](pid_t pid) {
    std::string stat = ProcFile(pid, "stat");
    std::size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
  };
  if (!Eventually(zombie, child)) throw std::runtime_error("the child did not become a zombie");
  return child;
}

pid_t EndedPid() {
  pid_t child = fork();
  if (child < 0) throw std::runtime_error("cannot fork");
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

}  // namespace klvd
