// A network serial server's port in raw mode ("tcp:HOST:PORT", for example
// ser2net) as a serial link: the bytes on the connection are the bytes on
// the remote line. The remote line's rate and framing are the server's;
// raw mode has no way to change them (rfc2217.h does).
//
// HOST is a name or an address (an IPv6 address in brackets: "tcp:[::1]:3333"),
// PORT a number. Open failures: 5 "<text> IS NOT tcp:HOST:PORT"; 54
// "CANNOT FIND HOST <host>", "CONNECTION REFUSED BY <host>:<port>" or "NO
// ANSWER FROM <host>:<port>".
//
// A connection that is lost (closed or reset by the server) gives the notice
// "<text> DISCONNECTED"; the link then acts as a line with no drive on it and
// connects again every kReopenInterval seconds until the server takes it:
// "<text> RECONNECTED".
#pragma once

#include <string>

#include "platform/serial_reader.h"

namespace klvd {

// True when `text` names a network port (begins "tcp:", any case).
bool IsTcpText(const std::string& text);

// Seconds an open waits for the server to take the connection.
inline constexpr double kTcpConnectSeconds = 5.0;

// Splits "SCHEME:HOST:PORT" (the scheme is not checked, HOST may be a
// bracketed IPv6 address); false when it is not of that form.
bool ParseNetworkText(const std::string& text, std::string* host, std::string* port);

class TcpSerialLink : public SerialReaderLink {
 public:
  // Connects to the server in `text` ("tcp:HOST:PORT") and starts reading.
  // `baud` must be a standard rate (else 5) but is not sent anywhere.
  static SerialOpenResult Open(const std::string& text, int baud);
  ~TcpSerialLink() override;

  // True for a standard rate, which changes nothing (see above).
  bool SetBaud(int baud) override;

 protected:
  // Connects to host:port as Open does: the connected socket, or -1 with
  // `failure` filled in.
  static int ConnectTo(const std::string& host, const std::string& port,
                       SerialOpenResult* failure);

  // Not reading yet: the factory starts the reader on the connection.
  TcpSerialLink(std::string text, std::string host, std::string port);

  bool WriteDevice(int fd, std::string_view bytes) override;
  void CloseDevice(int fd) override;
  int ReopenDevice() override;

 private:
  const std::string host_;
  const std::string port_;
};

}  // namespace klvd
