// The serial settings shared by the port set-up, the configuration file and
// the menus. Codes are one-character strings, as the file and menus hold them.
#pragma once

#include <string>

namespace klvd {

struct CommSettings {
  std::string BaudCode = "2";     // configuration code (1 19200 .. 6 300, L offline)
  std::string BaudText;           // "9600" etc.
  int CharTimeMs = 2;             // 19200 / rate, in ms
  bool Offline = false;
  std::string ComPortCode = "1";  // "1".."4", "0" when the port is not available
  std::string ComPortName = "COM1";
  bool SkipAutobaudOnce = false;
  std::string OfflinePrompt = "Offline>";
};

// Sets BaudCode, BaudText, CharTimeMs and Offline from a baud code: "1".."7"
// for 19200..300 baud, "L" or "l" for offline (stored as "L"); any other
// code silently becomes "2" (9600). `code` receives the stored code too.
// `code` may be comm.BaudCode itself.
void MapBaudCode(std::string& code, CommSettings& comm);

}  // namespace klvd
