#include "setup/live_screen.h"

#include "drivelink/comms.h"
#include "platform/termination.h"
#include "screen/keys.h"
#include "setup/setup_screen.h"

namespace klvd {

namespace {

constexpr double kCharSeconds = 1.0;
constexpr int kMarkLeft = 2;

// Extended keys arrive as negated scan codes, while Esc arrives as its plain code 27.
bool IsLeavingKey(int key) { return key == 27 || key == -scan::F10 || key == -scan::AltX; }

}  // namespace

void LiveScreen::Run() {
  tools_.screen.ShowCursor(false);
  const SavedScreen saved = SaveWholeScreen(tools_);
  // Ended by a signal at a wait of this screen: the drive is stopped and
  // left as leaving the screen would leave it.
  const ExitStep stopOnExit([this] {
    DropPartialCommand(tools_);
    StopMotion();
    Leave();
  });
  ShadeBackdrop(tools_);
  Draw();
  for (;;) {
    if (KeyIsWaiting(tools_)) {
      const int key = ReadKey(tools_);
      if (IsLeavingKey(key)) break;
      HandleKey(key);
    } else if (!Poll()) {
      break;
    }
    tools_.screen.ShowCursor(false);
  }
  Leave();
  RestoreWholeScreen(tools_, saved);
}

void LiveScreen::Leave() {
  if (enabled_) {
    Send("DIS", 4);
    // Cleared only after the exchange, so a signal taken while DIS is awaited finds the flag still
    // set and the exit step sends DIS again.
    enabled_ = false;
  }
  EndModes();
}

bool LiveScreen::Send(const std::string& command, int echoLength) {
  return CommandExchange(tools_, command, echoLength, kCharSeconds);
}

void LiveScreen::MarkSwitch(int onRow, int offRow, int right, bool on) {
  Mark(tools_, onRow, kMarkLeft, right, on);
  Mark(tools_, offRow, kMarkLeft, right, !on);
}

void LiveScreen::MarkEnabled(bool on, int right) { MarkSwitch(kEnableRow, kDisableRow, right, on); }

void LiveScreen::Window(int top, int left, int bottom, int right) {
  tools_.screen.DrawWindow(top, left, bottom, right, tools_.colors.NormalAttr, Reverse());
}

int LiveScreen::Reverse() const { return tools_.colors.ReverseAttr; }

void LiveScreen::Put(const std::string& text, int row, int col) {
  tools_.screen.PutTextAt(text, row, col, Reverse());
}

}  // namespace klvd
