/*
 * Requests a listing from the drive and turns the character stream that answers it into editor
 * lines. The command goes out and its echo is consumed first, so the loop that follows sees
 * listing text only. That loop gathers characters into a line, stores the line at its LF and
 * finishes at the prompt. Time-outs and Esc leave through one shared failure path, where the
 * editor's EditorModified flag decides whether the drive must be silenced.
 */
#include "drivelink/receive.h"

#include <string>

#include "drivelink/comms.h"
#include "drivelink/exchange.h"
#include "drivelink/serial.h"
#include "platform/key_codes.h"
#include "screen/dialogs.h"
#include "screen/keys.h"
#include "screen/terminal_window.h"

namespace klvd {

namespace {

constexpr double kEchoCharSeconds = 1.0;
constexpr double kListingCharSeconds = 4.0;

struct ListingCommand {
  const char* text;
  int echoLength;  // the command, then CR echoed as CR LF
};

ListingCommand CommandFor(DocumentKind kind) {
  if (kind == DocumentKind::TlVariables) return {"DUMP TL\r", 9};
  if (kind == DocumentKind::ScopeData) return {"PLAY\r", 6};
  return {"DUMP\r", 6};
}

// The prompt line: one character, then "->".
bool IsPromptLine(const std::string& line) { return line.size() >= 3 && line.compare(1, 2, "->") == 0; }

// Esc stops the drive's listing; a drive that gives no prompt after it gets
// a second Esc.
void StopListing(Comms& comms) {
  ComFlush(comms);
  SendToDrive(comms, std::string(1, kEsc));
  std::string answer;
  if (ReadUntilPrompt(comms, true, answer) == 0) SendToDrive(comms, std::string(1, kEsc));
}

int Fail(Comms& comms, bool timedOut) {
  EditorBuffer& editor = comms.editor;
  if (editor.EditorModified) {
    StopListing(comms);
    ClearEditor(editor);
  }
  const std::string notice = editor.TypeDescription + " RECEIVE OPERATION ABORTED";
  TerminalAnnounce(comms, timedOut ? "RESPONSE TIMEOUT - " + notice : notice);
  return 0;
}

}  // namespace

int ReceiveFromDrive(Comms& comms, bool* bellSeen) {
  if (bellSeen != nullptr) *bellSeen = false;
  EditorBuffer& editor = comms.editor;
  ClearEditor(editor);
  std::string line;
  int lineIndex = 0;

  const ListingCommand command = CommandFor(editor.DocumentType);
  SendToDrive(comms, command.text);
  std::string echo;
  if (ReadChars(comms, command.echoLength, kEchoCharSeconds, true, echo) == 0)
    return Fail(comms, true);

  TerminalAnnounce(comms,
                   "RECEIVING " + editor.TypeDescription + " FROM " + comms.branding.DriveShort);
  // From here on Fail finds the flag set, so it stops the drive and drops the partial listing.
  editor.EditorModified = true;

  for (;;) {
    char ch = 0;
    const int got = ReadChar(comms, kListingCharSeconds, false, ch);
    // Tested before the time-out, so Esc pressed while the drive is silent is reported as an abort
    // and not as a time-out.
    if (ReadKey(comms) == kEsc) return Fail(comms, false);
    if (got == 0) return Fail(comms, true);

    const unsigned char code = static_cast<unsigned char>(ch);
    if (code == '\n') {
      if (lineIndex > EditorBuffer::EditorMaxLines) {
        // Every slot of the editor holds a line: keep them and stop the
        // drive rather than write past the buffer.
        ErrorTone(comms);
        std::string key;
        MessageBox(comms, "ERROR - THE EDITOR IS FULL", key, 35, comms.colors.NormalAttr,
                   comms.colors.ReverseAttr, 2);
        StopListing(comms);
        editor.Lines[static_cast<std::size_t>(lineIndex)].clear();
        editor.EditorLineCount = lineIndex;
        editor.EditorModified = true;
        return 1;
      }
      TerminalWrite(comms, ".");
      editor.Lines[static_cast<std::size_t>(lineIndex)] = line;
      line.clear();
      ++lineIndex;
    } else if (code == '\a' && bellSeen != nullptr) {
      *bellSeen = true;
    } else if (code >= 32) {
      line += ch;
      // Tested after each character because the prompt has no line end to wait for: "1->" is
      // recognised at its third character.
      if (IsPromptLine(line)) {
        // A prompt with no line before it still leaves the editor with a line count of 1.
        if (lineIndex == 0) lineIndex = 1;
        editor.Lines[static_cast<std::size_t>(lineIndex)].clear();
        editor.EditorLineCount = lineIndex;
        editor.EditorModified = true;
        TerminalAnnounce(comms, editor.TypeDescription + " RECEIVED FROM " +
                                      comms.branding.DriveShort);
        return 1;
      }
    }
  }
}

}  // namespace klvd
