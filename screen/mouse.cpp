/*
 * Passes pointer requests to the platform's mouse and keeps MouseVisible in step, so that showing
 * or hiding twice in a row sends one request.
 */
#include "screen/mouse.h"

#include "screen/ui.h"

namespace klvd {

void MouseControl(Ui& ui, int mode) {
  MouseDevice& mouse = ui.platform.mouse;
  MouseState& state = ui.mouseState;
  switch (mode) {
    case 1:
      if (!state.MouseVisible) mouse.ShowPointer(true);
      state.MouseVisible = true;
      break;
    case 2:
      mouse.Reset();
      mouse.MovePointer(0, 0);
      // With the flag cleared, the next mode 1 sends a show request again.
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
  // The returned presses are dropped on purpose; querying them clears the count.
  mouse.Presses(1);
}

bool MousePresent(Ui& ui) { return ui.platform.mouse.Present(); }

MouseClick MouseClicks(Ui& ui, int button) {
  MouseDevice& mouse = ui.platform.mouse;
  if (!mouse.Present()) return {};
  MousePress press = mouse.Presses(button);
  return MouseClick{press.count, press.x, press.y};
}

}  // namespace klvd
