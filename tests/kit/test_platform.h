// The headless test kit: stand-ins for every platform service and a Program
// built on them. Keys are scripted, time is virtual, the screen is the cell
// model itself.
//
//   TestBench bench;
//   bench.Type("Y");
//   AskYesNo(bench.program, ...);
//   EXPECT_EQ(bench.Row(12), "...");
//
// A wait that no scripted key or timed event can end throws
// OutOfScriptedInput, so a test that runs out of keys fails instead of
// hanging.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/frame_buffer.h"
#include "platform/platform.h"
#include "shell/program.h"
#include "sim/paced_link.h"
#include "sim/sim_link.h"

namespace klvd::test {

struct OutOfScriptedInput : std::runtime_error {
  OutOfScriptedInput() : std::runtime_error("the test ran out of scripted keys") {}
};

class VirtualClock;

class FakeDisplay : public Display {
 public:
  void Show(const CellGrid& cells, const CursorState& cursor) override;

  // Texts to look for in every screen shown, and how many Shows held each
  // somewhere (a box that came and went inside one command still counts).
  void Watch(const std::string& text) { watched[text] = 0; }
  int TimesShown(const std::string& text) const {
    auto found = watched.find(text);
    return found == watched.end() ? 0 : found->second;
  }
  std::map<std::string, int> watched;
  void Bell() override { ++bells; }
  void Tone(int hz, double seconds) override {
    ++tones;
    lastToneHz = hz;
    lastToneSeconds = seconds;
  }
  bool HasColor() const override { return hasColor; }
  // The last picture shown, and whether one is on the display now.
  void ShowPicture(const FrameBuffer& frame) override {
    picture = frame;
    pictureShown = true;
    ++pictureCount;
    if (onPicture) onPicture();
  }
  void EndPicture() override { pictureShown = false; }

  bool hasColor = true;
  // Called after each picture is shown, `picture` holding it.
  std::function<void()> onPicture;
  FrameBuffer picture;
  bool pictureShown = false;
  int pictureCount = 0;
  CellGrid shown{};
  CursorState shownCursor;
  int showCount = 0;
  int bells = 0;
  int tones = 0;
  int lastToneHz = 0;
  double lastToneSeconds = 0;
};

// Keys that become available at a virtual time (0: at once).
class ScriptedKeyboard : public Keyboard {
 public:
  explicit ScriptedKeyboard(VirtualClock& clock) : clock_(clock) {}
  int Poll() override;
  bool KeyWaiting() override;
  void Add(int key, double at = 0) { keys_.push_back({at, key}); }
  // Time of the next key not yet available, kForever when none.
  double NextKeyTime() const;
  std::size_t Remaining() const { return keys_.size(); }

 private:
  struct Timed {
    double at;
    int key;
  };
  VirtualClock& clock_;
  std::deque<Timed> keys_;
};

class VirtualClock : public Clock {
 public:
  double Now() override { return now; }
  void WaitUntil(double deadline) override;
  // Other timed sources (a simulated drive's answers) tell the clock when
  // their next event is due.
  std::vector<std::function<double()>> eventSources;
  ScriptedKeyboard* keyboard = nullptr;
  double now = 1000.0;
};

class FakeMouse : public MouseDevice {
 public:
  bool Present() override { return present; }
  void Reset() override {
    ++resets;
    pointerShown = false;
    pending = {};
  }
  void ShowPointer(bool on) override {
    pointerShown = on;
    ++showCalls;
  }
  void MovePointer(int x, int y) override {
    pointerX = x;
    pointerY = y;
  }
  MousePress Presses(int button) override {
    if (button != 1) return {};
    MousePress result = pending;
    pending = MousePress{0, pending.x, pending.y};
    return result;
  }
  // A left click on a text cell.
  void ClickCell(int row, int col) {
    pending.count += 1;
    pending.x = (col - 1) * 8;
    pending.y = (row - 1) * 8;
  }

  bool present = true;
  bool pointerShown = false;
  int showCalls = 0;
  int resets = 0;
  int pointerX = 0, pointerY = 0;
  MousePress pending;
};

// Serial ports for tests: "sim" opens a link to the in-process simulated
// drive on the virtual clock; any other device fails with the error given
// in `openErrors` (54 when none is given).
class TestSerialPorts : public SerialPorts {
 public:
  explicit TestSerialPorts(VirtualClock& clock);
  SerialOpenResult Open(const std::string& device, int baud) override;

  PacedDrive drive;
  std::map<std::string, SerialOpenResult> openErrors;
  // The devices opened, in order, with their rates.
  std::vector<std::pair<std::string, int>> opened;
  // The link last opened (owned by whoever opened it), null before.
  SimLink* link = nullptr;

 private:
  VirtualClock& clock_;
};

// Everything a headless test needs, with a fresh Program on top. COM1 is
// the in-process simulated drive.
class TestBench {
 public:
  TestBench();

  // Scripts typed keys: each character of `text` as its code.
  void Type(std::string_view text);
  // Scripts one key in ReadKey's form (negative for extended keys).
  void Key(int key, double at = 0) { keyboard.Add(key, at); }
  void Keys(std::initializer_list<int> keys) {
    for (int k : keys) keyboard.Add(k);
  }

  // Text of a row, or of columns first..last of it.
  std::string Row(int row, int first = 1, int last = kScreenCols) const {
    return program.screen.RowText(row, first, last);
  }
  int Attr(int row, int col) const { return program.screen.AttrAt(row, col); }
  int Char(int row, int col) const { return program.screen.CharAt(row, col); }
  // The whole screen as 25 lines of text, for failure messages.
  std::string ScreenText() const;

  // What the terminal last showed, that is the screen as it was when the
  // program last waited (a dialog's own look, before it restored the screen).
  std::string Shown(int row, int first = 1, int last = kScreenCols) const;
  int ShownChar(int row, int col) const { return display.shown[ShownIndex(row, col)].ch; }
  int ShownAttr(int row, int col) const { return display.shown[ShownIndex(row, col)].attr; }

  // Left clicks on the given cells, one each time the program waits with no
  // key to read (a click made before a dialog opens is discarded by it).
  void ClickWhenWaiting(std::vector<std::pair<int, int>> cells);

  static std::size_t ShownIndex(int row, int col) {
    return static_cast<std::size_t>((row - 1) * kScreenCols + col - 1);
  }

  VirtualClock clock;
  ScriptedKeyboard keyboard{clock};
  FakeDisplay display;
  FakeMouse mouse;
  TestSerialPorts serial{clock};
  // The environment's settings as the test gives them: none unless set.
  Settings settings;
  Platform platform{display, keyboard, mouse, clock, serial, settings};
  Program program{platform};
};

// Gives every cell a different character and attribute, so a restore that
// misses or shifts one cell shows, and puts the cursor where given.
void FillWithPattern(Program& program, int cursorRow, int cursorCol, bool cursorVisible);

}  // namespace klvd::test
