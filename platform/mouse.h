// Mouse: the mouse driver's services, in the PC's pixel units (8 x 8 a cell).
#pragma once

namespace klvd {

struct MousePress {
  int count = 0;  // presses of the button since the previous query
  int x = 0;      // pixel position of the last press: column = x / 8 + 1
  int y = 0;      //                                   row = y / 8 + 1
};

class MouseDevice {
 public:
  virtual ~MouseDevice() = default;

  // Whether there is a mouse at all (no mouse reporting: no mouse).
  virtual bool Present() = 0;

  // Resets the driver: pointer hidden, presses forgotten.
  virtual void Reset() = 0;

  virtual void ShowPointer(bool on) = 0;

  virtual void MovePointer(int x, int y) = 0;

  // Presses of `button` (1 left) since the previous query, and the position
  // of the last one. Reading clears the count.
  virtual MousePress Presses(int button) = 0;
};

}  // namespace klvd
