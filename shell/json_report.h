// The JSON documents of --json: the port list, the variable comparison and
// the commands' answers, each one document for standard output. The keys
// are kept stable (README, manual page); every text from outside goes
// through OutsideText, and a byte that is not UTF-8 becomes U+FFFD.
#pragma once

#include <string>
#include <vector>

#include "drivelink/port_map.h"
#include "drivelink/variable_diff.h"

namespace klvd {

// {"ports": [{"name", "device", "by_id", "usb", "state", "holder"}, ...]}:
// device null when the port is not available; usb null or {"vendor_id",
// "product_id", "manufacturer", "product", "serial"}; state one of "free",
// "not available", "not found", "no permission", "in use", "not a device
// path" (sim, tcp: and the like), "held by an unknown program" (its lock
// file is no regular file); holder null or {"pid", "name", "lock_file"},
// each null where not known.
std::string PortsJson(const std::vector<ComPortReport>& ports);

// {"variables": [{"name", "file_value", "drive_value", "state", "line"}],
//  "not_compared": [{"line", "text"}]}: state "same", "differs" or
// "unknown" (drive_value null), line the file's line (from 1).
std::string DiffJson(const VariableDiff& diff, const std::vector<std::string>& fileLines);

// One command and what came of it.
struct CommandOutcome {
  std::string text;                 // as sent
  std::vector<std::string> answer;  // the drive's answer lines, filtered for the terminal
  std::string error;                // "" when the drive answered without an error
};

// {"commands": [{"text", "answer", "error"}]}: answer the lines, error null
// or the reason the run ended there.
std::string CommandsJson(const std::vector<CommandOutcome>& outcomes);

}  // namespace klvd
