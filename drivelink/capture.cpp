#include "drivelink/capture.h"

#include <string>

#include "screen/terminal_window.h"
#include "editor/editor_files.h"
#include "screen/dialogs.h"
#include "base/numbers.h"
#include "shell/program.h"

namespace klvd {

namespace {

constexpr std::int32_t kCaptureFreeSpace = 5000;

int FillingLine(const Program& program) { return program.editor.EditorLineCount - 1; }

// After a wrap every slot holds captured text, not only those up to the
// line being filled; the free-space test must count them all.
std::int32_t CaptureFreeSpace(Program& program) {
  EditorBuffer& editor = program.editor;
  if (!program.CaptureWrapped) return FreeTextSpace(program);
  const int filling = editor.EditorLineCount;
  editor.EditorLineCount = EditorBuffer::EditorMaxLines + 1;
  const std::int32_t free = FreeTextSpace(program);
  editor.EditorLineCount = filling;
  return free;
}

}  // namespace

void StartCapture(Program& program) {
  TerminalAnnounce(program, program.branding.DriveShort + " COMMUNICATIONS CAPTURE TO EDITOR");
  ClearEditor(program.editor);
  program.CaptureActive = true;
}

void CaptureText(Program& program, std::string_view text) {
  if (CaptureFreeSpace(program) <= kCaptureFreeSpace) {
    std::string key;
    MessageBox(program,
               "ERROR - OUT OF MEMORY FOR DATA CAPTURE.  THE CAPTURE MODE WILL BE CLOSED.", key,
               35, program.colors.NormalAttr, program.colors.ReverseAttr, 2);
    StopCapture(program);
    return;
  }
  EditorBuffer& editor = program.editor;
  int filling = FillingLine(program);
  for (char ch : text) {
    const unsigned char code = static_cast<unsigned char>(ch);
    if (code >= 32) {
      editor.Lines[static_cast<std::size_t>(filling)] += ch;
    } else if (code == '\r') {
      if (++filling > EditorBuffer::EditorMaxLines) {
        program.CaptureWrapped = true;
        filling = 0;
      }
      editor.Lines[static_cast<std::size_t>(filling)].clear();
    }
  }
  editor.EditorLineCount = filling + 1;
}

int StopCapture(Program& program) {
  EditorBuffer& editor = program.editor;
  TerminalAnnounce(program, "DATA CAPTURE TO EDITOR STOPPED");
  if (program.CaptureWrapped) {
    std::string second = "LINES WERE OVERWRITTEN, THE LAST LINE NUMBER IS " +
                         NumberText(FillingLine(program) + 1);
    TerminalAnnounce(program,
                     "MORE THAN" + NumberText(EditorBuffer::EditorMaxLines) +
                         " LINES OF DATA WAS CAPTURED, THE FIRST",
                     second);
    editor.EditorLineCount = EditorBuffer::EditorMaxLines;
  }
  program.CaptureWrapped = false;
  program.CaptureActive = false;
  editor.EditorModified = true;
  return 1;
}

}  // namespace klvd
