// The resolver zeroing test: PRD shown live while the zero mode, the
// enable and the zeroing current are switched.
#pragma once

#include <string>

namespace klvd {

struct SetupTools;

void RunResolverZeroing(SetupTools& tools, const std::string& unlockWord);

}  // namespace klvd
