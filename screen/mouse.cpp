#include "screen/mouse.h"

#include "shell/program.h"

namespace klvd {

void MouseControl(Program& program, int mode) {
  MouseDevice& mouse = program.platform.mouse;
  MouseState& state = program.mouseState;
  switch (mode) {
    case 1:
      if (!state.MouseVisible) mouse.ShowPointer(true);
      state.MouseVisible = true;
      break;
    case 2:
      mouse.Reset();
      mouse.MovePointer(0, 0);
      state.MouseVisible = false;
      break;
    case 3:
      mouse.MovePointer(0, 0);
      break;
    default:
      if (state.MouseVisible) mouse.ShowPointer(false);
      state.MouseVisible = false;
      break;
  }
  mouse.Presses(1);
}

bool MousePresent(Program& program) { return program.platform.mouse.Present(); }

MouseClick MouseClicks(Program& program, int button) {
  MouseDevice& mouse = program.platform.mouse;
  if (!mouse.Present()) return {};
  MousePress press = mouse.Presses(button);
  return MouseClick{press.count, press.x, press.y};
}

}  // namespace klvd
