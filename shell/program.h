// Program: all of the program's state, made once in `main` (or in a test)
// and handed by reference to every operation of the shell. It is made of
// the layers' records, each lower layer working on its own part only.
// There are no other mutable globals.
#pragma once

#include <optional>
#include <string>

#include "scope/scope_tools.h"
#include "setup/setup_tools.h"

namespace klvd {

struct Program : ScopeTools, SetupTools {
  explicit Program(const Platform& platformServices)
      : Comms(platformServices), ScopeTools(platformServices), SetupTools(platformServices) {}

  bool batchMode = false;
  std::string batchFileName;
  // --port and --baud: the port and rate codes that replace the configured
  // ones at start ("" keeps the configured one); --axis.
  std::optional<ComPort> PortCodeOverride;
  std::optional<BaudRate> BaudCodeOverride;
  std::string AxisOverride;  // addressed before batch mode's first line
  int PrinterLineWidth = 141;
  int StackReserve = 6000;
  // The main loop's action: 0 nothing, 1-9 open a menu, 10-63 and 300 a
  // command, 99 leave the program.
  int PendingAction = 0;
  // Set when the user has confirmed leaving; the main loop then ends.
  bool ExitRequested = false;
};

}  // namespace klvd
