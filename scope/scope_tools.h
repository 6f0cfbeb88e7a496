// ScopeValues: what the scope keeps for the whole run, beside the drive
// link (`Comms`) it works on.
#pragma once

#include <string>

#include "platform/frame_buffer.h"

namespace klvd {

struct ScopeValues {
  // The plot title, kept from one use to the next; the font of the plot's
  // texts, loaded on first use.
  std::string PlotTitle;
  GraphicsFont plotFont;
};

}  // namespace klvd
