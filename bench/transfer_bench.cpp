// Transmitting a 2000-line variables file to the simulated drive, on virtual
// time: how long the transfer keeps the line busy compared with an ideal
// client that writes each line, waits for its echo, sends the carriage
// return and waits for the prompt, and does nothing else.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "sim/paced_link.h"
#include "sim/sim_link.h"
#include "transfer_kit.h"

namespace {

constexpr int kLines = 2000;

// Virtual time: a wait ends at its deadline or when the drive's next byte
// arrives, whichever is first.
class DriveClock : public klvd::Clock {
 public:
  explicit DriveClock(klvd::PacedDrive& drive) : drive_(drive) {}
  double Now() override { return now; }
  void WaitUntil(double deadline) override {
    const double next = std::min(deadline, drive_.NextByteTimeAfter(now));
    if (next == klvd::kForever) std::abort();  // nothing could end this wait
    now = std::max(now, next);
  }
  double now = 0;

 private:
  klvd::PacedDrive& drive_;
};

// Seconds the program's TransmitEditor takes, READY check included.
double ProgramTransfer(int baud, const char* baudCode, const std::vector<std::string>& lines,
                       klvd::TransmitResult& result) {
  klvd::PacedDrive drive(baud);
  DriveClock clock(drive);
  const double start = clock.now;
  std::unique_ptr<klvd::SerialLink> port = std::make_unique<klvd::SimLink>(clock, drive, baud);
  result = klvd::bench::ProgramTransmit(clock, port, baudCode, lines);
  return clock.now - start;
}

void BM_TransmitVariables(benchmark::State& state, int baud, const char* baudCode) {
  const std::vector<std::string> lines = klvd::bench::VariablesFile(kLines);
  double programSeconds = 0;
  klvd::TransmitResult result = klvd::TransmitResult::Completed;
  for (auto _ : state) programSeconds = ProgramTransfer(baud, baudCode, lines, result);
  if (result != klvd::TransmitResult::Completed) {
    state.SkipWithError("the transfer did not complete");
    return;
  }
  const double ideal = klvd::bench::StopAndWaitTransfer(baud, lines);
  state.counters["virtual_s"] = programSeconds;
  state.counters["ideal_s"] = ideal;
  state.counters["ratio_to_ideal"] = programSeconds / ideal;
}

BENCHMARK_CAPTURE(BM_TransmitVariables, baud19200, 19200, "1")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TransmitVariables, baud9600, 9600, "2")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
