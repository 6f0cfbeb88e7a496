// Program: all of the program's state, made once in `main` (or in a test)
// and handed by reference to every operation of the shell. It is made of
// the layers' records, each lower layer working on its own part only.
// There are no other mutable globals.
#pragma once

#include <optional>
#include <string>

#include "drivelink/comms.h"
#include "scope/scope_tools.h"
#include "setup/setup_tools.h"

namespace klvd {

struct Program : Comms {
  using Comms::Comms;

  // The scope's and the set-up screens' values, handed to the operations
  // that use them beside the drive link.
  ScopeValues scope;
  SetupValues setup;

  bool batchMode = false;
  std::string batchFileName;
  // Set when the user has confirmed leaving; the main loop then ends.
  bool ExitRequested = false;
};

}  // namespace klvd
