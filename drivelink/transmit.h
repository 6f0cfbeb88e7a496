// Typing the editor into the drive line by line, as a user at the terminal
// would, with every echo compared and every answer checked for "ERR".
//
// A line is written in one piece and its carriage return follows only when
// the echo matched, so a line the drive garbled is never executed: when an
// echo is short or wrong, the typed line is abandoned at the drive (escape,
// then its prompt is read) before the transfer ends.
#pragma once

#include <string>

namespace klvd {

struct Comms;

struct TransmitOptions {
  // No person at the keyboard (batch mode): the start question counts as "Y",
  // an error box as closed by a key other than Esc (all variables go on after
  // an ERR answer, TL variables stop), and boxes are not shown: their texts
  // go into the terminal window as notices instead.
  bool unattended = false;
  // Unattended only: an enabled drive is disabled without asking. Without it
  // an enabled drive ends the transfer before anything is sent.
  bool disableAllowed = false;
};

enum class TransmitResult {
  Completed,            // every line sent, no ERR answer
  CompletedWithErrors,  // every line sent; some answered ERR and the transfer went on
  NothingToSend,        // the editor is empty; nothing shown, nothing sent
  NotConfirmed,         // the start question was answered other than "Y"
  DriveEnabled,         // the drive is enabled and was not allowed to be disabled
  CommFailure,          // no answer, a short echo or no prompt (the time-out notice)
  DriveError,           // a wrong echo or an ERR answer ended the transfer (the abort notice)
  Cancelled,            // Esc during the transfer
};

enum class EchoCheck {
  Matched,  // the echo is the command: the line waits at the drive for its CR
  Short,    // not every character came back within 1 s each
  Wrong,    // the echo came back complete but different
};

// Types `command` (not empty) at the drive in one piece and
// reads its echo, 1 s a character, into `echo`. On a short or wrong echo the
// typed line is abandoned at the drive (escape, then its prompt is read), so
// no later carriage return executes it. The carriage return is the caller's.
EchoCheck TypeCheckedLine(Comms& comms, const std::string& command, std::string& echo);

// The line as the drive is to get it: without its comment, and without the
// blanks before the first "=" and one blank after it.
std::string TransmitCommandText(const std::string& line);

// Transmits editor lines 0 to EditorLineCount - 1 (at most EditorMaxLines + 1)
// and reports the outcome in the terminal window; the editor is unchanged.
TransmitResult TransmitEditor(Comms& comms, const TransmitOptions& options = {});

}  // namespace klvd
