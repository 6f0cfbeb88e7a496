/*
 * Turns a one-character baud code into its rate text, character time and offline flag, so that
 * these CommSettings fields change together.
 */
#include "drivelink/comm_settings.h"

namespace klvd {

void MapBaudCode(std::string& code, CommSettings& comm) {
  struct Rate {
    const char* code;
    const char* text;
    int charTimeMs;
  };
  static constexpr Rate kRates[] = {
      {"1", "19200", 1}, {"2", "9600", 2}, {"3", "4800", 4}, {"4", "2400", 8},
      {"5", "1200", 16}, {"6", "600", 32}, {"7", "300", 64},
  };
  if (code == "L" || code == "l") {
    code = "L";
    comm.BaudText = "OFFLINE";
    // One more than the 64 ms of 300 baud, the slowest rate in the table.
    comm.CharTimeMs = 65;
    comm.Offline = true;
    comm.BaudCode = code;
    return;
  }
  const Rate* rate = &kRates[1];  // anything else is 9600
  for (const Rate& r : kRates)
    if (code == r.code) rate = &r;
  code = rate->code;
  comm.BaudText = rate->text;
  comm.CharTimeMs = rate->charTimeMs;
  comm.Offline = false;
  comm.BaudCode = code;
}

}  // namespace klvd
