/*
 * Runs a modal dialog that asks for a one-character address and sends it to the drive. The screen
 * and cursor are saved first, then covered by shading, a key hint and help text. The input box
 * repeats until an address is accepted or the user leaves, and both ways out reach the same
 * restore.
 */
#include "drivelink/axis.h"

#include <string>
#include <vector>

#include "drivelink/comms.h"
#include "drivelink/exchange.h"
#include "screen/dialogs.h"
#include "screen/edit_field.h"
#include "screen/keys.h"

namespace klvd {

namespace {

constexpr int kLightShade = 176;

bool IsAxisAddress(const std::string& value) {
  // The length test must stay: string comparison is lexicographic, so "1Z" also lies between "0"
  // and "9". Lower-case letters and an empty entry are refused.
  return value.size() == 1 && ((value >= "0" && value <= "9") || (value >= "A" && value <= "F"));
}

}  // namespace

void SelectAxis(Comms& comms) {
  TextScreen& screen = comms.screen;
  const int normal = comms.colors.NormalAttr;
  const int reverse = comms.colors.ReverseAttr;
  const int cursorRow = screen.CursorRow();
  const int cursorCol = screen.CursorCol();
  const SaveBuffer saved = screen.SaveAll();

  screen.FillRect(1, 1, 24, kScreenCols, normal, kLightShade);
  screen.PutTextAt(std::string(kScreenCols, ' '), 25, 1, reverse);
  screen.PutTextAt(" Press <Esc> to Exit", 25, 1, -1);
  const std::string& drive = comms.branding.DriveShort;
  std::vector<std::string> help = {"", "*THIS COMMAND IS FOR MULTI-DROP APPLICATIONS",
                                   "TO BE ABLE TO RUN MULTI-DROP YOU NEED THE FOLLOWING:",
                                   "  o A " + drive + " WITH THE RS-485 OPTION INSTALLED",
                                   "  o THE VARIABLE 'ADDR' SET TO A VALID AXIS ADDRESS"};
  int width = 50;
  int top = 17;
  ShowLines(comms, help, 4, width, top, normal, reverse);

  std::string value;
  for (;;) {
    int exitCode = 0;
    InputBox(comms, "SELECT THE AXIS (0-9 A-F) AND PRESS <Enter>", value, exitCode, 1, normal,
             reverse);
    // Any exit other than Enter or a click leaves with nothing sent.
    if (exitCode != field_exit::Enter && exitCode != field_exit::Click) break;
    if (IsAxisAddress(value)) {
      // Entering A sends a backslash, "A" and a carriage return.
      SendToDrive(comms, "\\" + value + "\r");
      break;
    }
    ErrorTone(comms);
  }

  screen.RestoreAll(saved);
  screen.Locate(cursorRow, cursorCol, true);
}

}  // namespace klvd
