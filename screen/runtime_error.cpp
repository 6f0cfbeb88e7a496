/*
 * Turns failures into numbered errors and reports them in a box that lets the user continue or
 * abandon the command. A caller maps errno with RuntimeErrorFromErrno and passes the number to
 * RaiseRuntimeError, which takes its text from RuntimeErrorLines and waits for a key. Esc leaves
 * by throwing CommandAbandoned; another key returns normally to the caller.
 */
#include "screen/runtime_error.h"

#include <cerrno>

#include "base/numbers.h"
#include "screen/dialogs.h"
#include "screen/keys.h"
#include "screen/mouse.h"
#include "screen/terminal_window.h"
#include "screen/ui.h"

namespace klvd {

namespace {

constexpr const char* kEscHint = "Press <Esc> to Abort the Command or";
constexpr const char* kContinueHint = "Hit any other key to continue .....";

// Title and explanation of one error number.
struct Explanation {
  std::string title;
  std::string first;
  std::string second;
};

// Numbers that share an explanation still differ in the title: 25 and 27 show the same advice but
// end in #25 and #27. A number without a case of its own gets the general text.
Explanation Explain(const Branding& branding, int number) {
  const std::string n = NumberText(number);
  switch (number) {
    case 5:
      return {"** ERROR - ILLEGAL FUNCTION CALL - #" + n + " **", "", ""};
    case 14:
      return {"** ERROR - OUT OF MEMORY - #" + n + " **",
              "YOU HAVE FILLED UP ALL AVIALABLE PROGAM MEMORY", ""};
    case 24:
      return {"** " + branding.DriveShort + " DEVICE I/O ERROR - #" + n + " **",
              "MAKE SURE YOUR FLOPPY DISK IS FORMATTED.", ""};
    case 25:
    case 27:
      return {"** POSSIBLE PRINTER FAULT - #" + n + " **", "CHECK THE PAPER AND RIBBON ON THE",
              "PRINTER AND CYCLE THE ON-LINE SWITCH."};
    case 52:
    case 53:
    case 55:
      return {"** ERROR - FILE OPEN ERROR - #" + n + " **", "THE FILENAME IS BAD OR",
              "THE FILE DOES NOT EXIST."};
    case 61:
      return {"** DISK FULL - #" + n + " **", "THE CURRENT DISK DRIVE ID FULL.",
              "INSERT A FORMATTED DISK AND TRY AGAIN."};
    case 64:
      return {"** BAD FILE NAME - #" + n + " **", "MAKE SURE THE FILENAME IS VALID.",
              "THE MAXIMUN LENGTH IS 8 CHARACTERS."};
    case 67:
      return {"** ERROR - TOO MANY FILES - #" + n + " **", "A STANDARD FLOPPY DISK (360k OR 720k)",
              "CAN ONLY HOLD A MAXIMUM OF 112 FILES."};
    case 68:
      return {"** DEVICE OPEN FAILURE - #" + n + " **", "THIS DISK DRIVE IS NOT AVALIABLE.", ""};
    case 70:
    case 71:
    case 72:
      return {"** DISK DRIVE ERROR - #" + n + " **", "EITHER THE DRIVE IS EMPTY, WRITE",
              "PROTECTED, FULL (>112 FILES) OR BAD."};
    default:
      return {"** ERROR NUMBER => " + n + " **", "IF YOU CAN NOT CONTINUE YOU CAN HALT",
              "THE PROGRAM WITH THE ^Break COMMAND."};
  }
}

}  // namespace

// Several errno values fold into one number where the program makes no distinction, so the mapping
// cannot be reversed: ENOSPC, EDQUOT and EFBIG all become the disk-full error. Pass errno on
// before another call can change it. Values not listed, 0 included, become the access error.
int RuntimeErrorFromErrno(int err) {
  switch (err) {
    case ENOENT:
      return rte::kFileNotFound;
    case ENOTDIR:
      return rte::kPathNotFound;
    case ENAMETOOLONG:
    case EILSEQ:
      return rte::kBadFileName;
    case EBADF:
    case ELOOP:
      return rte::kBadFileNumber;
    case EBUSY:
    case ETXTBSY:
      return rte::kFileAlreadyOpen;
    case EEXIST:
      return rte::kFileAlreadyExists;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return rte::kDiskFull;
    case EMFILE:
    case ENFILE:
      return rte::kTooManyFiles;
    case ENXIO:
    case ENODEV:
      return rte::kDeviceUnavailable;
    case EACCES:
    case EPERM:
    case EROFS:
      return rte::kWriteProtected;
    case ENOMEDIUM:
      return rte::kDiskNotReady;
    case EIO:
      return rte::kDiskMediaError;
    case ETIMEDOUT:
      return rte::kDeviceTimeout;
    case ENOMEM:
      return rte::kOutOfMemory;
    case EINVAL:
      return rte::kIllegalFunctionCall;
    default:
      return rte::kAccessError;
  }
}

std::vector<std::string> RuntimeErrorLines(const Branding& branding, int number) {
  Explanation text = Explain(branding, number);
  // The result has six lines for every number. Unused explanation lines stay as empty strings, so
  // the two key hints keep their positions.
  return {"", text.title, text.first, text.second, kEscHint, kContinueHint};
}

// Callers must be ready for the exception: whatever they need undone after Esc has to be undone by
// a destructor or a handler. After a normal return the failed operation has not been retried, and
// the caller decides how to go on.
void RaiseRuntimeError(Ui& ui, int number) {
  ErrorTone(ui);
  ColorSet& colors = ui.colors;
  ui.screen.SetTextColors(colors.NormalFg, colors.NormalBg);

  // Everything lives on this frame, so an error raised while this box waits
  // opens a box of its own on top and this one carries on afterwards.
  std::vector<std::string> lines = RuntimeErrorLines(ui.branding, number);
  std::string key;
  int width = 25;
  TextBox(ui, lines, key, 5, width, colors.NormalAttr, colors.ReverseAttr, 2);
  // The exception carries the error number, so the handler can tell which failure was abandoned.
  if (key == "\x1b") throw CommandAbandoned{number};
}

}  // namespace klvd
