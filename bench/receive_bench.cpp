// Receiving a 2000-line variable listing on virtual time from the simulated
// drive: how long the transfer takes against the time the drive's bytes need
// on the wire, and whether the 16384-byte receive buffer overran while the
// program stored the lines.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "drivelink/receive.h"
#include "drivelink/serial.h"
#include "platform/clock.h"
#include "platform/null_devices.h"
#include "platform/platform.h"
#include "platform/serial_port.h"
#include "shell/configuration.h"
#include "shell/program.h"
#include "sim/drive_model.h"
#include "sim/paced_link.h"
#include "virtual_line.h"

namespace {

constexpr int kListedLines = 2000;

using klvd::bench::VirtualTime;

// The simulated drive's line as the program's port, counting every byte the
// drive sends, those lost to a full receive buffer too.
class CountingLink : public klvd::SerialLink {
 public:
  CountingLink(VirtualTime& clock, klvd::PacedDrive& drive) : clock_(clock), drive_(drive) {}

  std::size_t Waiting() override {
    Collect();
    return received_.size();
  }
  std::string Read(std::size_t n) override {
    Collect();
    // substr stops at the end of the buffer, so asking for more than has arrived returns what
    // there is, and the erase uses that real length.
    std::string out = received_.substr(0, n);
    received_.erase(0, out.size());
    return out;
  }
  void Write(std::string_view bytes) override { drive_.Write(bytes, clock_.now); }
  void Flush() override {
    // Collecting first means bytes already due are counted and then discarded, instead of turning
    // up in the next Read. everOverrun survives the flush, so the benchmark still learns of an
    // earlier overrun.
    Collect();
    received_.clear();
    overrun_ = false;
  }
  bool Overrun() override { return overrun_; }
  bool SetBaud(int baud) override {
    drive_.SetBaud(baud);
    return true;
  }
  std::vector<std::string> TakeNotices() override { return {}; }

  long long bytesFromDrive = 0;
  bool everOverrun = false;

 private:
  // Moves the bytes due by the clock's current time into the buffer. They are counted before the
  // cut: with 16000 of 16384 places taken, 500 new bytes count as 500, but only the first 384 are
  // stored and the overrun is flagged.
  void Collect() {
    std::string bytes = drive_.Read(drive_.Available(clock_.now), clock_.now);
    bytesFromDrive += static_cast<long long>(bytes.size());
    const std::size_t room = klvd::kReceiveBufferSize - received_.size();
    if (bytes.size() > room) {
      overrun_ = everOverrun = true;
      bytes.resize(room);
    }
    received_ += bytes;
  }

  VirtualTime& clock_;
  klvd::PacedDrive& drive_;
  std::string received_;
  bool overrun_ = false;
};

// Enough extra variables for the drive's DUMP to list kListedLines lines.
int ExtraVariablesFor(int lines) {
  klvd::DriveModel plain;
  const std::string dump = plain.Receive("DUMP\r", 0);
  int listed = 0;
  // The search starts after the first line end, which is not counted. Stepping on by 2 passes the
  // CR LF just found; a dump with 41 line ends thus gives 40 listed lines and a result of 1960 for
  // 2000.
  for (std::size_t at = dump.find("\r\n"); (at = dump.find("\r\n", at + 2)) != std::string::npos;)
    ++listed;
  return lines - listed;
}

// baudCode sets the program's side and baud the drive's pace, so both must name the same rate.
// Each pass builds a new program, clock and drive; the counters report the last pass.
void ReceiveDump(benchmark::State& state, const char* baudCode, int baud) {
  klvd::DriveConfig config;
  config.extraVariables = ExtraVariablesFor(kListedLines);
  double seconds = 0, ratio = 0, overrun = 0, lines = 0;
  for (auto _ : state) {
    klvd::NullDisplay display;
    klvd::NoKeys keyboard;
    klvd::NoMouse mouse;
    VirtualTime clock;
    klvd::NoSerialPorts serial;
    const klvd::Settings settings{};
    klvd::Platform platform{display, keyboard, mouse, clock, serial, settings};
    klvd::Program program{platform};
    std::string code = baudCode;
    klvd::MapBaudCode(klvd::BaudRateFromCode(code), program.comm);
    klvd::PacedDrive drive(baud, config);
    auto link = std::make_unique<CountingLink>(clock, drive);
    // The reference is taken before the link moves into the program, which then owns it; the
    // counts are read through it after the transfer.
    CountingLink& wire = *link;
    clock.nextEvent = [&drive](double now) { return drive.NextByteTimeAfter(now); };
    program.drive.Port = std::move(link);
    klvd::SetDocumentType(program, klvd::DocumentKind::AllVariables);

    const double start = clock.now;
    if (klvd::ReceiveFromDrive(program) != 1) state.SkipWithError("the listing did not arrive");
    seconds = clock.now - start;
    // A byte takes 10 bits on the wire, so 48000 bytes at 19200 baud need 25 s; a transfer of 30 s
    // gives 1.2.
    ratio = seconds / (static_cast<double>(wire.bytesFromDrive) * 10.0 / baud);
    overrun = wire.everOverrun ? 1 : 0;
    lines = program.editor.EditorLineCount;
  }
  state.counters["virtual_s"] = seconds;
  state.counters["ratio_to_wire"] = ratio;
  state.counters["overrun"] = overrun;
  state.counters["lines"] = lines;
}

void BM_ReceiveDump19200(benchmark::State& state) { ReceiveDump(state, "1", 19200); }
void BM_ReceiveDump9600(benchmark::State& state) { ReceiveDump(state, "2", 9600); }

BENCHMARK(BM_ReceiveDump19200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReceiveDump9600)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
