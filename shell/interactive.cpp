#include <iostream>

#include "shell/app.h"

namespace klvd {

int RunInteractive(const ModernOptions&, const std::string&) {
  std::cerr << "kelvadrome: the full-screen program is not built yet\n";
  return kExitFailure;
}

}  // namespace klvd
