// The run-time error handler: the one place where failures of file, printer
// and memory operations are explained to the user, who then either goes on
// after the failed step or abandons the whole command.
//
// Contract for callers: an operation that fails calls RaiseRuntimeError with
// the error number and, when it returns, skips the failed step and carries on
// with whatever partial result it has. When the user abandons the command the
// call does not return: it throws CommandAbandoned, which only the main
// loop's dispatch catches. Files and other resources must therefore be held
// by owners that release them on unwinding, which is how "every open file is
// closed" comes about.
#pragma once

#include <string>
#include <vector>

namespace klvd {

struct Ui;
struct Branding;

// Error numbers with a message of their own, and the ones the platform's
// failures are mapped onto.
namespace rte {
inline constexpr int kIllegalFunctionCall = 5;
inline constexpr int kOutOfMemory = 14;
inline constexpr int kDeviceTimeout = 24;
inline constexpr int kPrinterFault = 25;
inline constexpr int kOutOfPaper = 27;
inline constexpr int kBadFileNumber = 52;
inline constexpr int kFileNotFound = 53;
inline constexpr int kFileAlreadyOpen = 55;
inline constexpr int kDeviceIoError = 57;
inline constexpr int kFileAlreadyExists = 58;
inline constexpr int kDiskFull = 61;
inline constexpr int kBadFileName = 64;
inline constexpr int kTooManyFiles = 67;
inline constexpr int kDeviceUnavailable = 68;
inline constexpr int kWriteProtected = 70;
inline constexpr int kDiskNotReady = 71;
inline constexpr int kDiskMediaError = 72;
inline constexpr int kAccessError = 75;
inline constexpr int kPathNotFound = 76;
}  // namespace rte

// Thrown when the user leaves an error box with Esc. Deliberately not a
// std::exception, so that no handler meant for ordinary failures swallows
// it on the way out to the dispatch.
struct CommandAbandoned {
  int number = 0;  // the error that was being shown
};

// The error number for a system error (errno value): missing file 53, bad
// name 64 or 52, full disk 61, read-only or no permission 70, too many open
// files 67, no such device 68, media error 72, time-out 24, no memory 14,
// an argument the call cannot take 5; anything else 75.
int RuntimeErrorFromErrno(int err);

// The five lines of the error box for `number` (index 0 unused, as dialog
// line lists are): the title, two lines of explanation (either may be
// empty), the Esc hint and the line below the divider.
std::vector<std::string> RuntimeErrorLines(const Branding& branding, int number);

// Reports run-time error `number`: the error tone, the text screen in the
// normal colours, the error box. Returns when the box was closed with any
// key but Esc (or a click inside it); throws CommandAbandoned for Esc (or a
// click outside it). Safe to enter again while its own box is open.
void RaiseRuntimeError(Ui& ui, int number);

}  // namespace klvd
