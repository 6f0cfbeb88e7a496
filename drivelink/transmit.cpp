/*
 * Sends the editor to the drive one command at a time, each gated by its echo and then by the
 * prompt. A Transfer object holds the settings for one run: it confirms the start, makes sure that
 * the drive is disabled, then loops over the lines. Comments and blanks are stripped before a line
 * is typed, and the carriage return that executes it is sent only after the echo has matched. Each
 * way out of the loop carries a result code, and the abort and time-out helpers post their notice
 * and pass that code through.
 */
#include "drivelink/transmit.h"

#include <string>
#include <string_view>

#include "base/numbers.h"
#include "drivelink/comms.h"
#include "drivelink/exchange.h"
#include "drivelink/serial.h"
#include "platform/key_codes.h"
#include "screen/dialogs.h"
#include "screen/keys.h"
#include "screen/terminal_window.h"

namespace klvd {
namespace {

struct Transfer {
  Comms& comms;
  const TransmitOptions& options;
  std::string description;

  void Notice(std::string_view text) { TerminalAnnounce(comms, text); }

  TransmitResult Abort(TransmitResult result) {
    Notice(description + " TRANSMIT OPERATION ABORTED");
    return result;
  }
  TransmitResult TimeOut(TransmitResult result) {
    Notice("RESPONSE TIMEOUT - " + description + " TRANSMIT OPERATION ABORTED");
    return result;
  }

  // The key that closed the error box; unattended, the box's text becomes a
  // notice and counts as closed by Enter.
  std::string AnswerError(const std::string& expected, int lineIndex, const std::string& received) {
    if (!options.unattended) return ShowAnswerError(comms, expected, lineIndex, received);
    const std::string cleaned = PrintableOnly(comms, received);
    // Searched in the raw text, where the bell character is still present; the cleaned copy is for
    // display.
    if (received.find("ERR") != std::string::npos || received.find('\a') != std::string::npos) {
      Notice("AN ERROR WAS RECEIVED FROM THE DRIVE:   " + cleaned);
    } else {
      std::string second = "EXPECTED => " + expected + "   RECEIVED => " + cleaned;
      TerminalAnnounce(comms,
                       "ERROR COMPARING THE FOLLOWING STRING . . .   EDITOR LINE NUMBER => " +
                           NumberText(lineIndex + 1),
                       second);
    }
    // Being different from Esc, this answer lets a transfer other than TL variables go on after an
    // ERR.
    return "\r";
  }

  int UntilPrompt(std::string& answer) {
    const int ok = ReadUntilPrompt(comms, !options.unattended, answer);
    if (ok == 0 && options.unattended) Notice("ERROR LOOKING FOR SYSTEM PROMPT");
    return ok;
  }

  // DisableDriveIfEnabled, step for step, except that it tells a drive that
  // did not answer from one that stays enabled, and that unattended only an
  // explicit permission disables the drive (no question is asked).
  TransmitResult DisableDrive() {
    // Drops old text first, so that a '1' left over from earlier output is not taken for the
    // answer to READY.
    ComFlush(comms);
    std::string answer;
    SendToDrive(comms, "READY\r");
    if (UntilPrompt(answer) == 0) return TransmitResult::CommFailure;
    // A '1' anywhere in the text up to the prompt counts as enabled; without one there is nothing
    // to disable.
    if (answer.find('1') == std::string::npos) return TransmitResult::Completed;
    if (options.unattended) {
      if (!options.disableAllowed) return TransmitResult::DriveEnabled;
    } else {
      std::string reply = "Y";
      AskYesNo(comms, "IS IT OK TO DISABLE THE DRIVE ?", reply, comms.colors.NormalAttr,
               comms.colors.ReverseAttr, 2);
      // Only "N" and Esc refuse here, whereas the start question in Run goes on with nothing but
      // "Y".
      if (reply == "N" || reply == std::string(1, kEsc)) return TransmitResult::DriveEnabled;
    }
    SendToDrive(comms, "DIS\r");
    if (UntilPrompt(answer) == 0) return TransmitResult::CommFailure;
    return TransmitResult::Completed;
  }

