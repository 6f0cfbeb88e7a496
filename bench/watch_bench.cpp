// The watch's sampling rate on virtual time against the simulated drive at
// 9600 and 19200 baud, for one variable and for four: samples per second
// against the wire limit, the rate at which the drive's answer bytes alone
// (echo, a 12-character field a name, line end, prompt) fill the line at 10
// bits a character. One run draws the chart as well, to show that the
// pictures do not slow the polls.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "drivelink/serial.h"
#include "drivelink/variable_poll.h"
#include "platform/clock.h"
#include "platform/null_devices.h"
#include "platform/platform.h"
#include "platform/serial_port.h"
#include "scope/watch_run.h"
#include "shell/configuration.h"
#include "shell/program.h"
#include "sim/paced_link.h"
#include "virtual_line.h"

namespace {

constexpr double kWatchSeconds = 60;

// A display that shows nothing but counts the chart's pictures.
class CountingDisplay : public klvd::NullDisplay {
 public:
  CountingDisplay() : NullDisplay(true) {}
  void ShowPicture(const klvd::FrameBuffer&) override { ++pictures; }
  long pictures = 0;
};

void WatchVariables(benchmark::State& state, const std::vector<std::string>& names,
                    const char* baudCode, int baud, bool draw) {
  const std::string command = klvd::PollCommandFor(names);
  double samplesPerSecond = 0, bytesPerSample = 0, unanswered = 0, pictures = 0;
  for (auto _ : state) {
    CountingDisplay display;
    klvd::bench::VirtualTime clock;
    klvd::NoKeys keyboard;
    klvd::NoMouse mouse;
    klvd::NoSerialPorts serial;
    const klvd::Settings settings{};
    klvd::Platform platform{display, keyboard, mouse, clock, serial, settings};
    klvd::Program program{platform};
    std::string code = baudCode;
    klvd::MapBaudCode(klvd::BaudRateFromCode(code), program.comm);
    klvd::PacedDrive drive(baud);
    auto link = std::make_unique<klvd::bench::CountingLink>(clock, drive);
    klvd::bench::CountingLink& wire = *link;
    clock.nextEvent = [&drive](double now) { return drive.NextByteTimeAfter(now); };
    program.drive.Port = std::move(link);

    klvd::WatchRequest request;
    request.names = names;
    request.seconds = kWatchSeconds;
    request.draw = draw;
    request.line = "SIM AT " + std::to_string(baud) + " BAUD";
    request.baud = baud;
    const klvd::WatchResult result =
        klvd::RunWatch(program, program.scope.plotFont, request, nullptr, {});
    if (result.end != klvd::WatchEnd::Time) state.SkipWithError("the watch did not run its time");
    if (result.answered == 0) state.SkipWithError("no poll was answered");
    samplesPerSecond = static_cast<double>(result.answered) / clock.now;
    bytesPerSample =
        static_cast<double>(wire.bytesFromDrive) / static_cast<double>(result.answered);
    unanswered = static_cast<double>(result.unanswered);
    pictures = static_cast<double>(display.pictures);
  }
  const double wireLimit = klvd::PollWireLimit(baud, command, names.size());
  state.counters["samples_per_s"] = samplesPerSecond;
  state.counters["wire_limit_per_s"] = wireLimit;
  state.counters["ratio_to_wire"] = samplesPerSecond / wireLimit;
  state.counters["drive_bytes_per_sample"] = bytesPerSample;
  state.counters["unanswered"] = unanswered;
  if (draw) state.counters["pictures"] = pictures;
}

const std::vector<std::string> kOne = {"PFB"};
const std::vector<std::string> kFour = {"PFB", "VFB", "IMON", "PEXT"};

void BM_WatchOne9600(benchmark::State& state) { WatchVariables(state, kOne, "2", 9600, false); }
void BM_WatchOne19200(benchmark::State& state) { WatchVariables(state, kOne, "1", 19200, false); }
void BM_WatchFour9600(benchmark::State& state) { WatchVariables(state, kFour, "2", 9600, false); }
void BM_WatchFour19200(benchmark::State& state) { WatchVariables(state, kFour, "1", 19200, false); }
void BM_WatchFourDrawn19200(benchmark::State& state) {
  WatchVariables(state, kFour, "1", 19200, true);
}

BENCHMARK(BM_WatchOne9600)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WatchOne19200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WatchFour9600)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WatchFour19200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WatchFourDrawn19200)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
