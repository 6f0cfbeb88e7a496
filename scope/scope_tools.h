// ScopeTools: what the scope works on, the drive link and its own values.
#pragma once

#include <string>

#include "drivelink/comms.h"
#include "platform/frame_buffer.h"

namespace klvd {

// Comms is a virtual base: the set-up tools share it, and Program, which
// holds both, makes it.
struct ScopeTools : virtual Comms {
  explicit ScopeTools(const Platform& platformServices) : Comms(platformServices) {}

  // The plot title, kept from one use to the next; the font of the plot's
  // texts, loaded on first use.
  std::string PlotTitle;
  GraphicsFont plotFont;
};

}  // namespace klvd