  TransmitResult Run() {
    EditorBuffer& editor = comms.editor;
    if (IsEditorEmpty(editor)) return TransmitResult::NothingToSend;
    const std::string& drive = comms.branding.DriveShort;

    if (!options.unattended) {
      std::string answer = "Y";
      AskYesNo(comms,
               "IS IT OK TO BEGIN TRANSMITTING " + description + " TO THE " + drive + " ?",
               answer, comms.colors.NormalAttr, comms.colors.ReverseAttr, 2);
      if (answer != "Y") return TransmitResult::NotConfirmed;
    }
    const TransmitResult disabled = DisableDrive();
    if (disabled != TransmitResult::Completed) return TimeOut(disabled);

    Notice("TRANSMITTING " + description + " TO " + drive);
    TerminalWrite(comms, editor.Lines[0] + "\r\n");

    const bool tlVariables = editor.DocumentType == DocumentKind::TlVariables;
    bool dotsOnRow = false;
    bool errorsPassed = false;
    for (int index = 0; index < editor.EditorLineCount;) {
      // Esc is looked at between lines, when the previous command has already been answered by its
      // prompt, so no command is cut off halfway.
      if (ReadKey(comms) == kEsc) {
        SendToDrive(comms, std::string(1, kEsc));
        return Abort(TransmitResult::Cancelled);
      }
      const std::string command = TransmitCommandText(editor.Lines[index]);
      // A line that holds only a comment becomes empty here. It is skipped with a dot, since
      // TypeCheckedLine needs at least one character.
      if (command.empty()) {
        TerminalWrite(comms, ".");
        dotsOnRow = true;
      } else {
        std::string echo;
        if (const EchoCheck check = TypeCheckedLine(comms, command, echo);
            check != EchoCheck::Matched) {
          // The key is ignored because a failed echo ends the transfer whatever the user presses.
          // TypeCheckedLine has already made the drive drop the line.
          AnswerError(command, index, echo);
          return check == EchoCheck::Wrong ? Abort(TransmitResult::DriveError)
                                           : TimeOut(TransmitResult::CommFailure);
        }
        SendToDrive(comms, "\r");
        if (dotsOnRow) {
          TerminalWrite(comms, "\r\n");
          dotsOnRow = false;
        }
        TerminalWrite(comms, echo + "\r\n");
        std::string answer;
        if (UntilPrompt(answer) == 0) return TimeOut(TransmitResult::CommFailure);
        if (answer.find("ERR") != std::string::npos) {
          const std::string key = AnswerError(command, index, answer);
          // TL variables stop at the first ERR whatever key was pressed; other listings stop only
          // on Esc and otherwise finish as CompletedWithErrors.
          if (key == std::string(1, kEsc) || tlVariables) return Abort(TransmitResult::DriveError);
          errorsPassed = true;
        }
      }
      // Second bound beside EditorLineCount: the last index used is EditorMaxLines, even if the
      // count is larger.
      if (++index > EditorBuffer::EditorMaxLines) break;
    }
    Notice(description + " TRANSMITTED TO THE " + drive);
    return errorsPassed ? TransmitResult::CompletedWithErrors : TransmitResult::Completed;
  }

};

}  // namespace

EchoCheck TypeCheckedLine(Comms& comms, const std::string& command, std::string& echo) {
  ComWrite(comms, command);
  echo.clear();
  // Asks for exactly as many characters as were sent. For "K1=5", an echo of "K1=" is Short after
  // its time-out, while "K1=6" is complete and therefore Wrong.
  const int complete = ReadChars(comms, static_cast<int>(command.size()), 1.0, false, echo);
  if (complete != 0 && echo == command) return EchoCheck::Matched;
  // The line must not be ended by the carriage return that asks for a fresh
  // prompt afterwards, so the drive is told to drop it.
  SendToDrive(comms, std::string(1, kEsc));
  std::string answer;
  // The outcome is not checked, because the verdict on the echo is already settled and is what the
  // caller gets.
  ReadUntilPrompt(comms, false, answer);
  return complete != 0 ? EchoCheck::Wrong : EchoCheck::Short;
}

std::string TransmitCommandText(const std::string& line) {
  std::string text = line;
  const std::size_t semicolon = text.find(';');
  if (semicolon != std::string::npos) {
    text.erase(semicolon);
    // Trailing blanks are removed only when a comment was cut off. If nothing but blanks stood
    // before the semicolon, the whole text goes.
    const std::size_t last = text.find_last_not_of(' ');
    text.erase(last == std::string::npos ? 0 : last + 1);
  }
  const std::size_t equals = text.find('=');
  if (equals != std::string::npos) {
    std::size_t after = equals + 1;
    // The blank behind the "=" is removed first, as this does not shift the position in equals
    // that the next step uses. "KP  = 10 ; gain" becomes "KP  = 10", then "KP  =10" and finally
    // "KP=10".
    if (after < text.size() && text[after] == ' ') text.erase(after, 1);
    std::size_t first = equals;
    while (first > 0 && text[first - 1] == ' ') --first;
    text.erase(first, equals - first);
  }
  return text;
}

TransmitResult TransmitEditor(Comms& comms, const TransmitOptions& options) {
  // The description is copied into the Transfer, while comms and options are references that
  // outlive it, since it exists only during this call.
  Transfer transfer{comms, options, comms.editor.TypeDescription};
  return transfer.Run();
}

}  // namespace klvd
