#include "setup/opmode.h"

#include <vector>

#include "drivelink/comms.h"
#include "drivelink/exchange.h"
#include "screen/dialogs.h"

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

void ShowBox(Comms& tools, const std::string& text, int width) {
  std::string key;
  MessageBox(tools, text, key, width, tools.colors.NormalAttr, tools.colors.ReverseAttr, 2);
}

}  // namespace

OpmodeQuery QueryDriveOpmode(Comms& tools) {
  OpmodeQuery result;
  SendToDrive(tools, "OPMODE\r");
  std::string echo;
  ReadAtLeast(tools, 8, echo);
  if (echo != "OPMODE\r\n") {
    ShowBox(tools, " ERROR - COMMUNICATIONS LOSS", 35);
    return result;
  }
  char mode = 0;
  ReadChar(tools, kModeCharSeconds, true, mode);
  std::string rest;
  // The prompt only tidies up the line: a missing one does not undo the mode.
  ReadUntilPrompt(tools, true, rest);
  if (mode >= '0' && mode <= '9') {
    result.ok = true;
    result.mode = std::string(1, mode);
  }
  return result;
}

void SetDriveOpmode(Comms& tools) {
  const std::vector<std::string>& lines = OpmodeList();
  const OpmodeQuery current = QueryDriveOpmode(tools);
  int selection = current.ok ? current.mode[0] - '0' + 1 : 1;
  int exitKey = 0;
  int width = 3;
  ChooseFromList(tools, lines, selection, exitKey, static_cast<int>(lines.size()) - 1, width,
                 tools.colors.NormalAttr, tools.colors.ReverseAttr, 2);
  if (exitKey == 27) {
    SendToDrive(tools, "\r");
    return;
  }
  if (exitKey != 13) return;
  const std::string digit(1, static_cast<char>('0' + selection - 1));
  if (digit == current.mode) return;
  if (DisableDriveIfEnabled(tools) == 1) SendToDrive(tools, "OPMODE " + digit + "\r");
}

void RequireOpmodeZero(Comms& tools, const std::function<void()>& tool) {
  const OpmodeQuery query = QueryDriveOpmode(tools);
  if (!query.ok) {
    ShowBox(tools, "ERROR - COULD NOT DETECT THE OPMODE", 45);
  } else if (query.mode != "0") {
    ShowBox(tools, "THE OPMODE NEEDS TO BE '0' FOR THIS COMMAND", 45);
  } else {
    tool();
  }
}

}  // namespace klvd
