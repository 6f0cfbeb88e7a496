// Kelvadrome: start-up and the modern options; everything else lives in the
// core library.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/settings.h"
#include "shell/app.h"
#include "shell/options.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  klvd::ModernOptions options = klvd::TakeModernOptions(args);
  return klvd::RunApplication(options, klvd::SettingsFromEnvironment());
}
