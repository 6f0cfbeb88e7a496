// The program's side of the mouse: whether it has switched the pointer on,
// and the mode calls the dialogs make.
#pragma once

namespace klvd {

struct Ui;

struct MouseState {
  bool MouseVisible = false;
};

// Modes: 0 hide, 1 show, 2 reset (pointer to 0,0, flag cleared), 3 pointer
// to 0,0; any other as 0. Every mode then discards the left-button presses
// counted so far, so a click made before a dialog opened never counts in it.
void MouseControl(Ui& ui, int mode);

bool MousePresent(Ui& ui);

// Left-button (1) presses since the last query and where the last one was,
// in pixels. Nothing without a mouse.
struct MouseClick {
  int count = 0;
  int x = 0;
  int y = 0;
};
MouseClick MouseClicks(Ui& ui, int button);

}  // namespace klvd
