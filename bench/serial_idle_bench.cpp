// CPU an idle program uses with a serial port open: a tty link on a
// pseudo-terminal (its reader thread running) registered with the real
// clock, while the main thread waits 10 s as the main loop does. Reported as
// per cent of one core over the whole process (user + system time).
#include <benchmark/benchmark.h>
#include <pty.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/real_clock.h"
#include "platform/serial_tty.h"

namespace {

constexpr double kIdleSeconds = 10.0;

double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// `tick`: the loop's own deadline step (kForever: it waits for input only).
void RunIdle(benchmark::State& state, double tick) {
  int master = -1, slave = -1;
  char name[256];
  if (openpty(&master, &slave, name, nullptr, nullptr) != 0) std::abort();
  klvd::SerialOpenResult opened = klvd::TtySerialLink::Open(name, 9600);
  if (opened.error != 0) {
    state.SkipWithError(("cannot open the pty: " + opened.detail).c_str());
    return;
  }
  auto* link = static_cast<klvd::TtySerialLink*>(opened.link.get());
  klvd::RealClock clock;
  clock.AddWakeSource(link);
  double cpu = 0, wall = 0;
  long long wakes = 0;
  for (auto _ : state) {
    double cpuBefore = ProcessCpuSeconds();
    double start = clock.Now();
    double end = start + kIdleSeconds;
    while (clock.Now() < end) {
      clock.WaitUntil(std::min(end, clock.Now() + tick));
      if (link->Waiting() > 0) link->Read(link->Waiting());
      ++wakes;
    }
    wall = clock.Now() - start;
    cpu = ProcessCpuSeconds() - cpuBefore;
  }
  clock.RemoveWakeSource(link);
  opened.link.reset();
  close(slave);
  close(master);
  state.counters["cpu_pct_of_core"] = 100.0 * cpu / wall;
  state.counters["cpu_ms"] = cpu * 1000;
  state.counters["loop_passes"] = static_cast<double>(wakes);
}

void BM_SerialIdleWaitForInput(benchmark::State& state) { RunIdle(state, klvd::kForever); }
// A loop that also wakes every PC timer tick (55 ms) to look at the clock.
void BM_SerialIdleTickLoop(benchmark::State& state) { RunIdle(state, 0.055); }

BENCHMARK(BM_SerialIdleWaitForInput)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_SerialIdleTickLoop)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
