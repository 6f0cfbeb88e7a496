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

}  // namespace klvd
