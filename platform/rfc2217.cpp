/*
 * Runs a serial line over TCP, using Telnet with the RFC 2217 port control option. TelnetComPort
 * turns data and settings into Telnet bytes and back, and Rfc2217SerialLink lays it over
 * TcpSerialLink. Incoming bytes are decoded when a caller asks: Waiting, Read, Flush and
 * ServerBaud run Pump, which sends the replies and fills decoded_. A reconnect is signalled
 * through connection_, and Pump then starts again with a fresh TelnetComPort.
 */
#include "platform/rfc2217.h"

#include <strings.h>

#include <algorithm>
#include <limits>
#include <utility>

namespace klvd {
namespace {

constexpr unsigned char kSe = 240;
constexpr unsigned char kSb = 250;
constexpr unsigned char kWill = 251;
constexpr unsigned char kWont = 252;
constexpr unsigned char kDo = 253;
constexpr unsigned char kDont = 254;
constexpr unsigned char kIac = 255;

constexpr unsigned char kComPortOption = 44;
constexpr unsigned char kSetBaudrate = 1;
constexpr unsigned char kSetDatasize = 2;
constexpr unsigned char kSetParity = 3;
constexpr unsigned char kSetStopsize = 4;
// The server answers a client's subcommand with the same number plus this.
constexpr unsigned char kServerOffset = 100;

std::string Command(unsigned char command, unsigned char option) {
  return std::string{static_cast<char>(kIac), static_cast<char>(command), static_cast<char>(option)};
}

// IAC inside the value is doubled so that the server does not take it for a command: a value byte
// FF goes out as FF FF.
std::string Sub(unsigned char subcommand, const std::string& value) {
  std::string out{static_cast<char>(kIac), static_cast<char>(kSb), static_cast<char>(kComPortOption),
                  static_cast<char>(subcommand)};
  for (char c : value) {
    out += c;
    if (static_cast<unsigned char>(c) == kIac) out += c;
  }
  out += static_cast<char>(kIac);
  out += static_cast<char>(kSe);
  return out;
}

}  // namespace

bool IsRfc2217Text(const std::string& text) {
  return text.size() >= 8 && strncasecmp(text.c_str(), "rfc2217:", 8) == 0;
}

std::string TelnetComPort::Start(int baud) {
  std::string out;
  for (unsigned char option : {kBinary, kSga, kComPort}) {
    // The asked mark lets Negotiate recognise the server's DO as the answer to this offer and send
    // nothing back.
    us_[option].asked = true;
    out += Command(kWill, option);
  }
  for (unsigned char option : {kBinary, kSga}) {
    him_[option].asked = true;
    out += Command(kDo, option);
  }
  return out + LineSettings(baud);
}

std::string TelnetComPort::LineSettings(int baud) {
  const auto rate = static_cast<unsigned>(baud);
  // The rate goes out as four bytes, highest first: 19200 is 00 00 4B 00. The settings after it
  // are 8 data bits, no parity and one stop bit.
  std::string value{static_cast<char>(rate >> 24), static_cast<char>(rate >> 16),
                    static_cast<char>(rate >> 8), static_cast<char>(rate)};
  return Sub(kSetBaudrate, value) + Sub(kSetDatasize, "\x08") + Sub(kSetParity, "\x01") +
         Sub(kSetStopsize, "\x01");
}

std::string TelnetComPort::Encode(std::string_view data) const {
  // Until the server answers, binary is assumed: a server that takes the
  // offer would pass a NUL after CR on to the drive.
  const bool binary = us_[kBinary].on || us_[kBinary].asked;
  // With binary refused, CR is followed by a NUL: 0D FF becomes 0D 00 FF FF, against 0D FF FF in
  // binary.
  std::string out;
  out.reserve(data.size() + 8);
  for (char c : data) {
    out += c;
    if (static_cast<unsigned char>(c) == kIac) out += c;
    if (c == '\r' && !binary) out += '\0';
  }
  return out;
}

bool TelnetComPort::WeSupport(unsigned char option) {
  return option == kBinary || option == kSga || option == kComPort;
}

bool TelnetComPort::HeSupports(unsigned char option) { return option == kBinary || option == kSga; }

// Replies only when a request changes something or names an unsupported option, so the two sides
// do not acknowledge each other forever. A DO that answers our WILL turns the option on silently,
// and a DONT is confirmed only if the option was on.
void TelnetComPort::Negotiate(unsigned char command, unsigned char option, std::string* reply) {
  OptionState& mine = us_[option];
  OptionState& his = him_[option];
  switch (command) {
    case kDo:
      if (!WeSupport(option)) {
        *reply += Command(kWont, option);
      } else if (!mine.on) {
        if (!mine.asked) *reply += Command(kWill, option);
        mine.on = true;
      }
      mine.asked = false;
      break;
    case kDont:
      if (mine.on) *reply += Command(kWont, option);
      mine = {};
      break;
    case kWill:
      if (!HeSupports(option)) {
        *reply += Command(kDont, option);
      } else if (!his.on) {
        if (!his.asked) *reply += Command(kDo, option);
        his.on = true;
      }
      his.asked = false;
      break;
    case kWont:
      if (his.on) *reply += Command(kDont, option);
      his = {};
      break;
    default:
      break;
  }
}

void TelnetComPort::EndSub() {
  // The six bytes are option, subcommand and a four-byte rate: 44, 101, 00 00 25 80 gives 9600. A
  // rate too large for int is ignored and serverBaud_ stays as it was.
  if (sub_.size() == 6 && static_cast<unsigned char>(sub_[0]) == kComPortOption &&
      static_cast<unsigned char>(sub_[1]) == kSetBaudrate + kServerOffset) {
    unsigned rate = 0;
    for (int i = 2; i < 6; ++i) rate = rate << 8 | static_cast<unsigned char>(sub_[i]);
    if (rate <= static_cast<unsigned>(std::numeric_limits<int>::max())) {
      serverBaud_ = static_cast<int>(rate);
    }
  }
  sub_.clear();
}

// state_, command_, sub_ and afterCr_ last between calls, so a command or a CR NUL pair split
// across two reads is still decoded. Replies are appended to `reply` for the caller to send.
std::string TelnetComPort::Decode(std::string_view bytes, std::string* reply) {
  std::string data;
  data.reserve(bytes.size());
  for (char byte : bytes) {
    const auto c = static_cast<unsigned char>(byte);
    switch (state_) {
      case State::kData:
        if (c == kIac) {
          state_ = State::kIac;
          break;
        }
        // A NUL after CR is how a non-binary sender writes a lone CR.
        if (!(c == 0 && afterCr_ && !him_[kBinary].on)) data += byte;
        afterCr_ = c == '\r';
        break;
      case State::kIac:
        if (c == kIac) {
          data += byte;
          afterCr_ = false;
          state_ = State::kData;
        } else if (c == kWill || c == kWont || c == kDo || c == kDont) {
          command_ = c;
          state_ = State::kOption;
        } else if (c == kSb) {
          sub_.clear();
          state_ = State::kSub;
        } else {
          state_ = State::kData;  // NOP, GA, BRK and the like carry nothing here
        }
        break;
      case State::kOption:
        Negotiate(command_, c, reply);
        state_ = State::kData;
        break;
      case State::kSub:
        if (c == kIac) {
          state_ = State::kSubIac;
        } else if (sub_.size() < 64) {
          // Bytes past 64 are dropped, which bounds sub_ if the end never comes. The message is
          // still followed to its end.
          sub_ += byte;
        }
        break;
      case State::kSubIac:
        if (c == kIac) {
          if (sub_.size() < 64) sub_ += byte;
          state_ = State::kSub;
        } else {
          // IAC SE ends it; anything else is a broken subnegotiation, ended too.
          EndSub();
          state_ = State::kData;
        }
        break;
    }
  }
  return data;
}

SerialOpenResult Rfc2217SerialLink::Open(const std::string& text, int baud) {
  std::string host, port;
  if (!IsRfc2217Text(text) || !ParseNetworkText(text, &host, &port)) {
    return {5, text + " IS NOT rfc2217:HOST:PORT", nullptr};
  }
  if (!IsStandardBaud(baud)) {
    return {5, text + " CANNOT RUN AT " + std::to_string(baud) + " BAUD", nullptr};
  }
  SerialOpenResult failure;
  const int fd = ConnectTo(host, port, &failure);
  if (fd < 0) return failure;
  std::unique_ptr<Rfc2217SerialLink> link(new Rfc2217SerialLink(text, host, port, baud));
  // The offers go out before the reader runs, so a connection lost at once
  // is reconnected (and offered again) by the reader alone. A failed send
  // is that loss.
  WriteFully(fd, link->telnet_.Start(baud), true);
  link->StartReader(fd);
  return {0, "", std::move(link)};
}

Rfc2217SerialLink::Rfc2217SerialLink(std::string text, std::string host, std::string port, int baud)
    : TcpSerialLink(std::move(text), std::move(host), std::move(port)), baud_(baud) {}

// The reader has to stop before baud_ and connection_ are destroyed, since AfterReopen uses them.
Rfc2217SerialLink::~Rfc2217SerialLink() { StopReader(); }

void Rfc2217SerialLink::AfterReopen(int fd) {
  // A temporary TelnetComPort makes the offers, which leaves telnet_ to Pump alone.
  WriteFully(fd, TelnetComPort().Start(baud_), true);
  ++connection_;
}

void Rfc2217SerialLink::Pump() {
  const unsigned connection = connection_;
  if (connection != decodedConnection_) {
    decodedConnection_ = connection;
    telnet_ = TelnetComPort();
    // Start is called for its asked marks; AfterReopen has already sent these bytes, so the result
    // is dropped.
    telnet_.Start(baud_);
  }
  const std::size_t raw = TcpSerialLink::Waiting();
  if (raw == 0) return;
  std::string reply;
  std::string data = telnet_.Decode(TcpSerialLink::Read(raw), &reply);
  if (!reply.empty()) WriteRaw(reply);
  // The min keeps the unsigned subtraction from wrapping. Data that does not fit loses its tail,
  // and overrun_ stays set until Flush.
  const std::size_t room = kReceiveBufferSize - std::min(kReceiveBufferSize, decoded_.size());
  if (data.size() > room) {
    overrun_ = true;
    data.resize(room);
  }
  decoded_ += data;
}

// The qualified call goes past this class's own Write, which would double the IAC that opens a
// command and turn it into data.
void Rfc2217SerialLink::WriteRaw(const std::string& bytes) { TcpSerialLink::Write(bytes); }

std::size_t Rfc2217SerialLink::Waiting() {
  Pump();
  // A connection that is gone has nothing to read, as the raw link.
  if (!Connected()) decoded_.clear();
  return decoded_.size();
}

std::string Rfc2217SerialLink::Read(std::size_t n) {
  Pump();
  n = std::min(n, decoded_.size());
  std::string out = decoded_.substr(0, n);
  decoded_.erase(0, n);
  return out;
}

void Rfc2217SerialLink::Write(std::string_view bytes) { WriteRaw(telnet_.Encode(bytes)); }

void Rfc2217SerialLink::Flush() {
  // Pump runs first so that option requests and rate answers among the waiting bytes are acted on
  // before the rest is thrown away.
  Pump();
  TcpSerialLink::Flush();
  decoded_.clear();
  overrun_ = false;
}

bool Rfc2217SerialLink::Overrun() { return overrun_ || TcpSerialLink::Overrun(); }

bool Rfc2217SerialLink::SetBaud(int baud) {
  if (!IsStandardBaud(baud)) return false;
  // Stored before sending, so that a later reconnect offers the new rate. True does not mean the
  // server agreed; ServerBaud gives the rate it answered.
  baud_ = baud;
  WriteRaw(TelnetComPort::LineSettings(baud));
  return true;
}

int Rfc2217SerialLink::ServerBaud() {
  Pump();
  return telnet_.ServerBaud();
}

}  // namespace klvd
