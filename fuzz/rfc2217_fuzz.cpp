// Arbitrary bytes from a telnet COM-PORT server through the decoder, whole
// and split into pieces at the points the first byte gives: the data, the
// negotiation answers, the server's rate and the binary states come out the
// same however the bytes are split. Then the rest as our own data: what
// Encode makes of it decodes back to it on a decoder in the same binary
// state, and the line settings for any rate decode to no data.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_kit.h"
#include "platform/rfc2217.h"

using klvd::fuzz::Require;

namespace {

struct Decoded {
  std::string data;
  std::string reply;
  int baud = 0;
  bool sending = false;
  bool receiving = false;
};

Decoded DecodeInPieces(std::string_view bytes, std::size_t piece) {
  klvd::TelnetComPort telnet;
  Decoded out;
  for (std::size_t at = 0; at < bytes.size(); at += piece)
    out.data += telnet.Decode(bytes.substr(at, piece), &out.reply);
  out.baud = telnet.ServerBaud();
  out.sending = telnet.SendingBinary();
  out.receiving = telnet.ReceivingBinary();
  return out;
}

void CheckSplit(std::string_view bytes, std::size_t piece) {
  const Decoded whole = DecodeInPieces(bytes, bytes.size() + 1);
  const Decoded split = DecodeInPieces(bytes, piece);
  Require(split.data == whole.data);
  Require(split.reply == whole.reply);
  Require(split.baud == whole.baud);
  Require(split.sending == whole.sending && split.receiving == whole.receiving);
  Require(whole.baud >= 0);
  Require(whole.data.size() <= bytes.size());
}

// Our data through Encode and back through a decoder that agreed to the
// same binary state (a server's WILL BINARY when we offered it).
void CheckRoundTrip(std::string_view data, bool started) {
  klvd::TelnetComPort sender;
  if (started) sender.Start(9600);
  const std::string wire = sender.Encode(data);
  klvd::TelnetComPort receiver;
  std::string reply;
  if (started) receiver.Decode(std::string_view("\xff\xfb\x00", 3), &reply);
  Require(receiver.Decode(wire, &reply) == data);
}

void CheckLineSettings(std::string_view bytes) {
  int baud = 0;
  for (std::size_t i = 0; i < bytes.size() && i < 4; ++i)
    baud = static_cast<int>(static_cast<unsigned>(baud) << 8 | static_cast<std::uint8_t>(bytes[i]));
  klvd::TelnetComPort telnet;
  std::string reply;
  Require(telnet.Decode(klvd::TelnetComPort::LineSettings(baud), &reply).empty());
  Require(telnet.Decode(telnet.Start(baud), &reply).empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > 8192) return 0;
  const std::size_t piece = 1 + data[0] % 17;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  CheckSplit(bytes, piece);
  CheckRoundTrip(bytes, (data[0] & 0x80) != 0);
  CheckLineSettings(bytes);
  return 0;
}
