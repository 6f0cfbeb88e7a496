#include "setup/resolver_zero.h"

namespace klvd {

// Placeholder until the screen is written.
void RunResolverZeroing(Program&, const std::string&) {}

}  // namespace klvd
