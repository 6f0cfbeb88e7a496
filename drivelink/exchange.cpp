/*
 * Carries the conversation with the drive's command line: sends commands paced by their echo,
 * reads replies under time limits and shows what went wrong. ReadChars does the timed reading;
 * ReadChar narrows it to one character, and ReadAtLeast and ReadUntilPrompt repeat that under a
 * deadline of their own. DisableDriveIfEnabled shows the order an exchange needs: flush old input,
 * send, then read through echo and reply up to the prompt.
 */
#include "drivelink/exchange.h"

#include <algorithm>
#include <vector>

#include "base/numbers.h"
#include "drivelink/comms.h"
#include "drivelink/serial.h"
#include "platform/key_codes.h"
#include "screen/dialogs.h"
#include "screen/keys.h"
#include "screen/terminal_window.h"

namespace klvd {

namespace {

// What one tick of the PC clock made of the shorter echo deadlines.
constexpr double kEchoWaitFloor = 0.055;
constexpr double kPromptSeconds = 4.0;
constexpr double kPromptCharSeconds = 2.0;

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// Waits for a character to be waiting; false once the clock has gone past
// the deadline without one.
bool AwaitCharacter(Comms& comms, double deadline) {
  for (;;) {
    // The count is tested before the clock, so a character that is already there is accepted even
    // after the deadline.
    if (ComWaiting(comms) > 0) return true;
    if (ClockSeconds(comms) > deadline) return false;
    ComWaitPast(comms, deadline);
  }
}

void ShowBox(Comms& comms, const std::string& text, int width) {
  std::string key;
  MessageBox(comms, text, key, width, comms.colors.NormalAttr, comms.colors.ReverseAttr, 2);
}

}  // namespace

bool HasPrompt(std::string_view text) {
  return Contains(text, "->") || Contains(text, "l>") || Contains(text, "=>");
}

void SendToDrive(Comms& comms, std::string_view text) {
  if (comms.comm.Offline) {
    TerminalWrite(comms, "\r\n");
    TerminalWrite(comms, comms.comm.OfflinePrompt);
    return;
  }
  if (text.size() <= 1) {
    ComWrite(comms, text);
    return;
  }
  // Only 300 baud exceeds the floor, with 64 ms against 55; 600 baud has 32 ms and so waits up to
  // 55.
  const double echoWait = std::max(comms.comm.CharTimeMs / 1000.0, kEchoWaitFloor);
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Counted anew for each character because the echoes stay unread: with three echoes waiting,
    // the fourth character waits for the count to leave 3.
    const int noted = ComWaiting(comms);
    const double deadline = ClockSeconds(comms) + echoWait;
    ComWrite(comms, text.substr(i, 1));
    while (ComWaiting(comms) == noted && ClockSeconds(comms) < deadline)
      ComWaitUntil(comms, deadline);
  }
}

int ReadChars(Comms& comms, int count, double seconds, bool report, std::string& text) {
  text.clear();
  for (int i = 0; i < count; ++i) {
    // The time starts again for each character, so a read of 5 characters at 2 s each may take up
    // to about 10 s.
    const double deadline = ClockSeconds(comms) + seconds;
    if (!AwaitCharacter(comms, deadline)) {
      if (report) {
        const std::string& drive = comms.branding.DriveShort;
        ErrorTone(comms);
        ShowBox(comms,
                "ERROR - " + drive + " COMMUNICATIONS LOSS OR TIME OUT ERROR " + "- THE " + drive +
                    " DOES NOT RESPOND. . .",
                35);
      }
      return 0;
    }
    text += ComRead(comms, 1);
  }
  return 1;
}

int ReadChar(Comms& comms, double seconds, bool report, char& ch) {
  std::string text;
  int ok = ReadChars(comms, 1, seconds, report, text);
  // A received NUL also gives 0, so only the return value tells it from a time-out.
  ch = text.empty() ? '\0' : text[0];
  return ok;
}

int ReadAtLeast(Comms& comms, int length, std::string& text) {
  text.clear();
  const double deadline = ClockSeconds(comms) + kPromptSeconds;
  for (;;) {
    if (static_cast<int>(text.size()) >= length) return 1;
    if (ComWaiting(comms) > 0) {
      char ch = 0;
      if (ReadChar(comms, kPromptCharSeconds, false, ch) == 1) text += ch;
    }
    if (ClockSeconds(comms) > deadline) return 0;
    if (ComWaiting(comms) == 0) ComWaitPast(comms, deadline);
  }
}

int ReadUntilPrompt(Comms& comms, bool report, std::string& answer) {
  answer.clear();
  const double deadline = ClockSeconds(comms) + kPromptSeconds;
  // The whole answer is searched after each character, since the two characters of a prompt arrive
  // one at a time.
  while (!HasPrompt(answer)) {
    char ch = 0;
    const int ok = ReadChar(comms, kPromptCharSeconds, false, ch);
    if (ok == 1) answer += ch;
    // The clock is checked after a successful read too; otherwise a drive that keeps sending
    // without a prompt would hold this loop.
    if (ok == 0 || ClockSeconds(comms) > deadline) {
      if (report) ShowBox(comms, "ERROR LOOKING FOR SYSTEM PROMPT", 35);
      return 0;
    }
  }
  return 1;
}

int DisableDriveIfEnabled(Comms& comms) {
  // A prompt or a "1" left over from earlier output would be taken for the answer to READY.
  ComFlush(comms);
  std::string answer;
  SendToDrive(comms, "READY\r");
  if (ReadUntilPrompt(comms, true, answer) == 0) return 0;
  if (!Contains(answer, "1")) return 1;
  std::string reply = "Y";
  AskYesNo(comms, "IS IT OK TO DISABLE THE DRIVE ?", reply, comms.colors.NormalAttr,
           comms.colors.ReverseAttr, 2);
  // A refusal or Esc returns 0, just as a silent drive does.
  if (reply == "N" || reply == std::string(1, kEsc)) return 0;
  SendToDrive(comms, "DIS\r");
  return ReadUntilPrompt(comms, true, answer);
}

std::string ShowAnswerError(Comms& comms, const std::string& expected, int lineIndex,
                            const std::string& received) {
  const std::string cleaned = PrintableOnly(comms, received);
  std::string key;
  // The bell is looked for in the raw text because PrintableOnly has already dropped it from
  // `cleaned`, sounding the tone as it did so.
  if (Contains(received, "ERR") || Contains(received, std::string(1, kBell))) {
    MessageBox(comms, "AN ERROR WAS RECEIVED FROM THE DRIVE:   " + cleaned, key, 40,
               comms.colors.NormalAttr, comms.colors.ReverseAttr, 2);
    return key;
  }
  std::vector<std::string> lines = {"", "ERROR COMPARING THE FOLLOWING STRING . . .",
                                    "EXPECTED => " + expected, "RECEIVED => " + cleaned,
                                    "EDITOR LINE NUMBER => " + NumberText(lineIndex + 1)};
  int width = 42;
  TextBox(comms, lines, key, 4, width, comms.colors.NormalAttr, comms.colors.ReverseAttr, 2);
  return key;
}

std::string PrintableOnly(Comms& comms, std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Without the cast, codes from 128 up would be negative where char is signed, and would be
    // dropped.
    if (static_cast<unsigned char>(c) >= 32) {
      out += c;
    } else if (c == kBell) {
      ErrorTone(comms);
    }
  }
  return out;
}

}  // namespace klvd
