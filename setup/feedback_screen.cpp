/*
 * Shows four drive readings on a live screen and lets the operator enable, disable and jog the
 * motor by key. Draw lays out the windows and the starting marks; Poll then refreshes the
 * readings, while HandleKey turns keys into drive commands. Both talk over the same link, so each
 * exchange reads its answer through to the prompt before the next one starts. The marks follow the
 * drive's answers: a failed exchange leaves them as they were. The jog speed belongs to the caller
 * and is kept as text.
 */
#include "setup/feedback_screen.h"

#include <string>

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
// The order of names here fixes the order of the fields in Poll.
const std::string kPollCommand = "P PFB VFB IMON PEXT";

// Where the markers end on the key list's enable and disable rows, and the
// row of the three jog indicators.
constexpr int kMarkRight = 19;
constexpr int kJogRow = 20;
enum class Jog { Backward, Stop, Forward };

class FeedbackScreen final : public LiveScreen {
 public:
  FeedbackScreen(Comms& tools, std::string& jogSpeed) : LiveScreen(tools), jogSpeed_(jogSpeed) {}

 private:
  void Draw() override {
    Put(" DRIVE FEEDBACK ", 2, 32);

    Window(4, 8, 9, 72);
    for (int col : {29, 50}) {
      Put(std::string(1, glyph::kDoubleTeeDown), 4, col);
      for (int row : {5, 7, 8}) Put(std::string(1, glyph::kBar), row, col);
      Put(std::string(1, glyph::kDoubleTeeUp), 9, col);
    }
    DrawTeeLine(tools_, 6, 8, 72);
    // The crosses must follow the horizontal line, which runs through columns 29 and 50.
    Put(std::string(1, glyph::kCross), 6, 29);
    Put(std::string(1, glyph::kCross), 6, 50);
    Put("POSITION", 5, 10);
    Put("VELOCITY (AVG)", 5, 31);
    Put("CURRENT", 5, 52);
    Put("PFB  = ", 7, 10);
    Put("VAVG = ", 7, 31);
    Put("IMON = ", 7, 52);
    Put("PEXT = ", 8, 10);
    Put("VXAVG= ", 8, 31);

    Window(14, 35, 16, 64);
    ShowSpeed();

    Window(12, 1, 22, 20);
    Put("<F1>  = ENABLE", 13, 2);
    Put("<F2>  = DISABLE", 14, 2);
    DrawTeeLine(tools_, 15, 1, 20);
    Put("<F4>  = SET SPEED", 16, 2);
    Put(std::string("<F5>  = JOG - (") + glyph::kArrowLeft + ")", 17, 2);
    Put(std::string("<F6>  = STOP  (") + glyph::kArrowUpDown + ")", 18, 2);
    Put(std::string("<F7>  = JOG + (") + glyph::kArrowRight + ")", 19, 2);
    DrawTeeLine(tools_, 20, 1, 20);
    Put("<Esc> to EXIT", 21, 2);

    Window(19, 28, 21, 73);
    for (int col : {43, 58}) {
      Put(std::string(1, glyph::kDoubleTeeDown), 19, col);
      Put(std::string(1, glyph::kBar), 20, col);
      Put(std::string(1, glyph::kDoubleTeeUp), 21, col);
    }
    Put("<<<<<< JOG -", kJogRow, 30);
    Put("STOP", kJogRow, 49);
    Put("JOG + >>>>>>", kJogRow, 60);

    const std::string explanation =
        std::string("VIEW THE ABOVE FEEDBACK PARAMETERS - THE MOTOR WILL ALSO JOG WITH ") +
        glyph::kArrowLeft + glyph::kArrowUpDown + glyph::kArrowRight;
    WriteExplanation(tools_, explanation, 40 - static_cast<int>(explanation.size()) / 2);

    MarkEnabled(false, kMarkRight);
    MarkJog(Jog::Stop);
  }

  void ShowSpeed() {
    std::string speed = jogSpeed_;
    // Right-aligned in ten columns so that a shorter speed wipes out a longer one: "10" gets eight
    // blanks in front.
    if (speed.size() < 10) speed.insert(0, 10 - speed.size(), ' ');
    Put("NEXT JOG SPEED =" + speed, 15, 37);
  }

