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

}  // namespace klvd
