// The drive's operating mode: the query, the mode list of the Setup menu,
// and the mode-0 gate of the test and feedback tools.
#pragma once

#include <functional>
#include <string>

namespace klvd {

struct Comms;

struct OpmodeQuery {
  bool ok = false;
  std::string mode;  // "0" to "9"; empty when the query failed
};

OpmodeQuery QueryDriveOpmode(Comms& tools);

void SetDriveOpmode(Comms& tools);

// Runs `tool` only when the drive reports mode 0; otherwise says why not.
void RequireOpmodeZero(Comms& tools, const std::function<void()>& tool);

}  // namespace klvd
