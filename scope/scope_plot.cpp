#include "scope/scope_plot.h"

namespace klvd {

// Placeholder until the plot is drawn.
void ShowScopePlot(Program&, const std::string&, int) {}

}  // namespace klvd
