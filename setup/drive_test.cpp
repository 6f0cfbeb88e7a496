#include "setup/drive_test.h"

#include <cmath>

#include "base/numbers.h"
#include "drivelink/comms.h"
#include "drivelink/exchange.h"
#include "platform/termination.h"
#include "screen/dialogs.h"
#include "screen/edit_field.h"
#include "screen/keys.h"
#include "setup/setup_screen.h"
#include "setup/setup_tools.h"

namespace klvd {

namespace {

// The drive's velocity units for 100 RPM when VNUM and VDEN are both 1.
constexpr double kUnitsPer100Rpm = 223685;
constexpr int kAcceptedBandwidths[] = {5, 10, 15, 20, 25, 30, 40, 50};

// The shaded screen both procedures draw over, with its exit hint and the
// explanation line centred on row 25.
SavedScreen OpenFrame(Comms& tools, const std::string& title, int titleRow,
                      const std::string& explanation) {
  SavedScreen saved = SaveWholeScreen(tools);
  TextScreen& screen = tools.screen;
  const int reverse = tools.colors.ReverseAttr;
  ShadeBackdrop(tools);
  screen.DrawWindow(20, 1, 22, 20, tools.colors.NormalAttr, reverse);
  screen.PutTextAt("<Esc> to EXIT", 21, 2, reverse);
  const int length = static_cast<int>(explanation.size());
  WriteExplanation(tools, explanation, static_cast<int>(RoundHalfEven(40 - length / 2.0)));
  screen.PutTextAt(title, titleRow, 34, reverse);
  return saved;
}

void ShowBox(Comms& tools, const std::string& text) {
  std::string key;
  MessageBox(tools, text, key, 35, tools.colors.NormalAttr, tools.colors.ReverseAttr, 2);
}

// Reads one "P NAME" answer: the echo, then the 12-character field.
std::string PrintVariable(Comms& tools, const std::string& name) {
  const std::string command = "P " + name;
  SendToDrive(tools, command + "\r");
  std::string text;
  ReadChars(tools, static_cast<int>(command.size()) + 2, 1.0, true, text);
  std::string field;
  ReadChars(tools, 12, 1.0, true, field);
  std::string answer;
  ReadUntilPrompt(tools, true, answer);
  return field;
}

// Row 11 shows the command being run; the shade comes back under the last
// one first, so a shorter command leaves nothing of a longer one behind.
class CommandLine {
 public:
  explicit CommandLine(Comms& tools) : tools_(tools) {}
  void Show(const std::string& command) {
    TextScreen& screen = tools_.screen;
    if (width_ > 0)
      screen.FillRect(11, left_, 11, left_ + width_ - 1, tools_.colors.NormalAttr,
                      static_cast<unsigned char>(glyph::kShade));
    left_ = 38 - static_cast<int>(command.size()) / 2;
    const std::string text = " " + command + " ";
    width_ = static_cast<int>(text.size());
    screen.PutTextAt(text, 11, left_, tools_.colors.ReverseAttr);
  }

 private:
  Comms& tools_;
  int left_ = 0;
  int width_ = 0;
};

bool IsAcceptedBandwidth(long long value) {
  for (int accepted : kAcceptedBandwidths)
    if (value == accepted) return true;
  return false;
}

}  // namespace

void RunDriveTest(Comms& tools) {
  const SavedScreen saved = OpenFrame(tools, " DRIVE TEST ", 9,
                                      "THIS WILL ENABLE THE DRIVE AND JOG @ 100 RPM FOR 1 SECONDS");
  tools.screen.ShowCursor(false);
  const std::string vnumField = PrintVariable(tools, "VNUM");
  const std::string vdenField = PrintVariable(tools, "VDEN");
  const double vnum = ReadNumber(vnumField);
  const double vden = ReadNumber(vdenField);
  if (vnum == 0) {
    ShowBox(tools, "ERROR - THERE IS A PROBLEM WITH THE VELOCITY ENGINEERING UNITS");
    RestoreWholeScreen(tools, saved);
    return;
  }
  const float jog = static_cast<float>(vden / vnum * kUnitsPer100Rpm);
  if (jog == 0) {
    ShowBox(tools,
            "ERROR - THIS MOVE CAN'T BE MADE WITH THE CURRENT VELOCITY ENGINEERING UNITS");
    RestoreWholeScreen(tools, saved);
    return;
  }
  std::string answer = "Y";
  AskYesNo(tools, "READY TO MOVE ?", answer, tools.colors.NormalAttr,
           tools.colors.ReverseAttr, 2);
  if (answer != "Y") {
    RestoreWholeScreen(tools, saved);
    return;
  }
  // From here every step runs even when the one before it failed, so the
  // motor is always stopped and the drive disabled again; a signal that
  // ends the program during the jog stops it too.
  const ExitStep stopOnExit([&tools] {
    DropPartialCommand(tools);
    CommandExchange(tools, "J 0", 3, 1.0);
    CommandExchange(tools, "DIS", 4, 1.0);
  });
  CommandExchange(tools, "EN", 3, 1.0);
  CommandLine shown(tools);
  const std::string jogCommand = "J " + RealText(std::floor(static_cast<double>(jog)));
  shown.Show(jogCommand);
  CommandExchange(tools, jogCommand, 6, 1.0);
  WaitMs(tools, 1000);
  shown.Show("J 0");
  CommandExchange(tools, "J 0", 3, 1.0);
  CommandExchange(tools, "DIS", 4, 1.0);
  RestoreWholeScreen(tools, saved);
}

void RunDriveTune(Comms& tools, std::string& bandwidth) {
  if (bandwidth.empty()) bandwidth = "25";
  const SavedScreen saved =
      OpenFrame(tools, " DRIVE TUNE ", 7,
                "THIS WILL COMPENSATE THE DRIVE TO THE COMMANDED POSITION LOOP BANDWIDTH");
  tools.screen.ShowCursor(false);
  std::string text = bandwidth;
  for (;;) {
    int exitCode = 0;
    InputBox(tools, "ENTER BANDWIDTH (ENTER 5, 10, 15, 20, 25, 30, 40 or 50)", text, exitCode,
             2, tools.colors.NormalAttr, tools.colors.ReverseAttr);
    tools.screen.ShowCursor(false);
    if (exitCode == field_exit::Esc) {
      RestoreWholeScreen(tools, saved);
      return;
    }
    if (exitCode != field_exit::Enter) continue;
    if (IsAcceptedBandwidth(RoundHalfEven(ReadNumber(text)))) break;
    text = bandwidth;
  }
  bandwidth = text;
  std::string answer = "Y";
  AskYesNo(tools, "READY TO TUNE ?", answer, tools.colors.NormalAttr,
           tools.colors.ReverseAttr, 2);
  if (answer == "Y") {
    const std::string command = "TUNE " + bandwidth + " 2";
    // The whole echo, CR LF included, each character given two seconds: the
    // drive is slow to echo while it tunes.
    CommandExchange(tools, command, static_cast<int>(command.size()) + 2, 2.0);
  }
  RestoreWholeScreen(tools, saved);
}

}  // namespace klvd
