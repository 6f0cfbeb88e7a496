// A Program on stand-ins that do nothing, for benchmarks that measure the
// program's own work (the cell model, files) and never wait for input.
#pragma once

#include <cstdlib>

#include "platform/platform.h"
#include "shell/program.h"

namespace klvd::bench {

class NullDisplay : public Display {
 public:
  void Show(const CellGrid&, const CursorState&) override {}
  void Bell() override {}
  void Tone(int, double) override {}
  bool HasColor() const override { return true; }
};

class NoKeys : public Keyboard {
 public:
  int Poll() override { return 0; }
  bool KeyWaiting() override { return false; }
};

class NoMouse : public MouseDevice {
 public:
  bool Present() override { return false; }
  void Reset() override {}
  void ShowPointer(bool) override {}
  void MovePointer(int, int) override {}
  MousePress Presses(int) override { return {}; }
};

// Time stands still; a wait would mean the benchmark asked for a key.
class StillClock : public Clock {
 public:
  double Now() override { return 0; }
  void WaitUntil(double) override { std::abort(); }
};

struct HeadlessProgram {
  NullDisplay display;
  NoKeys keyboard;
  NoMouse mouse;
  StillClock clock;
  NoSerialPorts serial;
  Platform platform{display, keyboard, mouse, clock, serial};
  Program program{platform};
};

}  // namespace klvd::bench
