#include "platform/serial_ports.h"

#include <strings.h>

#include <cstdlib>
#include <functional>
#include <utility>

#include "platform/rfc2217.h"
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
                 std::function<void()> closed)
      : clock_(clock),
        link_(std::move(link)),
        source_(source),
        closed_(std::move(closed)) {
    clock_.AddWakeSource(source_);
  }
  ~RegisteredLink() override {
    clock_.RemoveWakeSource(source_);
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
  WakeSource* source_;
  std::function<void()> closed_;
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
    WakeSource* source = link.get();
    return {0, "",
            std::make_unique<RegisteredLink>(clock_, std::move(link), source,
                                             [this] { simOpen_ = false; })};
  }
  if (IsRfc2217Text(device)) {
    return Registered<Rfc2217SerialLink>(clock_, Rfc2217SerialLink::Open(device, baud));
  }
  if (IsTcpText(device)) return Registered<TcpSerialLink>(clock_, TcpSerialLink::Open(device, baud));
  const char* lockDirectory = std::getenv("KLVD_LOCK_DIR");
  return Registered<TtySerialLink>(
      clock_, TtySerialLink::Open(device, baud, lockDirectory ? lockDirectory : kLockDirectory));
}

}  // namespace klvd
