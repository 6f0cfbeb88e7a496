// SetupTools: what the set-up screens work on, the drive link and the
// values they keep for the whole run.
#pragma once

#include <string>

#include "drivelink/comms.h"

namespace klvd {

// Comms is a virtual base: the scope shares it, and Program, which holds
// both, makes it.
struct SetupTools : virtual Comms {
  explicit SetupTools(const Platform& platformServices) : Comms(platformServices) {}

  // Empty until first used.
  std::string JogSpeed;
  std::string Bandwidth;
  std::string ZeroingCurrent;
};

}  // namespace klvd
