/*
 * Copies three environment variables into one record, reading an unset one as "" so that unset and
 * empty count the same.
 */
#include "platform/terminal_settings.h"

#include <cstdlib>

namespace klvd {

namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

TerminalSettings TerminalSettingsFromEnvironment() {
  TerminalSettings settings;
  settings.term = Variable("TERM");
  settings.noColor = !Variable("NO_COLOR").empty();
  settings.graphics = Variable("KLVD_GRAPHICS");
  return settings;
}

}  // namespace klvd
