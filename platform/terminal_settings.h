// What the environment says about the terminal, the part of the settings
// record (platform/settings.h) that the terminal units take as data.
#pragma once

#include <string>

namespace klvd {

struct TerminalSettings {
  std::string term;      // TERM, the terminfo entry; "" when unset
  bool noColor = false;  // NO_COLOR set to anything but ""
  std::string
      graphics;  // KLVD_GRAPHICS: "sixel" or "braille" choose, anything else asks the terminal
};

// TERM, NO_COLOR and KLVD_GRAPHICS as they are now: the terminal's part of
// the settings record read from the environment (settings.cpp).
TerminalSettings TerminalSettingsFromEnvironment();

}  // namespace klvd
