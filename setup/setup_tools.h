// SetupValues: what the set-up screens keep for the whole run, beside the
// drive link (`Comms`) they work on.
#pragma once

#include <string>

namespace klvd {

struct SetupValues {
  // Empty until first used.
  std::string JogSpeed;
  std::string Bandwidth;
  std::string ZeroingCurrent;
};

}  // namespace klvd
