#include "scope/plot_export.h"

#include <iostream>

namespace klvd {

// Placeholder until the picture is written.
int RenderScopeFileToPng(const std::string&, const std::string&) {
  std::cerr << "kelvadrome: --png is not available yet\n";
  return 1;
}

}  // namespace klvd
