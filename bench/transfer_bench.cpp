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

#include "drivelink/exchange.h"
#include "drivelink/transmit.h"
#include "editor/editor_buffer.h"
#include "headless_program.h"
#include "shell/configuration.h"
#include "sim/paced_link.h"
#include "sim/sim_link.h"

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

// What the drive's DUMP would give back: writable variables at their values.
std::vector<std::string> VariablesFile() {
  static const char* const kVars[] = {"ACC=1000", "DEC=1000",  "ICONT=50", "ILIM=100",
                                      "KP=20",    "KV=150",    "KVI=10",   "MSPEED=3000",
                                      "VLIM=4000", "ENCOUT=1024"};
  std::vector<std::string> lines;
  for (int i = 0; i < kLines; ++i) lines.push_back(kVars[i % std::size(kVars)]);
  return lines;
}

// Seconds the program's TransmitEditor takes, READY check included.
double ProgramTransfer(int baud, const char* baudCode, const std::vector<std::string>& lines,
                       klvd::TransmitResult& result) {
  klvd::PacedDrive drive(baud);
  DriveClock clock(drive);
  klvd::bench::NullDisplay display;
  klvd::bench::NoKeys keyboard;
  klvd::bench::NoMouse mouse;
  klvd::NoSerialPorts serial;
  klvd::Platform platform{display, keyboard, mouse, clock, serial};
  auto program = std::make_unique<klvd::Program>(platform);
  std::string code = baudCode;
  klvd::MapBaudCode(code, program->comm);
  program->drive.Port = std::make_unique<klvd::SimLink>(clock, drive, baud);
  klvd::EditorBuffer& editor = program->editor;
  editor.EditorLineCount = static_cast<int>(lines.size());
  std::copy(lines.begin(), lines.end(), editor.Lines.begin());
  klvd::TransmitOptions options;
  options.unattended = true;
  const double start = clock.now;
  result = klvd::TransmitEditor(*program, options);
  return clock.now - start;
}

// Reads from the drive until `done` holds for what was read; returns the time.
template <typename Done>
double ReadUntil(klvd::PacedDrive& drive, double now, std::string& got, Done done) {
  while (!done(got)) {
    if (drive.Available(now) == 0) now = std::max(now, drive.NextByteTime());
    got += drive.Read(drive.Available(now), now);
  }
  return now;
}

// The ideal echo-paced client on the same line, READY included.
double IdealTransfer(int baud, const std::vector<std::string>& lines) {
  klvd::PacedDrive drive(baud);
  auto prompt = [](const std::string& s) { return klvd::HasPrompt(s); };
  double now = 0;
  std::string got;
  drive.Write("READY\r", now);
  now = ReadUntil(drive, now, got, prompt);
  for (const std::string& line : lines) {
    got.clear();
    drive.Write(line, now);
    now = ReadUntil(drive, now, got, [&](const std::string& s) { return s.size() >= line.size(); });
    got.clear();
    drive.Write("\r", now);
    now = ReadUntil(drive, now, got, prompt);
  }
  return now;
}

void BM_TransmitVariables(benchmark::State& state, int baud, const char* baudCode) {
  const std::vector<std::string> lines = VariablesFile();
  double programSeconds = 0;
  klvd::TransmitResult result = klvd::TransmitResult::Completed;
  for (auto _ : state) programSeconds = ProgramTransfer(baud, baudCode, lines, result);
  if (result != klvd::TransmitResult::Completed) {
    state.SkipWithError("the transfer did not complete");
    return;
  }
  const double ideal = IdealTransfer(baud, lines);
  state.counters["virtual_s"] = programSeconds;
  state.counters["ideal_s"] = ideal;
  state.counters["ratio_to_ideal"] = programSeconds / ideal;
}

BENCHMARK_CAPTURE(BM_TransmitVariables, baud19200, 19200, "1")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TransmitVariables, baud9600, 9600, "2")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
