/*
 * Delivers keys as numbers or strings, taking the program's own buffer before the platform's
 * keyboard, and refreshes the display before it polls or waits so that finished drawing becomes
 * visible.
 */
#include "screen/keys.h"

#include "screen/ui.h"

namespace klvd {

std::string ExtendedKey(int scanCode) {
  // The count constructor is needed because a "\0" literal would convert to an empty string.
  return std::string(1, '\0') + static_cast<char>(scanCode);
}

int ReadKey(Ui& ui) {
  std::deque<int>& buffered = ui.keyBuffer.keys;
  if (!buffered.empty()) {
    int key = buffered.front();
    buffered.pop_front();
    return key;
  }
  RefreshScreen(ui);
  return ui.platform.keyboard.Poll();
}

std::string InKey(Ui& ui) {
  int key = ReadKey(ui);
  if (key == 0) return "";
  if (key < 0) return ExtendedKey(-key);
  return std::string(1, static_cast<char>(key));
}

void PushKey(Ui& ui, int key) { ui.keyBuffer.Push(key); }

void RefreshScreen(Ui& ui) {
  ui.platform.display.Show(ui.screen.Cells(), ui.screen.Cursor());
}

void WaitForInput(Ui& ui, double deadline) {
  // A buffered key already satisfies the wait; blocking here would leave it unread until other
  // input or the deadline came.
  if (!ui.keyBuffer.keys.empty()) return;
  RefreshScreen(ui);
  ui.platform.clock.WaitUntil(deadline);
}

std::string WaitKey(Ui& ui) {
  for (;;) {
    std::string key = InKey(ui);
    if (!key.empty()) return key;
    WaitForInput(ui, kForever);
  }
}

double ClockSeconds(Ui& ui) { return ui.platform.clock.Now(); }

void WaitMs(Ui& ui, int ms) {
  double until = ClockSeconds(ui) + ms / 1000.0;
  RefreshScreen(ui);
  // Input arriving meanwhile only wakes the wait; it stays waiting.
  while (ClockSeconds(ui) < until) ui.platform.clock.WaitUntil(until);
}

void ErrorTone(Ui& ui) { ui.platform.display.Tone(800, 2 / 18.2); }

void Beep(Ui& ui) { ui.platform.display.Bell(); }

}  // namespace klvd
