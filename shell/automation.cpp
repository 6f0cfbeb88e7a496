#include "shell/automation.h"

#include <iostream>

namespace klvd {

bool WantsAutomation(const ModernOptions& options) {
  return !options.dumpFile.empty() || !options.dumpTlFile.empty() || !options.diffFile.empty() ||
         !options.sendChangedFile.empty();
}

// Placeholder until the modes are written.
int RunAutomation(const ModernOptions&) {
  std::cerr << "kelvadrome: this option is not available yet\n";
  return 1;
}

}  // namespace klvd
