/*
 * Reads named variables through a caller-supplied lookup into a Settings record, with std::getenv
 * as the lookup for the real environment. Unset and empty stay distinct in the optional fields.
 * They merge only where ValueOr is applied, as on the way to TerminalSettings.
 */
#include "platform/settings.h"

#include <cstdlib>

namespace klvd {

namespace {

std::optional<std::string> Lookup(const EnvironmentLookup& lookup, const char* name) {
  const char* value = lookup(name);
  if (value == nullptr) return std::nullopt;
  // Copied, so later changes to the environment cannot alter or invalidate the record.
  return std::string(value);
}

}  // namespace

Settings ReadSettings(const EnvironmentLookup& lookup) {
  Settings settings;
  static const char* const kComNames[] = {"KLVD_COM1", "KLVD_COM2", "KLVD_COM3", "KLVD_COM4"};
  // The array's size bounds the loop, so kComNames needs at least as many entries.
  for (std::size_t i = 0; i < settings.comDevices.size(); ++i)
    settings.comDevices[i] = Lookup(lookup, kComNames[i]);
  settings.serviceWord = Lookup(lookup, "KLVD_SERVICE_WORD");
  settings.lockDirectory = Lookup(lookup, "KLVD_LOCK_DIR");
  settings.sysfs = Lookup(lookup, "KLVD_SYSFS");
  settings.font = Lookup(lookup, "KLVD_FONT");
  settings.printer = Lookup(lookup, "KLVD_PRINTER");
  settings.graphics = Lookup(lookup, "KLVD_GRAPHICS");
  settings.term = Lookup(lookup, "TERM");
  // Even "0" gives true; only unset or empty gives false.
  settings.noColor = !ValueOr(Lookup(lookup, "NO_COLOR"), "").empty();
  settings.shell = Lookup(lookup, "SHELL");
  settings.home = Lookup(lookup, "HOME");
  settings.path = Lookup(lookup, "PATH");
  return settings;
}

Settings SettingsFromEnvironment() {
  return ReadSettings([](const char* name) { return std::getenv(name); });
}

TerminalSettings TerminalSettingsOf(const Settings& settings) {
  TerminalSettings terminal;
  terminal.term = ValueOr(settings.term, "");
  terminal.noColor = settings.noColor;
  terminal.graphics = ValueOr(settings.graphics, "");
  return terminal;
}

std::string ValueOr(const std::optional<std::string>& value, const std::string& fallback) {
  return value.has_value() && !value->empty() ? *value : fallback;
}

const char* CString(const std::optional<std::string>& value) {
  // The pointer is valid only while `value` lives unmodified.
  return value.has_value() ? value->c_str() : nullptr;
}

}  // namespace klvd
