#include "setup/opmode.h"

#include <vector>

#include "drivelink/exchange.h"
#include "screen/dialogs.h"
#include "shell/program.h"

namespace klvd {

namespace {

constexpr double kModeCharSeconds = 2.0;

const std::vector<std::string>& OpmodeList() {
  static const std::vector<std::string> lines = {
      "",  // the dialogs count lines from 1
      "** DRIVE OPMODE SETTING ** ",
      "0 - Serial Velocity mode   ",
      "1 - Analog Velocity mode   ",
      "2 - Serial Torque mode     ",
      "3 - Analog Torque mode     ",
      "4 - A/B Quadrature mode    ",
      "5 - Cnt/Dir (Pulse-1X) mode",
      "6 - Cnt/Dir (Edge-2X) mode ",
      "7 - Up/Dn Counter mode     ",
      "8 - Serial Position mode   ",
      "9 - Analog Position mode   ",
  };
  return lines;
}

void ShowBox(Program& program, const std::string& text, int width) {
  std::string key;
  MessageBox(program, text, key, width, program.colors.NormalAttr, program.colors.ReverseAttr, 2);
}

}  // namespace

OpmodeQuery QueryDriveOpmode(Program& program) {
  OpmodeQuery result;
  SendToDrive(program, "OPMODE\r");
  std::string echo;
  ReadAtLeast(program, 8, echo);
  if (echo != "OPMODE\r\n") {
    ShowBox(program, " ERROR - COMMUNICATIONS LOSS", 35);
    return result;
  }
  char mode = 0;
  ReadChar(program, kModeCharSeconds, true, mode);
  std::string rest;
  // The prompt only tidies up the line: a missing one does not undo the mode.
  ReadUntilPrompt(program, true, rest);
  if (mode >= '0' && mode <= '9') {
    result.ok = true;
    result.mode = std::string(1, mode);
  }
  return result;
}

void SetDriveOpmode(Program& program) {
  const std::vector<std::string>& lines = OpmodeList();
  const OpmodeQuery current = QueryDriveOpmode(program);
  int selection = current.ok ? current.mode[0] - '0' + 1 : 1;
  int exitKey = 0;
  int width = 3;
  ChooseFromList(program, lines, selection, exitKey, static_cast<int>(lines.size()) - 1, width,
                 program.colors.NormalAttr, program.colors.ReverseAttr, 2);
  if (exitKey == 27) {
    SendToDrive(program, "\r");
    return;
  }
  if (exitKey != 13) return;
  const std::string digit(1, static_cast<char>('0' + selection - 1));
  if (digit == current.mode) return;
  if (DisableDriveIfEnabled(program) == 1) SendToDrive(program, "OPMODE " + digit + "\r");
}

void RequireOpmodeZero(Program& program, void (*tool)(Program&)) {
  const OpmodeQuery query = QueryDriveOpmode(program);
  if (!query.ok) {
    ShowBox(program, "ERROR - COULD NOT DETECT THE OPMODE", 45);
  } else if (query.mode != "0") {
    ShowBox(program, "THE OPMODE NEEDS TO BE '0' FOR THIS COMMAND", 45);
  } else {
    tool(program);
  }
}

}  // namespace klvd
