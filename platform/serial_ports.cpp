/*
 * Turns a device text into an open link that the clock's waits can watch. The text picks the link
 * class, and that class's own Open does the connecting. A failed result passes through untouched,
 * while a successful one has its link wrapped in an object that forwards each call and stays
 * registered with the clock until it is destroyed. The caller therefore holds only a SerialLink,
 * and destroying it undoes the registration.
 */
#include "platform/serial_ports.h"

#include <utility>

#include "platform/rfc2217.h"
#include "platform/serial_tcp.h"
#include "platform/serial_tty.h"
#include "platform/settings.h"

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
    // Reset here instead of leaving it to member destruction, which would come after this body:
    // closed_ must run once the link's own destructor has finished.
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
  std::vector<std::string> TakeLogNotes() override { return link_->TakeLogNotes(); }

 private:
  RealClock& clock_;
  std::unique_ptr<SerialLink> link_;
  // Not owned: it points into the object link_ holds, so it is valid only as long as link_ is.
  WakeSource* source_;
  std::function<void()> closed_;
};

template <typename Link>
SerialOpenResult Registered(RealClock& clock, SerialOpenResult opened) {
  if (opened.link == nullptr) return opened;
  // SerialLink is not a WakeSource, so the conversion goes through the concrete class, and Link
  // must be the class Open really made, as static_cast checks nothing. It is taken before the next
  // line moves the pointer out.
  WakeSource* source = static_cast<Link*>(opened.link.get());
  opened.link = RegisterWithClock(clock, std::move(opened.link), source);
  return opened;
}

}  // namespace

std::string LockDirectorySetting(const std::optional<std::string>& setting) {
  return ValueOr(setting, kLockDirectory);
}

std::unique_ptr<SerialLink> RegisterWithClock(RealClock& clock, std::unique_ptr<SerialLink> link,
                                              WakeSource* source, std::function<void()> closed) {
  return std::make_unique<RegisteredLink>(clock, std::move(link), source, std::move(closed));
}

RealSerialPorts::RealSerialPorts(RealClock& clock, std::string lockDirectory, DeviceRoots roots)
    : clock_(clock), lockDirectory_(std::move(lockDirectory)), roots_(std::move(roots)) {}

RealSerialPorts::RealSerialPorts(RealClock& clock, const Settings& settings)
    : RealSerialPorts(clock, LockDirectorySetting(settings.lockDirectory),
                      SystemDeviceRoots(settings.sysfs)) {}

RealSerialPorts::~RealSerialPorts() = default;

SerialOpenResult RealSerialPorts::Open(const std::string& device, int baud) {
  if (IsRfc2217Text(device)) {
    return Registered<Rfc2217SerialLink>(clock_, Rfc2217SerialLink::Open(device, baud));
  }
  if (IsTcpText(device)) return Registered<TcpSerialLink>(clock_, TcpSerialLink::Open(device, baud));
  // Whatever neither test accepts is tried as a device path; only this branch uses the lock
  // directory and the roots.
  return Registered<TtySerialLink>(clock_,
                                   TtySerialLink::Open(device, baud, lockDirectory_, roots_));
}

}  // namespace klvd
