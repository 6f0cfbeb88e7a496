#include "platform/serial_ports.h"

#include <strings.h>

#include <cstdlib>
#include <functional>
#include <utility>

#include "platform/serial_reader.h"
#include "platform/serial_tcp.h"
#include "platform/serial_tty.h"
#include "sim/sim_link.h"

namespace klvd {
namespace {

// A link registered with the clock as a wake source from its open to its
// destruction, which unregisters it before the link goes.
class RegisteredLink : public SerialLink {
 public:
  RegisteredLink(RealClock& clock, std::unique_ptr<SerialLink> link, WakeSource* source,
                 std::function<void()> closed, std::unique_ptr<WakeSource> ownedSource = nullptr)
      : clock_(clock),
        link_(std::move(link)),
        ownedSource_(std::move(ownedSource)),
        source_(source),
        closed_(std::move(closed)) {
    clock_.AddWakeSource(source_);
  }
  ~RegisteredLink() override {
    clock_.RemoveWakeSource(source_);
    ownedSource_.reset();
    link_.reset();
    if (closed_) closed_();
  }

  std::size_t Waiting() override { return link_->Waiting(); }
  std::string Read(std::size_t n) override { return link_->Read(n); }
  void Write(std::string_view bytes) override { link_->Write(bytes); }
  void Flush() override { link_->Flush(); }
  bool Overrun() override { return link_->Overrun(); }
  bool SetBaud(int baud) override { return link_->SetBaud(baud); }
  std::vector<std::string> TakeNotices() override { return link_->TakeNotices(); }

 private:
  RealClock& clock_;
  std::unique_ptr<SerialLink> link_;
  std::unique_ptr<WakeSource> ownedSource_;
  WakeSource* source_;
  std::function<void()> closed_;
};

// The simulated drive's link always names the next byte still to come, so
// its deadline is never seen as passed and a real wait would sleep through
// the byte's arrival. This holds each deadline until the wait has seen it
// pass, and only then moves on.
class HeldDeadline : public WakeSource {
 public:
  HeldDeadline(Clock& clock, WakeSource& inner) : clock_(clock), inner_(inner) {}
  int Fd() override { return inner_.Fd(); }
  void OnReadable() override { inner_.OnReadable(); }
  double NextDeadline() override {
    // A deadline still ahead is looked up again: a write may have queued an
    // earlier answer.
    if (due_ > clock_.Now()) due_ = inner_.NextDeadline();
    return due_;
  }
  void OnDeadline() override {
    inner_.OnDeadline();
    due_ = inner_.NextDeadline();
  }

 private:
  Clock& clock_;
  WakeSource& inner_;
  double due_ = kForever;
};

template <typename Link>
SerialOpenResult Registered(RealClock& clock, SerialOpenResult opened,
                            std::function<void()> closed = {}) {
  if (opened.link == nullptr) return opened;
  WakeSource* source = static_cast<Link*>(opened.link.get());
  opened.link = std::make_unique<RegisteredLink>(clock, std::move(opened.link), source,
                                                 std::move(closed));
  return opened;
}

}  // namespace

RealSerialPorts::RealSerialPorts(RealClock& clock) : clock_(clock) {}

RealSerialPorts::~RealSerialPorts() = default;

SerialOpenResult RealSerialPorts::Open(const std::string& device, int baud) {
  if (strcasecmp(device.c_str(), "sim") == 0) {
    if (!IsStandardBaud(baud)) {
      return {5, "THE SIMULATED DRIVE CANNOT RUN AT " + std::to_string(baud) + " BAUD", nullptr};
    }
    if (simOpen_) return {52, "THE SIMULATED DRIVE IS ALREADY IN USE", nullptr};
    if (drive_ == nullptr) {
      DriveConfig config;
      if (const char* word = std::getenv("KLVD_SERVICE_WORD")) config.serviceWord = word;
      drive_ = std::make_unique<PacedDrive>(baud, config);
    }
    simOpen_ = true;
    auto link = std::make_unique<SimLink>(clock_, *drive_, baud);
    auto wake = std::make_unique<HeldDeadline>(clock_, *link);
    WakeSource* source = wake.get();
    return {0, "",
            std::make_unique<RegisteredLink>(clock_, std::move(link), source,
                                             [this] { simOpen_ = false; }, std::move(wake))};
  }
  if (IsTcpText(device)) return Registered<TcpSerialLink>(clock_, TcpSerialLink::Open(device, baud));
  return Registered<TtySerialLink>(clock_, TtySerialLink::Open(device, baud));
}

}  // namespace klvd
