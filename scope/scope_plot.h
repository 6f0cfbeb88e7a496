// The scope plot: the parsed recording drawn on the 640 x 200 graphics
// screen, with its own key loop.
#pragma once

#include <string>

namespace klvd {

struct Program;

// Shows the plot of the editor buffer's scope data until the user leaves
// it; the text screen comes back exactly as it was. `videoCode` is the
// display adapter code (1 and 2: no plot, only the error tone).
void ShowScopePlot(Program& program, const std::string& title, int videoCode);

}  // namespace klvd
