/*
 * Copies incoming text into the editor's line array, which it uses as a ring. StartCapture empties
 * the editor, CaptureText appends each piece at the line being filled, and StopCapture reports and
 * closes. The position is kept only in EditorLineCount, so it carries over from one piece to the
 * next.
 */
#include "drivelink/capture.h"

#include <string>

#include "base/numbers.h"
#include "drivelink/comms.h"
#include "editor/editor_files.h"
#include "screen/dialogs.h"
#include "screen/terminal_window.h"

namespace klvd {

namespace {

constexpr std::int32_t kCaptureFreeSpace = 5000;

// Needs a count of at least 1; a count of 1 means slot 0 is being filled.
int FillingLine(const Comms& comms) { return comms.editor.EditorLineCount - 1; }

// After a wrap every slot holds captured text, not only those up to the
// line being filled; the free-space test must count them all.
std::int32_t CaptureFreeSpace(Comms& comms) {
  EditorBuffer& editor = comms.editor;
  if (!comms.CaptureWrapped) return FreeTextSpace(comms);
  const int filling = editor.EditorLineCount;
  // The count is raised only for the measurement and must be put back, as it also marks the
  // filling position.
  editor.EditorLineCount = EditorBuffer::EditorMaxLines + 1;
  const std::int32_t free = FreeTextSpace(comms);
  editor.EditorLineCount = filling;
  return free;
}

}  // namespace

void StartCapture(Comms& comms) {
  TerminalAnnounce(comms, comms.branding.DriveShort + " COMMUNICATIONS CAPTURE TO EDITOR");
  ClearEditor(comms.editor);
  comms.CaptureActive = true;
}

void CaptureText(Comms& comms, std::string_view text) {
  // Tested once per piece, before anything is stored, so a piece arriving with too little space is
  // dropped whole.
  if (CaptureFreeSpace(comms) <= kCaptureFreeSpace) {
    std::string key;
    MessageBox(comms,
               "ERROR - OUT OF MEMORY FOR DATA CAPTURE.  THE CAPTURE MODE WILL BE CLOSED.", key,
               35, comms.colors.NormalAttr, comms.colors.ReverseAttr, 2);
    StopCapture(comms);
    return;
  }
  EditorBuffer& editor = comms.editor;
  int filling = FillingLine(comms);
  for (char ch : text) {
    const unsigned char code = static_cast<unsigned char>(ch);
    if (code >= 32) {
      editor.Lines[static_cast<std::size_t>(filling)] += ch;
    } else if (code == '\r') {
      // Other control codes are skipped, so CR LF breaks a line once: "AB", CR, LF, "CD" fills two
      // slots. The slot entered is cleared because after a wrap it holds old text.
      if (++filling > EditorBuffer::EditorMaxLines) {
        comms.CaptureWrapped = true;
        filling = 0;
      }
      editor.Lines[static_cast<std::size_t>(filling)].clear();
    }
  }
  editor.EditorLineCount = filling + 1;
}

int StopCapture(Comms& comms) {
  EditorBuffer& editor = comms.editor;
  TerminalAnnounce(comms, "DATA CAPTURE TO EDITOR STOPPED");
  if (comms.CaptureWrapped) {
    // The line number must be read before EditorLineCount is overwritten below.
    std::string second = "LINES WERE OVERWRITTEN, THE LAST LINE NUMBER IS " +
                         NumberText(FillingLine(comms) + 1);
    TerminalAnnounce(comms,
                     "MORE THAN" + NumberText(EditorBuffer::EditorMaxLines) +
                         " LINES OF DATA WAS CAPTURED, THE FIRST",
                     second);
    editor.EditorLineCount = EditorBuffer::EditorMaxLines;
  }
  // StartCapture does not reset this flag, so the next capture relies on it being cleared here.
  comms.CaptureWrapped = false;
  comms.CaptureActive = false;
  editor.EditorModified = true;
  return 1;
}

}  // namespace klvd
