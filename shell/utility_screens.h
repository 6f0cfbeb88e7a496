// Small screens that do not talk to the drive: leaving the program, the
// shell, the memory statistics, the screen colour selection and the text file
// viewer that shows the help files and TL files.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "screen/help_viewer.h"

namespace klvd {

struct Program;

// The steps of leaving the program that other units own; either may be
// empty.
struct ExitSteps {
  std::function<void(Program&)> checkEditorModified;  // the save-changes question
  std::function<void(Program&)> closeSerialPort;
};

// EXIT and Alt-X: asks "ARE YOU SURE YOU WANT TO EXIT TO DOS ?" (default
// Y). Anything but Y returns false with nothing changed. Y runs the
// save-changes question, changes back to HomeDir, clears the screen with
// the cursor on row 24, closes the serial port and returns true: the caller
// then ends the program.
bool ConfirmExit(Program& program, const ExitSteps& steps = {});

// DOS SHELL: after the user confirms, runs $SHELL (else /bin/sh)
// interactively on the normal terminal screen and waits for it to end. The
// display is given back meanwhile and taken again afterwards; the program's
// screen, cursor and working directory are restored. The serial port stays
// open. A shell that cannot be started goes to the run-time error handler.
void DosShell(Program& program);

// The seven figures of the memory statistics screen, each clamped to
// 0..9999999 to fit its field:
//   bufferSpace      editor lines still free (EditorMaxLines - EditorLineCount)
//   tempStringSpace  bytes free inside the heap the process holds (mallinfo2)
//   farMemory        kilobytes the process can still obtain: MemAvailable of
//                    /proc/meminfo within the RLIMIT_AS and RLIMIT_DATA
//                    headroom over VmSize and VmData of /proc/self/status
//   stackAvailable   bytes the stack could still grow to: the hard
//                    RLIMIT_STACK minus the stack in use
//   stackSize        the soft RLIMIT_STACK, in bytes
//   stackUsed        VmStk of /proc/self/status, in bytes
//   stackUnused      stackSize - stackUsed
struct MemoryFigures {
  long long bufferSpace = 0;
  long long tempStringSpace = 0;
  long long farMemory = 0;
  long long stackAvailable = 0;
  long long stackSize = 0;
  long long stackUsed = 0;
  long long stackUnused = 0;
};
MemoryFigures ReadMemoryFigures(const Program& program);

// The nine lines (index 0 unused) of the memory statistics box.
std::vector<std::string> MemoryStatisticsLines(const MemoryFigures& figures);

// Alt-F10: the memory statistics box, until a key is pressed.
void MemoryStatistics(Program& program);

// OPTIONS > SCREEN COLORS: the main colours and then the highlight colours
// chosen on the colour chooser. Cancelling the first skips the second;
// accepting both also gives the terminal window the new normal colours. The
// screen comes back as it was, repainted in the new colours; the caller
// redraws the main screen.
void SelectScreenColors(Program& program);

}  // namespace klvd
