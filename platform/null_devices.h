// Devices that are not there: a display that shows nothing, no keys, no
// mouse. For running without a terminal (batch mode in a script) and for
// benchmarks and fuzzing, which measure the program's own work.
#pragma once

#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"

namespace klvd {

class NullDisplay : public Display {
 public:
  explicit NullDisplay(bool color = false) : color_(color) {}
  void Show(const CellGrid&, const CursorState&) override {}
  void Bell() override {}
  void Tone(int, double) override {}
  bool HasColor() const override { return color_; }
  void ShowPicture(const FrameBuffer&) override {}
  void EndPicture() override {}

 private:
  bool color_;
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

}  // namespace klvd
