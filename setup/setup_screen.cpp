#include "setup/setup_screen.h"

#include "drivelink/comms.h"
#include "drivelink/exchange.h"
#include "platform/key_codes.h"
#include "screen/keys.h"
#include "screen/mouse.h"

namespace klvd {

SavedScreen SaveWholeScreen(Comms& tools) {
  return {tools.screen.SaveAll(), tools.screen.CursorRow(), tools.screen.CursorCol()};
}

void RestoreWholeScreen(Comms& tools, const SavedScreen& saved) {
  tools.screen.RestoreAll(saved.cells);
  MouseControl(tools, 0);
  tools.screen.Locate(saved.cursorRow, saved.cursorCol, true);
}

void ShadeBackdrop(Comms& tools) {
  tools.screen.FillRect(1, 1, 24, kScreenCols, tools.colors.NormalAttr,
                        static_cast<unsigned char>(glyph::kShade));
}

void WriteExplanation(Comms& tools, const std::string& text, int col) {
  const int attr = tools.colors.ReverseAttr;
  tools.screen.PutTextAt(std::string(kScreenCols, ' '), kScreenRows, 1, attr);
  tools.screen.PutTextAt(text, kScreenRows, col, attr);
}

void DrawTeeLine(Comms& tools, int row, int left, int right) {
  std::string line = std::string(1, glyph::kDoubleTeeRight) +
                     std::string(static_cast<std::size_t>(right - left - 1), glyph::kLine) +
                     glyph::kDoubleTeeLeft;
  tools.screen.PutTextAt(line, row, left, tools.colors.ReverseAttr);
}

void Mark(Comms& tools, int row, int left, int right, bool on) {
  tools.screen.PaintRect(row, left, row, right,
                         on ? tools.colors.NormalAttr : tools.colors.ReverseAttr);
}

bool KeyIsWaiting(Comms& tools) {
  return !tools.keyBuffer.keys.empty() || tools.platform.keyboard.KeyWaiting();
}

bool CommandExchange(Comms& tools, const std::string& command, int echoLength, double seconds) {
  SendToDrive(tools, command + "\r");
  std::string echo;
  ReadChars(tools, echoLength, seconds, true, echo);
  std::string answer;
  return ReadUntilPrompt(tools, true, answer) == 1;
}

void DropPartialCommand(Comms& tools) {
  SendToDrive(tools, std::string(1, kEsc));
  std::string answer;
  ReadUntilPrompt(tools, false, answer);
}

}  // namespace klvd
