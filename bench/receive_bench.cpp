// Receiving a 2000-line variable listing on virtual time: how long the
// transfer takes against the time its bytes need on the wire, and whether
// the 16384-byte receive buffer overran while the program stored the lines.
//
// The simulated drive lists only its own few dozen variables, so the drive
// here is a stand-in with the same wire timing (10 bits a character, echo,
// answer back to back behind it, Esc dropping what has not begun) whose
// DUMP lists 2000 variables.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "drivelink/receive.h"
#include "drivelink/serial.h"
#include "headless_program.h"
#include "platform/clock.h"
#include "shell/configuration.h"

namespace {

constexpr int kListedVariables = 2000;
constexpr std::size_t kReceiveBuffer = 16384;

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

// A drive on the wire that answers DUMP with kListedVariables lines.
class ListingDrive : public klvd::SerialLink {
 public:
  ListingDrive(VirtualTime& clock, int baud) : clock_(clock), charTime_(10.0 / baud) {}

  std::size_t Waiting() override {
    Collect();
    return received_.size();
  }
  std::string Read(std::size_t n) override {
    Collect();
    std::string out = received_.substr(0, n);
    received_.erase(0, out.size());
    return out;
  }
  void Write(std::string_view bytes) override {
    for (char c : bytes) {
      inFree_ = std::max(inFree_, clock_.now) + charTime_;
      if (c == 27) {
        std::erase_if(pending_, [&](const Pending& p) { return p.time - charTime_ >= inFree_; });
        outFree_ = pending_.empty() ? 0 : pending_.back().time;
        line_.clear();
        Queue("\r\n-->");
      } else if (c == '\r') {
        Queue("\r\n");
        if (line_ == "DUMP") {
          std::string listing;
          for (int k = 0; k < kListedVariables; ++k)
            listing += "VAR" + std::to_string(k) + "=" + std::to_string(k * 37 % 10000) + "\r\n";
          Queue(listing);
        }
        Queue("-->");
        line_.clear();
      } else {
        line_ += c;
        Queue(std::string(1, c));
      }
    }
  }
  void Flush() override {
    Collect();
    received_.clear();
    overrun_ = false;
  }
  bool Overrun() override { return overrun_; }
  bool SetBaud(int) override { return true; }
  std::vector<std::string> TakeNotices() override { return {}; }

  double NextAfter(double now) const {
    for (const Pending& p : pending_)
      if (p.time > now) return p.time;
    return klvd::kForever;
  }

  long long bytesSent = 0;
  bool everOverrun = false;

 private:
  struct Pending {
    double time;
    char byte;
  };
  // Behind whatever is still going out, each byte readable when its last
  // bit has arrived.
  void Queue(const std::string& bytes) {
    double t = std::max(outFree_, inFree_);
    for (char c : bytes) {
      t += charTime_;
      pending_.push_back({t, c});
      ++bytesSent;
    }
    outFree_ = t;
  }
  void Collect() {
    while (!pending_.empty() && pending_.front().time <= clock_.now) {
      if (received_.size() < kReceiveBuffer) {
        received_ += pending_.front().byte;
      } else {
        overrun_ = everOverrun = true;
      }
      pending_.pop_front();
    }
  }

  VirtualTime& clock_;
  double charTime_;
  std::deque<Pending> pending_;
  std::string received_;
  std::string line_;
  double inFree_ = 0;
  double outFree_ = 0;
  bool overrun_ = false;
};

void ReceiveDump(benchmark::State& state, const char* baudCode, int baud) {
  double seconds = 0, ratio = 0, overrun = 0, lines = 0;
  for (auto _ : state) {
    klvd::bench::NullDisplay display;
    klvd::bench::NoKeys keyboard;
    klvd::bench::NoMouse mouse;
    VirtualTime clock;
    klvd::NoSerialPorts serial;
    klvd::Platform platform{display, keyboard, mouse, clock, serial};
    klvd::Program program{platform};
    std::string code = baudCode;
    klvd::MapBaudCode(code, program.comm);
    auto drive = std::make_unique<ListingDrive>(clock, baud);
    ListingDrive& wire = *drive;
    clock.nextEvent = [&wire](double now) { return wire.NextAfter(now); };
    program.drive.Port = std::move(drive);
    klvd::SetDocumentType(program, "2");

    const double start = clock.now;
    if (klvd::ReceiveFromDrive(program) != 1) state.SkipWithError("the listing did not arrive");
    seconds = clock.now - start;
    ratio = seconds / (static_cast<double>(wire.bytesSent) * 10.0 / baud);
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
