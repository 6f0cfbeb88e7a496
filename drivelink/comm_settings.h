// The serial settings shared by the port set-up, the configuration file and
// the menus. The configuration file and the menus hold the rate and the port
// as one-character codes; the conversions to and from them are here.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace klvd {

// The rates the drive takes, fastest first, and offline (no port open).
// Codes "1" to "7", then "L".
enum class BaudRate {
  Rate19200,
  Rate9600,
  Rate4800,
  Rate2400,
  Rate1200,
  Rate600,
  Rate300,
  Offline
};

// The COM port. None ("0") is a port the machine does not have; the others
// are "1" to "4".
enum class ComPort { None = 0, Com1 = 1, Com2 = 2, Com3 = 3, Com4 = 4 };

struct CommSettings {
  BaudRate BaudCode = BaudRate::Rate9600;
  std::string BaudText;  // "9600" etc.
  int CharTimeMs = 2;    // 19200 / rate, in ms
  bool Offline = false;
  ComPort ComPortCode = ComPort::Com1;
  std::string ComPortName = "COM1";
  bool SkipAutobaudOnce = false;
  std::string OfflinePrompt = "Offline>";
};

// The configuration code of `rate`: "1" (19200) to "7" (300), "L" offline.
std::string BaudCodeText(BaudRate rate);

// The rate of a configuration code: "1" to "7", "L" or "l" for offline;
// any other code is 9600, as the configuration file has always read it.
BaudRate BaudRateFromCode(std::string_view code);

// The rate written as a number ("19200" .. "300"); nullopt for any other
// text, offline included.
std::optional<BaudRate> BaudRateFromText(std::string_view text);

// The configuration code of `port`: "1" to "4", "0" for None.
std::string PortCodeText(ComPort port);

// The port of a code "1" to "4"; None for anything else.
ComPort ComPortFromCode(std::string_view code);

// 1 to 4 for COM1 to COM4, 0 for None.
int PortNumber(ComPort port);

// COM1 to COM4 for 1 to 4; None for any other number.
ComPort ComPortFromNumber(int number);

// Sets BaudCode, BaudText, CharTimeMs and Offline for `rate`.
void MapBaudCode(BaudRate rate, CommSettings& comm);

}  // namespace klvd
