#include "drivelink/receive.h"

#include <string>

#include "drivelink/exchange.h"
#include "drivelink/serial.h"
#include "drivelink/terminal_window.h"
#include "platform/key_codes.h"
#include "screen/dialogs.h"
#include "screen/keys.h"
#include "shell/program.h"

namespace klvd {

namespace {

constexpr double kEchoCharSeconds = 1.0;
constexpr double kListingCharSeconds = 4.0;

struct ListingCommand {
  const char* text;
  int echoLength;  // the command, then CR echoed as CR LF
};

ListingCommand CommandFor(const std::string& documentType) {
  if (documentType == "4") return {"DUMP TL\r", 9};
  if (documentType == "6") return {"PLAY\r", 6};
  return {"DUMP\r", 6};
}

// The prompt line: one character, then "->".
bool IsPromptLine(const std::string& line) { return line.size() >= 3 && line.compare(1, 2, "->") == 0; }

// Esc stops the drive's listing; a drive that gives no prompt after it gets
// a second Esc.
void StopListing(Program& program) {
  ComFlush(program);
  SendToDrive(program, std::string(1, kEsc));
  std::string answer;
  if (ReadUntilPrompt(program, true, answer) == 0) SendToDrive(program, std::string(1, kEsc));
}

int Fail(Program& program, bool timedOut) {
  EditorBuffer& editor = program.editor;
  if (editor.EditorModified) {
    StopListing(program);
    ClearEditor(editor);
  }
  const std::string notice = editor.TypeDescription + " RECEIVE OPERATION ABORTED";
  TerminalAnnounce(program, timedOut ? "RESPONSE TIMEOUT - " + notice : notice);
  return 0;
}

}  // namespace

int ReceiveFromDrive(Program& program) {
  EditorBuffer& editor = program.editor;
  ClearEditor(editor);
  std::string line;
  int lineIndex = 0;

  const ListingCommand command = CommandFor(editor.DocumentType);
  SendToDrive(program, command.text);
  std::string echo;
  if (ReadChars(program, command.echoLength, kEchoCharSeconds, true, echo) == 0)
    return Fail(program, true);

  TerminalAnnounce(program,
                   "RECEIVING " + editor.TypeDescription + " FROM " + program.branding.DriveShort);
  editor.EditorModified = true;

  for (;;) {
    char ch = 0;
    const int got = ReadChar(program, kListingCharSeconds, false, ch);
    if (ReadKey(program) == kEsc) return Fail(program, false);
    if (got == 0) return Fail(program, true);

    const unsigned char code = static_cast<unsigned char>(ch);
    if (code == '\n') {
      if (lineIndex > EditorBuffer::EditorMaxLines) {
        // Every slot of the editor holds a line: keep them and stop the
        // drive rather than write past the buffer.
        ErrorTone(program);
        std::string key;
        MessageBox(program, "ERROR - THE EDITOR IS FULL", key, 35, program.colors.NormalAttr,
                   program.colors.ReverseAttr, 2);
        StopListing(program);
        editor.Lines[static_cast<std::size_t>(lineIndex)].clear();
        editor.EditorLineCount = lineIndex;
        editor.EditorModified = true;
        return 1;
      }
      TerminalWrite(program, ".");
      editor.Lines[static_cast<std::size_t>(lineIndex)] = line;
      line.clear();
      ++lineIndex;
    } else if (code >= 32) {
      line += ch;
      if (IsPromptLine(line)) {
        if (lineIndex == 0) lineIndex = 1;
        editor.Lines[static_cast<std::size_t>(lineIndex)].clear();
        editor.EditorLineCount = lineIndex;
        editor.EditorModified = true;
        TerminalAnnounce(program, editor.TypeDescription + " RECEIVED FROM " +
                                      program.branding.DriveShort);
        return 1;
      }
    }
  }
}

}  // namespace klvd
