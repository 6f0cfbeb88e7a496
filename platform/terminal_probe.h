// What the terminal can do, found out without taking it over.
#pragma once

#include <string>

namespace klvd {

// True when terminfo says terminal type `term` shows at least 8 colours.
// False for an unknown, missing ("") or "dumb" type.
bool TerminalSupportsColor(const std::string& term);

}  // namespace klvd
