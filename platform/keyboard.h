// Keyboard: keys decoded into the PC's codes.
//
// A key is an int: a positive character code (1-255, code page 437), or the
// negative PC scan code of an extended key (-59 F1, -72 Up, -45 Alt-X, ...).
// 0 never denotes a key.
#pragma once

#include <deque>

namespace klvd {

class Keyboard {
 public:
  virtual ~Keyboard() = default;

  // Returns the next key without waiting, or 0 when none is waiting.
  virtual int Poll() = 0;

  // True when Poll would return a key now.
  virtual bool KeyWaiting() = 0;
};

// The BIOS keyboard buffer's insertion service: keys pushed here come out of
// ReadKey before anything typed. Owned by the program, filled by any
// operation, drained first by the key poll.
struct KeyBuffer {
  std::deque<int> keys;
  void Push(int key) { keys.push_back(key); }
};

}  // namespace klvd