  // Marks one indicator and unmarks the other two; the ranges stop short of the dividers in
  // columns 43 and 58.
  void MarkJog(Jog jog) {
    Mark(tools_, kJogRow, 29, 42, jog == Jog::Backward);
    Mark(tools_, kJogRow, 44, 57, jog == Jog::Stop);
    Mark(tools_, kJogRow, 59, 72, jog == Jog::Forward);
  }

  // The four values read back to back.
  bool Poll() override {
    SendToDrive(tools_, kPollCommand + "\r");
    std::string text;
    // Skips the echo: 19 characters of command plus CR LF, 21 in all.
    if (!ReadChars(tools_, static_cast<int>(kPollCommand.size()) + 2, kCharSeconds, true, text))
      return false;
    std::string fields[4];
    for (std::string& field : fields)
      if (!ReadChars(tools_, 12, kCharSeconds, true, field)) return false;
    if (!ReadUntilPrompt(tools_, true, text)) return false;
    // Nothing is drawn until the whole answer is in, so a failed read leaves the previous values
    // standing. Dropping a field's first character leaves 11, which fit columns 17 to 27, ahead of
    // the divider in 29.
    Put(fields[0].substr(1), 7, 17);
    Put(fields[1].substr(1), 7, 38);
    Put(fields[2].substr(1), 7, 59);
    Put(fields[3].substr(1), 8, 17);
    // VXAVG is not read from the drive.
    Put("          0", 8, 38);
    return true;
  }

  void Enable() {
    if (Send("EN", 3)) {
      MarkEnabled(true, kMarkRight);
      enabled_ = true;
    }
  }

  void JogAt(const std::string& command, Jog jog) {
    // A jog key also enables the drive first when it is not yet marked enabled.
    if (!enabled_) Enable();
    if (Send(command, static_cast<int>(command.size()) + 1)) MarkJog(jog);
  }

  void AskSpeed() {
    std::string text = jogSpeed_;
    for (;;) {
      int exitCode = 0;
      InputBox(tools_, "ENTER NEW JOG SPEED", text, exitCode, 10, tools_.colors.NormalAttr,
               Reverse());
      if (exitCode == field_exit::Esc) return;
      if (exitCode != field_exit::Enter) continue;
      // The range check uses the rounded value, so 32767.4 passes as 32767. A refused entry brings
      // back the last accepted speed; Esc leaves it unchanged.
      const long long value = RoundHalfEven(ReadNumber(text));
      if (value >= 0 && value <= 32767) break;
      text = jogSpeed_;
    }
    // The speed goes to the drive as typed (10.5 stays 10.5).
    jogSpeed_ = text;
    // Nothing is sent here: a jog already running keeps its speed until the next jog key.
    ShowSpeed();
  }

  void StopMotion() override { Send("J 0", 3); }

  void HandleKey(int key) override {
    switch (key) {
      case -scan::F1:
        Enable();
        break;
      case -scan::F2:
        if (Send("DIS", 4)) {
          MarkEnabled(false, kMarkRight);
          MarkJog(Jog::Stop);
          // Makes the next jog key send EN again.
          enabled_ = false;
        }
        break;
      case -scan::F4:
        AskSpeed();
        break;
      case -scan::F5:
      case -scan::Left:
        JogAt("J -" + jogSpeed_, Jog::Backward);
        break;
      case -scan::F7:
      case -scan::Right:
        JogAt("J " + jogSpeed_, Jog::Forward);
        break;
      case -scan::F6:
      case -scan::Up:
      case -scan::Down: {
        SendToDrive(tools_, "J 0\r");
        std::string answer;
        // Stopping leaves enabled_ set, so a following jog goes out without another EN.
        if (ReadUntilPrompt(tools_, true, answer)) MarkJog(Jog::Stop);
        break;
      }
      default:
        break;
    }
  }

  // Refers to the caller's string, which must outlive the screen; an accepted speed is thus still
  // there at the next opening.
  std::string& jogSpeed_;
};

}  // namespace

void ShowDriveFeedback(Comms& tools, std::string& jogSpeed) {
  if (jogSpeed.empty()) jogSpeed = "10";
  FeedbackScreen(tools, jogSpeed).Run();
}

}  // namespace klvd
