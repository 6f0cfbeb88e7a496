// A Program on stand-ins that do nothing, for benchmarks that measure the
// program's own work (the cell model, files) and never wait for input.
#pragma once

#include <cstdlib>

#include "platform/null_devices.h"
#include "platform/platform.h"
#include "shell/program.h"

namespace klvd::bench {

using klvd::NoKeys;
using klvd::NoMouse;
using klvd::NullDisplay;

// Time stands still; a wait would mean the benchmark asked for a key.
class StillClock : public Clock {
 public:
  double Now() override { return 0; }
  void WaitUntil(double) override { std::abort(); }
};

struct HeadlessProgram {
  NullDisplay display{true};
  NoKeys keyboard;
  NoMouse mouse;
  StillClock clock;
  NoSerialPorts serial;
  Settings settings;
  Platform platform{display, keyboard, mouse, clock, serial, settings};
  Program program{platform};
};

}  // namespace klvd::bench
