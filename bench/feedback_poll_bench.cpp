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
#include "virtual_line.h"

namespace {

constexpr double kWatchSeconds = 60;
const std::string kPoll = "P PFB VFB IMON PEXT\r";

using klvd::bench::CountingLink;
using klvd::bench::VirtualTime;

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

int Polls(const CountingLink& wire) {
  int polls = 0;
  for (std::size_t at = 0; (at = wire.sent.find(kPoll, at)) != std::string::npos; at += kPoll.size())
    ++polls;
  return polls;
}

void WatchFeedback(benchmark::State& state, const char* baudCode, int baud) {
  double pollsPerSecond = 0, wireLimit = 0, bytesPerPoll = 0;
  for (auto _ : state) {
    klvd::NullDisplay display(true);
    VirtualTime clock;
    EscLater keyboard(clock, kWatchSeconds);
    klvd::NoMouse mouse;
    klvd::NoSerialPorts serial;
    const klvd::Settings settings{};
    klvd::Platform platform{display, keyboard, mouse, clock, serial, settings};
    klvd::Program program{platform};
    std::string code = baudCode;
    klvd::MapBaudCode(klvd::BaudRateFromCode(code), program.comm);
    klvd::PacedDrive drive(baud);
    auto link = std::make_unique<CountingLink>(clock, drive);
    CountingLink& wire = *link;
    clock.nextEvent = [&drive](double now) {
      // The Esc ends a wait too, until it has come.
      return std::min(drive.NextByteTimeAfter(now),
                      now < kWatchSeconds ? kWatchSeconds : klvd::kForever);
    };
    program.drive.Port = std::move(link);

    klvd::ShowDriveFeedback(program, program.setup.JogSpeed);
    const int polls = Polls(wire);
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
