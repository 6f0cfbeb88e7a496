// A network serial server's port with the telnet COM-PORT-OPTION
// ("rfc2217:HOST:PORT", for example ser2net's telnet(rfc2217) accepter): as
// the raw network link, and the line's rate and 8N1 framing are sent to the
// server whenever the program sets them, so the remote port runs at the rate
// chosen here.
//
// The client offers binary transmission both ways, suppress-go-ahead and the
// COM-PORT-OPTION, doubles 0xFF in what it sends and takes telnet commands out
// of what it receives. It never asks for or waits on the server's modem
// control (DTR/RTS) answers: a server on a pseudo-terminal gives none.
//
// Open failures as the raw link's, with "<text> IS NOT rfc2217:HOST:PORT".
// After a lost connection comes back the offers and the line settings are
// sent again.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/serial_tcp.h"

namespace klvd {

// True when `text` names a COM-PORT-OPTION port (begins "rfc2217:", any case).
bool IsRfc2217Text(const std::string& text);

// The telnet side of the link without any I/O: what to send first, how data
// is framed for the wire, and the decoding of what comes back (with the
// replies the negotiation calls for).
class TelnetComPort {
 public:
  // The option offers and requests that begin a connection, followed by the
  // line settings at `baud`.
  std::string Start(int baud);

  // SET-BAUDRATE, SET-DATASIZE 8, SET-PARITY none, SET-STOPSIZE 1.
  static std::string LineSettings(int baud);

  // Data for the wire: 0xFF doubled; a carriage return followed by NUL while
  // the server has refused binary transmission.
  std::string Encode(std::string_view data) const;

  // The data bytes in `bytes`, telnet commands removed. Negotiation answers
  // are appended to `reply`. A command split over calls is kept.
  std::string Decode(std::string_view bytes, std::string* reply);

  // The rate the server last reported for its port, 0 before any report.
  int ServerBaud() const { return serverBaud_; }
  // Whether each side has agreed to binary transmission.
  bool SendingBinary() const { return us_[kBinary].on; }
  bool ReceivingBinary() const { return him_[kBinary].on; }

 private:
  enum : unsigned char { kBinary = 0, kEcho = 1, kSga = 3, kComPort = 44 };
  struct OptionState {
    bool on = false;
    bool asked = false;  // our request is out, its answer not yet in
  };
  enum class State { kData, kIac, kOption, kSub, kSubIac };

  static bool WeSupport(unsigned char option);
  static bool HeSupports(unsigned char option);
  void Negotiate(unsigned char command, unsigned char option, std::string* reply);
  void EndSub();

  std::array<OptionState, 256> us_{};
  std::array<OptionState, 256> him_{};
  State state_ = State::kData;
  unsigned char command_ = 0;
  std::string sub_;
  bool afterCr_ = false;
  int serverBaud_ = 0;
};

class Rfc2217SerialLink : public TcpSerialLink {
 public:
  // Connects to the server in `text` ("rfc2217:HOST:PORT"), negotiates and
  // sets the remote line to `baud` 8N1.
  static SerialOpenResult Open(const std::string& text, int baud);
  ~Rfc2217SerialLink() override;

  std::size_t Waiting() override;
  std::string Read(std::size_t n) override;
  void Write(std::string_view bytes) override;
  void Flush() override;
  bool Overrun() override;
  // Sends the rate to the server; false (nothing sent) for a rate that is
  // not standard.
  bool SetBaud(int baud) override;

  // The rate the server last confirmed, 0 before it did.
  int ServerBaud();

 private:
  Rfc2217SerialLink(std::string text, std::string host, std::string port, int baud);

  void AfterReopen(int fd) override;
  // Decodes what the reader has received and sends the answers it needs.
  void Pump();
  void WriteRaw(const std::string& bytes);

  std::atomic<int> baud_;
  // Counts connections; a new one starts the telnet state afresh.
  std::atomic<unsigned> connection_{0};
  unsigned decodedConnection_ = 0;
  TelnetComPort telnet_;
  std::string decoded_;
  bool overrun_ = false;
};

}  // namespace klvd
