// Kelvadrome: the command line and the environment, read once, handed to
// the program; everything else lives in the core library.
#include <string>
#include <vector>

#include "platform/settings.h"
#include "shell/app.h"
#include "shell/options.h"

int main(int argc, char** argv) {
  // The options as given, then the environment's settings, read once.
  const std::vector<std::string> args(argv + 1, argv + argc);
  const klvd::ModernOptions options = klvd::TakeModernOptions(args);
  return klvd::RunApplication(options, klvd::SettingsFromEnvironment());
}
