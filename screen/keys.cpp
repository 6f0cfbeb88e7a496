#include "screen/keys.h"

#include "shell/program.h"

namespace klvd {

std::string ExtendedKey(int scanCode) {
  return std::string(1, '\0') + static_cast<char>(scanCode);
}

int ReadKey(Program& program) {
  std::deque<int>& buffered = program.keyBuffer.keys;
  if (!buffered.empty()) {
    int key = buffered.front();
    buffered.pop_front();
    return key;
  }
  RefreshScreen(program);
  return program.platform.keyboard.Poll();
}

std::string InKey(Program& program) {
  int key = ReadKey(program);
  if (key == 0) return "";
  if (key < 0) return ExtendedKey(-key);
  return std::string(1, static_cast<char>(key));
}

void PushKey(Program& program, int key) { program.keyBuffer.Push(key); }

void RefreshScreen(Program& program) {
  program.platform.display.Show(program.screen.Cells(), program.screen.Cursor());
}

void WaitForInput(Program& program, double deadline) {
  if (!program.keyBuffer.keys.empty()) return;
  RefreshScreen(program);
  program.platform.clock.WaitUntil(deadline);
}

std::string WaitKey(Program& program) {
  for (;;) {
    std::string key = InKey(program);
    if (!key.empty()) return key;
    WaitForInput(program, kForever);
  }
}

double ClockSeconds(Program& program) { return program.platform.clock.Now(); }

void WaitMs(Program& program, int ms) {
  double until = ClockSeconds(program) + ms / 1000.0;
  RefreshScreen(program);
  // Input arriving meanwhile only wakes the wait; it stays waiting.
  while (ClockSeconds(program) < until) program.platform.clock.WaitUntil(until);
}

void ErrorTone(Program& program) { program.platform.display.Tone(800, 2 / 18.2); }

void Beep(Program& program) { program.platform.display.Bell(); }

}  // namespace klvd
