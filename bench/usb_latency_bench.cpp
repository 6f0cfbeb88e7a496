// Transmitting a 2000-line variables file at 19200 baud through a simulated
// USB serial adapter that holds received bytes for its latency timer, on
// virtual time: with the chip's default timer (16 ms), and after the tty's
// low-latency request has set it to 1 ms. Beside them the same line without
// an adapter: the wire time of everything the drive sends, and the strict
// stop-and-wait client (line, echo, CR, prompt).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/serial_tuning.h"
#include "sim/paced_link.h"
#include "sim/usb_adapter_link.h"
#include "transfer_kit.h"

namespace {

constexpr int kLines = 2000;
constexpr int kBaud = 19200;
constexpr double kDefaultTimer = 0.016;  // an FTDI chip's, in seconds

// Virtual time: a wait ends at its deadline or when the adapter may next
// hand bytes to the host, whichever is first.
class AdapterClock : public klvd::Clock {
 public:
  double Now() override { return now; }
  void WaitUntil(double deadline) override {
    const double next = std::min(deadline, adapter->NextDelivery());
    if (next == klvd::kForever) std::abort();  // nothing could end this wait
    now = std::max(now, next);
  }
  double now = 0;
  klvd::UsbAdapterLink* adapter = nullptr;
};

// The adapter's driver as the tty's low-latency request sees it: ftdi_sio,
// its latency_timer attribute the simulated chip's timer.
class AdapterDriver : public klvd::SerialTuning {
 public:
  explicit AdapterDriver(klvd::UsbAdapterLink& adapter) : adapter_(adapter) {}
  int GetSerialFlags(int, int& flags) override {
    flags = flags_;
    return 0;
  }
  int SetSerialFlags(int, int flags) override {
    flags_ = flags;
    return 0;
  }
  int ReadAttribute(const std::string& path, std::string& text) override {
    if (!EndsWith(path, "/device/latency_timer")) return ENOENT;
    text = std::to_string(static_cast<int>(adapter_.Latency() * 1000 + 0.5));
    return 0;
  }
  int WriteAttribute(const std::string& path, const std::string& text) override {
    if (!EndsWith(path, "/device/latency_timer")) return ENOENT;
    adapter_.SetLatency(std::atoi(text.c_str()) / 1000.0);
    return 0;
  }
  int LinkName(const std::string& path, std::string& name) override {
    if (!EndsWith(path, "/device/driver")) return ENOENT;
    name = "ftdi_sio";
    return 0;
  }

 private:
  static bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
  }
  klvd::UsbAdapterLink& adapter_;
  int flags_ = 0;
};

struct Transfer {
  double seconds = 0;
  double timerMs = 0;      // the adapter's latency timer during the transfer
  double wireSeconds = 0;  // of every byte the drive sent
  klvd::TransmitResult result = klvd::TransmitResult::Completed;
};

// The program's TransmitEditor, READY check included, through the adapter.
Transfer ProgramTransfer(bool askForLowLatency, const std::vector<std::string>& lines) {
  klvd::PacedDrive drive(kBaud);
  AdapterClock clock;
  auto adapter = std::make_unique<klvd::UsbAdapterLink>(clock, drive, kBaud, kDefaultTimer);
  clock.adapter = adapter.get();
  if (askForLowLatency) {
    AdapterDriver driver(*adapter);
    klvd::LowLatencyRequest request(&driver);
    request.Ask(-1, "/dev/ttyUSB0");
  }
  Transfer transfer;
  transfer.timerMs = adapter->Latency() * 1000;
  const double start = clock.now;
  std::unique_ptr<klvd::SerialLink> port = std::move(adapter);
  transfer.result = klvd::bench::ProgramTransmit(clock, port, "1", lines);
  transfer.seconds = clock.now - start;
  const auto& link = static_cast<const klvd::UsbAdapterLink&>(*port);
  transfer.wireSeconds = static_cast<double>(link.Delivered()) * 10.0 / kBaud;
  return transfer;
}

void BM_TransmitThroughUsbAdapter(benchmark::State& state, bool askForLowLatency) {
  const std::vector<std::string> lines = klvd::bench::VariablesFile(kLines);
  Transfer transfer;
  for (auto _ : state) transfer = ProgramTransfer(askForLowLatency, lines);
  if (transfer.result != klvd::TransmitResult::Completed) {
    state.SkipWithError("the transfer did not complete");
    return;
  }
  const double stopAndWait = klvd::bench::StopAndWaitTransfer(kBaud, lines);
  state.counters["virtual_s"] = transfer.seconds;
  state.counters["timer_ms"] = transfer.timerMs;
  state.counters["wire_s"] = transfer.wireSeconds;
  state.counters["stop_and_wait_s"] = stopAndWait;
  state.counters["ratio_to_stop_and_wait"] = transfer.seconds / stopAndWait;
}

BENCHMARK_CAPTURE(BM_TransmitThroughUsbAdapter, default_timer, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TransmitThroughUsbAdapter, low_latency_requested, true)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
