#include "shell/drive_listing.h"

#include <ostream>

#include "base/text.h"
#include "drivelink/receive.h"
#include "drivelink/variable_diff.h"
#include "shell/exit_status.h"

namespace klvd {

namespace {

// The drive's answer, one line for a message: outside text, filtered.
std::string AnswerForMessage(const EditorBuffer& editor, bool bell) {
  std::string first = editor.EditorLineCount > 0 ? OutsideText(editor.Lines[0]) : std::string();
  if (first.size() > 60) first = first.substr(0, 60) + "...";
  if (bell) first = first.empty() ? "a bell" : "a bell and " + first;
  return first.empty() ? "an empty line" : first;
}

}  // namespace

std::vector<std::string> EditorLines(const EditorBuffer& editor) {
  return {editor.Lines.begin(), editor.Lines.begin() + editor.EditorLineCount};
}

int ReceiveListing(Program& program, std::ostream& err) {
  // Only a listing that ended at the drive's prompt is announced as
  // received; one stopped because the editor was full is not.
  bool complete = false;
  const std::string receivedNotice = " RECEIVED FROM " + program.branding.DriveShort;
  std::string seen;
  auto echo = program.TerminalEcho;
  program.TerminalEcho = [&](std::string_view text) {
    seen.append(text);
    if (seen.find(receivedNotice) != std::string::npos) complete = true;
    if (seen.size() > 4 * receivedNotice.size()) seen.erase(0, seen.size() - receivedNotice.size());
    if (echo) echo(text);
  };
  bool bell = false;
  const int ok = ReceiveFromDrive(program, &bell);
  program.TerminalEcho = echo;
  if (ok == 0) {
    err << "kelvadrome: the drive's listing did not arrive (no answer within the time-outs)\n";
    return kExitNoDrive;
  }
  if (!complete) {
    err << "kelvadrome: the drive's listing is longer than " << EditorBuffer::EditorMaxLines + 1
        << " lines; it was stopped\n";
    return kExitStoppedEarly;
  }
  // A recording (PLAY) is checked as a recording by its caller.
  const bool variables = program.editor.DocumentType != DocumentKind::ScopeData;
  if (bell || (variables && !IsVariableListing(EditorLines(program.editor)))) {
    err << "kelvadrome: the drive answered " << AnswerForMessage(program.editor, bell)
        << " instead of a listing: nothing was saved or compared\n";
    return kExitDriveErrors;
  }
  return kExitOk;
}

}  // namespace klvd
