// The services the program uses from the world, gathered so that `main` can
// hand in the real ones and a test its stand-ins.
#pragma once

#include "platform/clock.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/serial_port.h"
#include "platform/settings.h"

namespace klvd {

struct Platform {
  Display& display;
  Keyboard& keyboard;
  MouseDevice& mouse;
  Clock& clock;
  SerialPorts& serial;
  // The environment's settings, read once as the program starts (a test's
  // own record in tests).
  const Settings& settings;
};

}  // namespace klvd
