#include "setup/resolver_zero.h"

#include "drivelink/exchange.h"
#include "platform/termination.h"
#include "screen/dialogs.h"
#include "screen/edit_field.h"
#include "screen/keys.h"
#include "setup/setup_screen.h"
#include "base/numbers.h"
#include "setup/setup_tools.h"

namespace klvd {

namespace {

constexpr double kCharSeconds = 1.0;
constexpr int kEnableRow = 13, kDisableRow = 14, kZeroOnRow = 16, kZeroOffRow = 17;
constexpr int kMarkLeft = 2, kMarkRight = 20;
// Room for a value such as 50.5 in the IZERO box.
constexpr int kIzeroLength = 5;

class ResolverScreen {
 public:
  ResolverScreen(SetupTools& tools, const std::string& unlockWord)
      : tools_(tools), unlockWord_(unlockWord) {}

  void Run() {
    tools_.screen.ShowCursor(false);
    if (tools_.ZeroingCurrent.empty()) tools_.ZeroingCurrent = "25";
    const SavedScreen saved = SaveWholeScreen(tools_);
    // Ended by a signal at a wait of this screen: the drive is disabled and
    // out of its zero mode first, as leaving the screen would.
    const ExitStep stopOnExit([this] { StopDrive(); });
    Draw();
    for (;;) {
      if (KeyIsWaiting(tools_)) {
        if (!HandleKey(ReadKey(tools_))) break;
      } else if (!Poll()) {
        break;
      }
      tools_.screen.ShowCursor(false);
    }
    if (enabled_) {
      CommandExchange(tools_, "DIS", 4, kCharSeconds);
      enabled_ = false;
    }
    // The zero mode never outlives the screen.
    CommandExchange(tools_, "ZERO 0", 9, kCharSeconds);
    RestoreWholeScreen(tools_, saved);
  }

  void StopDrive() {
    if (enabled_) CommandExchange(tools_, "DIS", 4, kCharSeconds);
    CommandExchange(tools_, "ZERO 0", 9, kCharSeconds);
  }

 private:
  int Reverse() const { return tools_.colors.ReverseAttr; }
  void Put(const std::string& text, int row, int col) {
    tools_.screen.PutTextAt(text, row, col, Reverse());
  }

  void Draw() {
    TextScreen& screen = tools_.screen;
    const int normal = tools_.colors.NormalAttr;
    ShadeBackdrop(tools_);
    Put(" RESOLVER ZEROING TEST ", 2, 29);

    screen.DrawWindow(3, 9, 10, 72, normal, Reverse());
    Put("1) TURN RESOLVER UNTIL PRD IS CLOSE TO 0 (within 100 counts)", 4, 11);
    Put("2) PRESS <F3> TO ENABLE THE ZERO MODE", 5, 11);
    Put("3) PRESS <F1> TO ENABLE THE MOTOR", 6, 11);
    Put("4) VIEW THE RESULTS OF PRD: IF PRD IS BETWEEN 0 AND 25", 7, 11);
    Put("      OR BETWEEN 4070 AND 4096 THEN THE RESOLVER IS OK", 8, 11);
    Put("5) WHEN FINISHED PRESS <Esc> TO EXIT", 9, 11);

    screen.DrawWindow(15, 38, 17, 52, normal, Reverse());
    Put("PRD = ", 16, 40);

    screen.DrawWindow(12, 1, 22, 21, normal, Reverse());
    Put("<F1>  = ENABLE ", kEnableRow, 2);
    Put("<F2>  = DISABLE", kDisableRow, 2);
    DrawTeeLine(tools_, 15, 1, 21);
    Put("<F3>  = ZERO ON", kZeroOnRow, 2);
    Put("<F4>  = ZERO OFF", kZeroOffRow, 2);
    DrawTeeLine(tools_, 18, 1, 21);
    Put("<F5>  = SET IZERO", 19, 2);
    DrawTeeLine(tools_, 20, 1, 21);
    Put("<Esc> to EXIT", 21, 2);

    const std::string explanation =
        "TURN THE MOTOR SHAFT AND VIEW PRD OR FOLLOW THE ABOVE PROCEDURE TO ZERO";
    WriteExplanation(
        tools_, explanation,
        static_cast<int>(RoundHalfEven(40 - static_cast<double>(explanation.size()) / 2)));

    MarkEnabled(false);
    MarkZero(false);
  }

  void MarkEnabled(bool on) {
    Mark(tools_, kEnableRow, kMarkLeft, kMarkRight, on);
    Mark(tools_, kDisableRow, kMarkLeft, kMarkRight, !on);
  }

  void MarkZero(bool on) {
    Mark(tools_, kZeroOnRow, kMarkLeft, kMarkRight, on);
    Mark(tools_, kZeroOffRow, kMarkLeft, kMarkRight, !on);
  }

  // One read of PRD; false when the link failed (its box has been shown).
  bool Poll() {
    SendToDrive(tools_, "P PRD\r");
    std::string text;
    if (!ReadChars(tools_, 7, kCharSeconds, true, text)) return false;
    std::string field;
    if (!ReadChars(tools_, 12, kCharSeconds, true, field)) return false;
    if (!ReadUntilPrompt(tools_, true, text)) return false;
    Put(field.substr(field.size() - 5), 16, 46);
    return true;
  }

  void SetZeroingCurrent() {
    std::string text = tools_.ZeroingCurrent;
    for (;;) {
      int exitCode = 0;
      InputBox(tools_, "SET IZERO(0 - 100%)", text, exitCode, kIzeroLength,
               tools_.colors.NormalAttr, Reverse());
      tools_.screen.ShowCursor(false);
      if (exitCode != field_exit::Enter) return;
      const double value = ReadNumber(text);
      if (value >= 0 && value <= 100) break;
      text = tools_.ZeroingCurrent;
    }
    // IZERO is written only while the drive is unlocked; every step runs so
    // the drive is locked again whatever happened in between.
    CommandExchange(tools_, unlockWord_, 6, kCharSeconds);
    const std::string command = "IZERO=" + text;
    CommandExchange(tools_, command, static_cast<int>(command.size()) + 1, kCharSeconds);
    tools_.ZeroingCurrent = text;
    CommandExchange(tools_, unlockWord_ + " OFF", 10, kCharSeconds);
  }

  // False when the key leaves the screen.
  bool HandleKey(int key) {
    switch (key) {
      case -scan::F1:
        enabled_ = true;  // so that leaving disables even a drive that did not answer
        if (CommandExchange(tools_, "EN", 3, kCharSeconds)) MarkEnabled(true);
        break;
      case -scan::F2:
        enabled_ = false;
        if (CommandExchange(tools_, "DIS", 4, kCharSeconds)) MarkEnabled(false);
        break;
      case -scan::F3:
        if (CommandExchange(tools_, "ZERO 1", 8, kCharSeconds)) MarkZero(true);
        break;
      case -scan::F4:
        if (CommandExchange(tools_, "ZERO 0", 9, kCharSeconds)) MarkZero(false);
        break;
      case -scan::F5:
        SetZeroingCurrent();
        break;
      case 27:
      case -scan::F10:
      case -scan::AltX:
        return false;
      default:
        break;
    }
    return true;
  }

  SetupTools& tools_;
  const std::string& unlockWord_;
  bool enabled_ = false;
};

}  // namespace

void RunResolverZeroing(SetupTools& tools, const std::string& unlockWord) {
  ResolverScreen(tools, unlockWord).Run();
}

}  // namespace klvd
