// What the fuzz targets share: a Program on absent devices whose keyboard
// always has Enter waiting (every box closes at once), a clock that moves a
// millisecond each time it is read and jumps to the deadline of a wait, and
// a drive line whose bytes come from the fuzzer's input in chunks.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <functional>
#include <string>
#include <string_view>

#include "platform/null_devices.h"
#include "platform/platform.h"
#include "shell/program.h"

namespace klvd::fuzz {

// A broken promise: names the line of the check, then stops as a crash so
// the fuzzer keeps the input.
inline void Require(bool condition, const char* file = __builtin_FILE(),
                    int line = __builtin_LINE()) {
  if (condition) return;
  std::fprintf(stderr, "check failed at %s:%d\n", file, line);
  __builtin_trap();
}

class EnterKeyboard : public Keyboard {
 public:
  int Poll() override { return 13; }
  bool KeyWaiting() override { return true; }
};

// A wait ends at its deadline or at the next arrival on the line, whichever
// comes first, as a real wait is woken by data.
class SteppingClock : public Clock {
 public:
  double Now() override { return now += 0.001; }
  void WaitUntil(double deadline) override {
    if (nextEvent) deadline = std::min(deadline, nextEvent(now));
    if (deadline > now && deadline != kForever) now = deadline;
  }
  double now = 0;
  std::function<double(double)> nextEvent;
};

// The drive's side of the line: chunk i of `bytes` becomes readable at
// start + i * spacing seconds. What the program writes is kept.
class FedLink : public SerialLink {
 public:
  FedLink(Clock& clock, std::string bytes, std::size_t chunk, double spacing)
      : clock_(clock), bytes_(std::move(bytes)), chunk_(std::max<std::size_t>(chunk, 1)),
        spacing_(spacing), start_(clock.Now()) {}
  std::size_t Waiting() override {
    Arrive();
    return buffer_.size();
  }
  std::string Read(std::size_t n) override {
    Arrive();
    std::string out = buffer_.substr(0, n);
    buffer_.erase(0, out.size());
    return out;
  }
  void Write(std::string_view bytes) override { written.append(bytes); }
  void Flush() override {
    Arrive();
    buffer_.clear();
  }
  bool Overrun() override { return false; }
  bool SetBaud(int) override { return true; }
  std::vector<std::string> TakeNotices() override { return {}; }

  // When the next chunk not yet arrived at `now` arrives, kForever when none.
  double NextArrival(double now) const {
    std::size_t next = delivered_ / chunk_ + (delivered_ % chunk_ != 0 ? 1 : 0);
    if (next * chunk_ >= bytes_.size()) return kForever;
    double at = start_ + static_cast<double>(next) * spacing_;
    return at > now ? at : now;
  }

  std::string written;

 private:
  void Arrive() {
    double elapsed = clock_.Now() - start_;
    std::size_t chunks = elapsed < 0 ? 0 : static_cast<std::size_t>(elapsed / spacing_) + 1;
    std::size_t due = std::min(bytes_.size(), chunks * chunk_);
    if (due > delivered_) {
      buffer_.append(bytes_, delivered_, due - delivered_);
      delivered_ = due;
    }
  }
  Clock& clock_;
  std::string bytes_;
  std::size_t chunk_;
  double spacing_;
  double start_;
  std::size_t delivered_ = 0;
  std::string buffer_;
};

// A Program on absent devices with the stepping clock.
struct Rig {
  // Puts a fed line on the program's port and lets waits end at its
  // arrivals.
  FedLink& Feed(std::string bytes, std::size_t chunk, double spacing) {
    auto link = std::make_unique<FedLink>(clock, std::move(bytes), chunk, spacing);
    FedLink& fed = *link;
    program.drive.Port = std::move(link);
    clock.nextEvent = [&fed](double now) { return fed.NextArrival(now); };
    return fed;
  }

  NullDisplay display{true};
  EnterKeyboard keyboard;
  NoMouse mouse;
  SteppingClock clock;
  NoSerialPorts serial;
  Settings settings;
  Platform platform{display, keyboard, mouse, clock, serial, settings};
  Program program{platform};
};

// A scratch folder for the whole run, removed at exit.
inline const std::string& ScratchDir() {
  static const std::string path = [] {
    static char dir[] = "/tmp/klvd-fuzz-XXXXXX";
    if (mkdtemp(dir) == nullptr) std::abort();
    std::atexit([] {
      std::error_code error;
      std::filesystem::remove_all(dir, error);
    });
    return std::string(dir) + "/";
  }();
  return path;
}

}  // namespace klvd::fuzz
