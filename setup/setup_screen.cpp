#include "setup/setup_screen.h"

#include "drivelink/exchange.h"
#include "screen/keys.h"
#include "screen/mouse.h"
#include "shell/program.h"

namespace klvd {

SavedScreen SaveWholeScreen(Program& program) {
  return {program.screen.SaveAll(), program.screen.CursorRow(), program.screen.CursorCol()};
}

void RestoreWholeScreen(Program& program, const SavedScreen& saved) {
  program.screen.RestoreAll(saved.cells);
  MouseControl(program, 0);
  program.screen.Locate(saved.cursorRow, saved.cursorCol, true);
}

void ShadeBackdrop(Program& program) {
  program.screen.FillRect(1, 1, 24, kScreenCols, program.colors.NormalAttr,
                          static_cast<unsigned char>(glyph::kShade));
}

void WriteExplanation(Program& program, const std::string& text, int col) {
  const int attr = program.colors.ReverseAttr;
  program.screen.PutTextAt(std::string(kScreenCols, ' '), kScreenRows, 1, attr);
  program.screen.PutTextAt(text, kScreenRows, col, attr);
}

void DrawTeeLine(Program& program, int row, int left, int right) {
  std::string line = std::string(1, glyph::kDoubleTeeRight) +
                     std::string(static_cast<std::size_t>(right - left - 1), glyph::kLine) +
                     glyph::kDoubleTeeLeft;
  program.screen.PutTextAt(line, row, left, program.colors.ReverseAttr);
}

void Mark(Program& program, int row, int left, int right, bool on) {
  program.screen.PaintRect(row, left, row, right,
                           on ? program.colors.NormalAttr : program.colors.ReverseAttr);
}

bool KeyIsWaiting(Program& program) {
  return !program.keyBuffer.keys.empty() || program.platform.keyboard.KeyWaiting();
}

bool CommandExchange(Program& program, const std::string& command, int echoLength,
                     double seconds) {
  SendToDrive(program, command + "\r");
  std::string echo;
  ReadChars(program, echoLength, seconds, true, echo);
  std::string answer;
  return ReadUntilPrompt(program, true, answer) == 1;
}

}  // namespace klvd
