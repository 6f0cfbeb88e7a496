#include "setup/drive_test.h"

#include <cmath>

#include "drivelink/exchange.h"
#include "platform/termination.h"
#include "screen/dialogs.h"
#include "screen/edit_field.h"
#include "screen/keys.h"
#include "setup/setup_screen.h"
#include "base/numbers.h"
#include "shell/program.h"

namespace klvd {

namespace {

// The drive's velocity units for 100 RPM when VNUM and VDEN are both 1.
constexpr double kUnitsPer100Rpm = 223685;
constexpr int kAcceptedBandwidths[] = {5, 10, 15, 20, 25, 30, 40, 50};

// The shaded screen both procedures draw over, with its exit hint and the
// explanation line centred on row 25.
SavedScreen OpenFrame(Program& program, const std::string& title, int titleRow,
                      const std::string& explanation) {
  SavedScreen saved = SaveWholeScreen(program);
  TextScreen& screen = program.screen;
  const int reverse = program.colors.ReverseAttr;
  ShadeBackdrop(program);
  screen.DrawWindow(20, 1, 22, 20, program.colors.NormalAttr, reverse);
  screen.PutTextAt("<Esc> to EXIT", 21, 2, reverse);
  const int length = static_cast<int>(explanation.size());
  WriteExplanation(program, explanation, static_cast<int>(RoundHalfEven(40 - length / 2.0)));
  screen.PutTextAt(title, titleRow, 34, reverse);
  return saved;
}

void ShowBox(Program& program, const std::string& text) {
  std::string key;
  MessageBox(program, text, key, 35, program.colors.NormalAttr, program.colors.ReverseAttr, 2);
}

// Reads one "P NAME" answer: the echo, then the 12-character field.
std::string PrintVariable(Program& program, const std::string& name) {
  const std::string command = "P " + name;
  SendToDrive(program, command + "\r");
  std::string text;
  ReadChars(program, static_cast<int>(command.size()) + 2, 1.0, true, text);
  std::string field;
  ReadChars(program, 12, 1.0, true, field);
  std::string answer;
  ReadUntilPrompt(program, true, answer);
  return field;
}

// Row 11 shows the command being run; the shade comes back under the last
// one first, so a shorter command leaves nothing of a longer one behind.
class CommandLine {
 public:
  explicit CommandLine(Program& program) : program_(program) {}
  void Show(const std::string& command) {
    TextScreen& screen = program_.screen;
    if (width_ > 0)
      screen.FillRect(11, left_, 11, left_ + width_ - 1, program_.colors.NormalAttr,
                      static_cast<unsigned char>(glyph::kShade));
    left_ = 38 - static_cast<int>(command.size()) / 2;
    const std::string text = " " + command + " ";
    width_ = static_cast<int>(text.size());
    screen.PutTextAt(text, 11, left_, program_.colors.ReverseAttr);
  }

 private:
  Program& program_;
  int left_ = 0;
  int width_ = 0;
};

bool IsAcceptedBandwidth(long long value) {
  for (int accepted : kAcceptedBandwidths)
    if (value == accepted) return true;
  return false;
}

}  // namespace

void RunDriveTest(Program& program) {
  const SavedScreen saved = OpenFrame(program, " DRIVE TEST ", 9,
                                      "THIS WILL ENABLE THE DRIVE AND JOG @ 100 RPM FOR 1 SECONDS");
  program.screen.ShowCursor(false);
  const std::string vnumField = PrintVariable(program, "VNUM");
  const std::string vdenField = PrintVariable(program, "VDEN");
  const double vnum = ReadNumber(vnumField);
  const double vden = ReadNumber(vdenField);
  if (vnum == 0) {
    ShowBox(program, "ERROR - THERE IS A PROBLEM WITH THE VELOCITY ENGINEERING UNITS");
    RestoreWholeScreen(program, saved);
    return;
  }
  const float jog = static_cast<float>(vden / vnum * kUnitsPer100Rpm);
  if (jog == 0) {
    ShowBox(program,
            "ERROR - THIS MOVE CAN'T BE MADE WITH THE CURRENT VELOCITY ENGINEERING UNITS");
    RestoreWholeScreen(program, saved);
    return;
  }
  std::string answer = "Y";
  AskYesNo(program, "READY TO MOVE ?", answer, program.colors.NormalAttr,
           program.colors.ReverseAttr, 2);
  if (answer != "Y") {
    RestoreWholeScreen(program, saved);
    return;
  }
  // From here every step runs even when the one before it failed, so the
  // motor is always stopped and the drive disabled again; a signal that
  // ends the program during the jog stops it too.
  const ExitStep stopOnExit([&program] {
    CommandExchange(program, "J 0", 3, 1.0);
    CommandExchange(program, "DIS", 4, 1.0);
  });
  CommandExchange(program, "EN", 3, 1.0);
  CommandLine shown(program);
  const std::string jogCommand = "J " + RealText(std::floor(static_cast<double>(jog)));
  shown.Show(jogCommand);
  CommandExchange(program, jogCommand, 6, 1.0);
  WaitMs(program, 1000);
  shown.Show("J 0");
  CommandExchange(program, "J 0", 3, 1.0);
  CommandExchange(program, "DIS", 4, 1.0);
  RestoreWholeScreen(program, saved);
}

void RunDriveTune(Program& program) {
  if (program.Bandwidth.empty()) program.Bandwidth = "25";
  const SavedScreen saved =
      OpenFrame(program, " DRIVE TUNE ", 7,
                "THIS WILL COMPENSATE THE DRIVE TO THE COMMANDED POSITION LOOP BANDWIDTH");
  program.screen.ShowCursor(false);
  std::string text = program.Bandwidth;
  for (;;) {
    int exitCode = 0;
    InputBox(program, "ENTER BANDWIDTH (ENTER 5, 10, 15, 20, 25, 30, 40 or 50)", text, exitCode,
             2, program.colors.NormalAttr, program.colors.ReverseAttr);
    program.screen.ShowCursor(false);
    if (exitCode == field_exit::Esc) {
      RestoreWholeScreen(program, saved);
      return;
    }
    if (exitCode != field_exit::Enter) continue;
    if (IsAcceptedBandwidth(RoundHalfEven(ReadNumber(text)))) break;
    text = program.Bandwidth;
  }
  program.Bandwidth = text;
  std::string answer = "Y";
  AskYesNo(program, "READY TO TUNE ?", answer, program.colors.NormalAttr,
           program.colors.ReverseAttr, 2);
  if (answer == "Y") {
    const std::string command = "TUNE " + program.Bandwidth + " 2";
    // The whole echo, CR LF included, each character given two seconds: the
    // drive is slow to echo while it tunes.
    CommandExchange(program, command, static_cast<int>(command.size()) + 2, 2.0);
  }
  RestoreWholeScreen(program, saved);
}

}  // namespace klvd
