// The environment settings the program reads, gathered in one record. The
// record is read once when the program starts and handed to the parts that
// need one of its values. A value is unset (nullopt) when the variable is
// not in the environment; an empty value is kept, since for some settings
// (KLVD_SERVICE_WORD, PATH) empty and unset mean different things.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "platform/terminal_settings.h"

namespace klvd {

struct Settings {
  // KLVD_COM1..KLVD_COM4: the device text of COM1..COM4 (index 0 is COM1).
  std::array<std::optional<std::string>, 4> comDevices;
  std::optional<std::string> serviceWord;    // KLVD_SERVICE_WORD
  std::optional<std::string> lockDirectory;  // KLVD_LOCK_DIR
  std::optional<std::string> sysfs;          // KLVD_SYSFS: stands in for /sys
  std::optional<std::string> font;           // KLVD_FONT: the plot's console font
  std::optional<std::string> printer;        // KLVD_PRINTER: the print command
  std::optional<std::string> graphics;       // KLVD_GRAPHICS: "sixel" or "braille"
  std::optional<std::string> term;           // TERM
  bool noColor = false;                      // NO_COLOR set and not empty
  std::optional<std::string> shell;          // SHELL
  std::optional<std::string> home;           // HOME
  std::optional<std::string> path;           // PATH
};

// Looks an environment variable up by name; null when it is unset.
using EnvironmentLookup = std::function<const char*(const char*)>;

Settings ReadSettings(const EnvironmentLookup& lookup);

// ReadSettings on this process's environment: `main` reads it once, and
// everything else is handed the record.
Settings SettingsFromEnvironment();

// The terminal's part of the record.
TerminalSettings TerminalSettingsOf(const Settings& settings);

// The value, or `fallback` when it is unset or empty.
std::string ValueOr(const std::optional<std::string>& value, const std::string& fallback);

// The value as the C-string settings were given in: null when unset.
const char* CString(const std::optional<std::string>& value);

}  // namespace klvd
