// What the terminal can do, found out without taking it over.
#pragma once

namespace klvd {

// True when terminfo says the terminal ($TERM) shows at least 8 colours.
// False for an unknown, missing or "dumb" TERM.
bool TerminalSupportsColor();

}  // namespace klvd
