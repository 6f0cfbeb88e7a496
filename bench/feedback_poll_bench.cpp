// The feedback screen's polling rate on virtual time against the simulated
// drive at 19200 and 9600 baud: polls per second, and the wire limit, the
// rate at which the drive's answer bytes alone (echo, four 12-character
// fields, line end, prompt) fill the line at 10 bits a character.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "drivelink/serial.h"
#include "platform/clock.h"
#include "platform/null_devices.h"
#include "platform/platform.h"
#include "platform/serial_port.h"
#include "setup/feedback_screen.h"
#include "shell/configuration.h"
#include "shell/program.h"
#include "sim/paced_link.h"

namespace {

constexpr double kWatchSeconds = 60;
const std::string kPoll = "P PFB VFB IMON PEXT\r";

class VirtualTime : public klvd::Clock {
 public:
  double Now() override { return now; }
  void WaitUntil(double deadline) override {
    const double next = std::min(deadline, nextEvent ? nextEvent(now) : klvd::kForever);
    if (next == klvd::kForever) std::abort();  // nothing could ever end this wait
    now = std::max(now, next);
  }
  double now = 0;
  std::function<double(double)> nextEvent;
};

// Esc once the screen has been watched for kWatchSeconds.
class EscLater : public klvd::Keyboard {
 public:
  EscLater(VirtualTime& clock, double at) : clock_(clock), at_(at) {}
  int Poll() override {
    if (!KeyWaiting()) return 0;
    pressed_ = true;
    return 27;
  }
  bool KeyWaiting() override { return !pressed_ && clock_.now >= at_; }

 private:
  VirtualTime& clock_;
  double at_;
  bool pressed_ = false;
};

// The simulated drive's line, counting the polls sent and the bytes the
// drive answered.
class CountingLink : public klvd::SerialLink {
 public:
  CountingLink(VirtualTime& clock, klvd::PacedDrive& drive) : clock_(clock), drive_(drive) {}
  std::size_t Waiting() override { return drive_.Available(clock_.now); }
  std::string Read(std::size_t n) override {
    std::string bytes = drive_.Read(n, clock_.now);
    bytesFromDrive += static_cast<long long>(bytes.size());
    return bytes;
  }
  void Write(std::string_view bytes) override {
    sent += bytes;
    drive_.Write(bytes, clock_.now);
  }
  void Flush() override { drive_.Read(drive_.Available(clock_.now), clock_.now); }
  bool Overrun() override { return false; }
  bool SetBaud(int baud) override {
    drive_.SetBaud(baud);
    return true;
  }
  std::vector<std::string> TakeNotices() override { return {}; }

  int Polls() const {
    int polls = 0;
    for (std::size_t at = 0; (at = sent.find(kPoll, at)) != std::string::npos; at += kPoll.size())
      ++polls;
    return polls;
  }

  std::string sent;
  long long bytesFromDrive = 0;

 private:
  VirtualTime& clock_;
  klvd::PacedDrive& drive_;
};

void WatchFeedback(benchmark::State& state, const char* baudCode, int baud) {
  double pollsPerSecond = 0, wireLimit = 0, bytesPerPoll = 0;
  for (auto _ : state) {
    klvd::NullDisplay display(true);
    VirtualTime clock;
    EscLater keyboard(clock, kWatchSeconds);
    klvd::NoMouse mouse;
    klvd::NoSerialPorts serial;
    klvd::Platform platform{display, keyboard, mouse, clock, serial};
    klvd::Program program{platform};
    std::string code = baudCode;
    klvd::MapBaudCode(code, program.comm);
    klvd::PacedDrive drive(baud);
    auto link = std::make_unique<CountingLink>(clock, drive);
    CountingLink& wire = *link;
    clock.nextEvent = [&drive](double now) {
      // The Esc ends a wait too, until it has come.
      return std::min(drive.NextByteTimeAfter(now),
                      now < kWatchSeconds ? kWatchSeconds : klvd::kForever);
    };
    program.drive.Port = std::move(link);

    klvd::ShowDriveFeedback(program);
    const int polls = wire.Polls();
    if (polls == 0) state.SkipWithError("no poll was made");
    pollsPerSecond = polls / clock.now;
    bytesPerPoll = static_cast<double>(wire.bytesFromDrive) / polls;
    wireLimit = baud / (10.0 * bytesPerPoll);
  }
  state.counters["polls_per_s"] = pollsPerSecond;
  state.counters["wire_limit_per_s"] = wireLimit;
  state.counters["drive_bytes_per_poll"] = bytesPerPoll;
  state.counters["ratio_to_wire"] = pollsPerSecond / wireLimit;
}

void BM_FeedbackPolls19200(benchmark::State& state) { WatchFeedback(state, "1", 19200); }
void BM_FeedbackPolls9600(benchmark::State& state) { WatchFeedback(state, "2", 9600); }

BENCHMARK(BM_FeedbackPolls19200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FeedbackPolls9600)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
