#include "setup/resolver_zero.h"

#include "base/numbers.h"
#include "drivelink/comms.h"
#include "drivelink/exchange.h"
#include "screen/dialogs.h"
#include "screen/edit_field.h"
#include "screen/keys.h"
#include "setup/live_screen.h"
#include "setup/setup_screen.h"
#include "setup/setup_tools.h"

namespace klvd {

namespace {

constexpr double kCharSeconds = 1.0;
constexpr int kZeroOnRow = 16, kZeroOffRow = 17;
constexpr int kMarkRight = 20;
// Room for a value such as 50.5 in the IZERO box.
constexpr int kIzeroLength = 5;

class ResolverScreen final : public LiveScreen {
 public:
  ResolverScreen(Comms& tools, std::string& zeroingCurrent, const std::string& unlockWord)
      : LiveScreen(tools), zeroingCurrent_(zeroingCurrent), unlockWord_(unlockWord) {}

 private:
  void Draw() override {
    Put(" RESOLVER ZEROING TEST ", 2, 29);

    Window(3, 9, 10, 72);
    Put("1) TURN RESOLVER UNTIL PRD IS CLOSE TO 0 (within 100 counts)", 4, 11);
    Put("2) PRESS <F3> TO ENABLE THE ZERO MODE", 5, 11);
    Put("3) PRESS <F1> TO ENABLE THE MOTOR", 6, 11);
    Put("4) VIEW THE RESULTS OF PRD: IF PRD IS BETWEEN 0 AND 25", 7, 11);
    Put("      OR BETWEEN 4070 AND 4096 THEN THE RESOLVER IS OK", 8, 11);
    Put("5) WHEN FINISHED PRESS <Esc> TO EXIT", 9, 11);

    Window(15, 38, 17, 52);
    Put("PRD = ", 16, 40);

    Window(12, 1, 22, 21);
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
    // Centres the text on column 40: its 71 characters give 40 - 35.5 = 4.5, which rounds half to
    // even to column 4.
    WriteExplanation(
        tools_, explanation,
        static_cast<int>(RoundHalfEven(40 - static_cast<double>(explanation.size()) / 2)));

    // Both switches are drawn as off without asking the drive; from then on only an answered
    // command moves a mark.
    MarkEnabled(false, kMarkRight);
    MarkZero(false);
  }

  void MarkZero(bool on) { MarkSwitch(kZeroOnRow, kZeroOffRow, kMarkRight, on); }

  // PRD, its last five characters shown.
  bool Poll() override {
    // The seven characters read first are the echo: the five of P PRD, then the carriage return
    // and line feed. The twelve after them hold the value.
    SendToDrive(tools_, "P PRD\r");
    std::string text;
    if (!ReadChars(tools_, 7, kCharSeconds, true, text)) return false;
    std::string field;
    if (!ReadChars(tools_, 12, kCharSeconds, true, field)) return false;
    if (!ReadUntilPrompt(tools_, true, text)) return false;
    // Column 46 is the first one after the six characters of "PRD = " written at column 40.
    Put(field.substr(field.size() - 5), 16, 46);
    return true;
  }

  void SetZeroingCurrent() {
    std::string text = zeroingCurrent_;
    for (;;) {
      int exitCode = 0;
      InputBox(tools_, "SET IZERO(0 - 100%)", text, exitCode, kIzeroLength,
               tools_.colors.NormalAttr, Reverse());
      tools_.screen.ShowCursor(false);
      if (exitCode != field_exit::Enter) return;
      const double value = ReadNumber(text);
      if (value >= 0 && value <= 100) break;
      text = zeroingCurrent_;
    }
    // IZERO is written only while the drive is unlocked; every step runs so
    // the drive is locked again whatever happened in between.
    Send(unlockWord_, 6);
    const std::string command = "IZERO=" + text;
    Send(command, static_cast<int>(command.size()) + 1);
    zeroingCurrent_ = text;
    Send(unlockWord_ + " OFF", 10);
  }

  // The zero mode never outlives the screen.
  void EndModes() override { Send("ZERO 0", 9); }

  void HandleKey(int key) override {
    switch (key) {
      case -scan::F1:
        // It is also set before the exchange, so a signal taken while EN is awaited still leads to
        // DIS.
        enabled_ = true;  // so that leaving disables even a drive that did not answer
        if (Send("EN", 3)) MarkEnabled(true, kMarkRight);
        break;
      case -scan::F2:
        enabled_ = false;
        if (Send("DIS", 4)) MarkEnabled(false, kMarkRight);
        break;
      case -scan::F3:
        // The mark follows the prompt: if none comes, the key list goes on showing the previous
        // state.
        if (Send("ZERO 1", 8)) MarkZero(true);
        break;
      case -scan::F4:
        if (Send("ZERO 0", 9)) MarkZero(false);
        break;
      case -scan::F5:
        SetZeroingCurrent();
        break;
      default:
        break;
    }
  }

  std::string& zeroingCurrent_;
  // Held by reference, so the caller's string must outlive the screen; Run returns before
  // RunResolverZeroing does.
  const std::string& unlockWord_;
};

}  // namespace

void RunResolverZeroing(Comms& tools, std::string& zeroingCurrent, const std::string& unlockWord) {
  if (zeroingCurrent.empty()) zeroingCurrent = "25";
  ResolverScreen(tools, zeroingCurrent, unlockWord).Run();
}

}  // namespace klvd
