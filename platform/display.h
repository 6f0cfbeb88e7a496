// Display: the seam between the program's cell model and whatever shows it.
#pragma once

#include "platform/cell.h"


namespace klvd {

class FrameBuffer;

class Display {
 public:
  virtual ~Display() = default;

  // Makes the visible screen match `cells` and `cursor`. Called whenever the
  // program is about to wait; an implementation sends only what changed since
  // the previous call.
  virtual void Show(const CellGrid& cells, const CursorState& cursor) = 0;

  // The terminal bell (the platform's short beep).
  virtual void Bell() = 0;

  // A tone of `hz` for `seconds`; terminals can only ring their bell.
  virtual void Tone(int hz, double seconds) = 0;

  // True when the display can show colours (decides the adapter code).
  virtual bool HasColor() const = 0;

  // Gives the screen back to the normal terminal for a while (a shell runs
  // there) and takes it again; after Resume the next Show draws everything.
  virtual void Suspend() {}
  virtual void Resume() {}

  // Shows a graphics screen over the whole display until EndPicture; each
  // call replaces the picture shown. After EndPicture the next Show draws
  // every cell again, so the text screen comes back exactly as it was.
  virtual void ShowPicture(const FrameBuffer& picture) = 0;
  virtual void EndPicture() = 0;
};

}  // namespace klvd
