// The resolver zeroing test: PRD shown live while the zero mode, the
// enable and the zeroing current are switched.
#pragma once

#include <string>

namespace klvd {

struct Comms;

// `zeroingCurrent` is the IZERO offered, "25" until one is written; the one
// written is kept there for the next time.
void RunResolverZeroing(Comms& tools, std::string& zeroingCurrent, const std::string& unlockWord);

}  // namespace klvd
