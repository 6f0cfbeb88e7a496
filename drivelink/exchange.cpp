#include "drivelink/exchange.h"

#include <algorithm>
#include <vector>

#include "drivelink/serial.h"
#include "drivelink/terminal_window.h"
#include "platform/key_codes.h"
#include "screen/dialogs.h"
#include "screen/keys.h"
#include "shell/numbers.h"
#include "shell/program.h"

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
bool AwaitCharacter(Program& program, double deadline) {
  for (;;) {
    if (ComWaiting(program) > 0) return true;
    if (ClockSeconds(program) > deadline) return false;
    ComWaitPast(program, deadline);
  }
}

void ShowBox(Program& program, const std::string& text, int width) {
  std::string key;
  MessageBox(program, text, key, width, program.colors.NormalAttr, program.colors.ReverseAttr, 2);
}

}  // namespace

bool HasPrompt(std::string_view text) {
  return Contains(text, "->") || Contains(text, "l>") || Contains(text, "=>");
}

void SendToDrive(Program& program, std::string_view text) {
  if (program.comm.Offline) {
    TerminalWrite(program, "\r\n");
    TerminalWrite(program, program.comm.OfflinePrompt);
    return;
  }
  if (text.size() <= 1) {
    ComWrite(program, text);
    return;
  }
  const double echoWait = std::max(program.comm.CharTimeMs / 1000.0, kEchoWaitFloor);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int noted = ComWaiting(program);
    const double deadline = ClockSeconds(program) + echoWait;
    ComWrite(program, text.substr(i, 1));
    while (ComWaiting(program) == noted && ClockSeconds(program) < deadline)
      ComWaitUntil(program, deadline);
  }
}

int ReadChars(Program& program, int count, double seconds, bool report, std::string& text) {
  text.clear();
  for (int i = 0; i < count; ++i) {
    const double deadline = ClockSeconds(program) + seconds;
    if (!AwaitCharacter(program, deadline)) {
      if (report) {
        const std::string& drive = program.branding.DriveShort;
        ErrorTone(program);
        ShowBox(program,
                "ERROR - " + drive + " COMMUNICATIONS LOSS OR TIME OUT ERROR " + "- THE " + drive +
                    " DOES NOT RESPOND. . .",
                35);
      }
      return 0;
    }
    text += ComRead(program, 1);
  }
  return 1;
}

int ReadChar(Program& program, double seconds, bool report, char& ch) {
  std::string text;
  int ok = ReadChars(program, 1, seconds, report, text);
  ch = text.empty() ? '\0' : text[0];
  return ok;
}

int ReadAtLeast(Program& program, int length, std::string& text) {
  text.clear();
  const double deadline = ClockSeconds(program) + kPromptSeconds;
  for (;;) {
    if (static_cast<int>(text.size()) >= length) return 1;
    if (ComWaiting(program) > 0) {
      char ch = 0;
      if (ReadChar(program, kPromptCharSeconds, false, ch) == 1) text += ch;
    }
    if (ClockSeconds(program) > deadline) return 0;
    if (ComWaiting(program) == 0) ComWaitPast(program, deadline);
  }
}

int ReadUntilPrompt(Program& program, bool report, std::string& answer) {
  answer.clear();
  const double deadline = ClockSeconds(program) + kPromptSeconds;
  while (!HasPrompt(answer)) {
    char ch = 0;
    const int ok = ReadChar(program, kPromptCharSeconds, false, ch);
    if (ok == 1) answer += ch;
    if (ok == 0 || ClockSeconds(program) > deadline) {
      if (report) ShowBox(program, "ERROR LOOKING FOR SYSTEM PROMPT", 35);
      return 0;
    }
  }
  return 1;
}

int DisableDriveIfEnabled(Program& program) {
  ComFlush(program);
  std::string answer;
  SendToDrive(program, "READY\r");
  if (ReadUntilPrompt(program, true, answer) == 0) return 0;
  if (!Contains(answer, "1")) return 1;
  std::string reply = "Y";
  AskYesNo(program, "IS IT OK TO DISABLE THE DRIVE ?", reply, program.colors.NormalAttr,
           program.colors.ReverseAttr, 2);
  if (reply == "N" || reply == std::string(1, kEsc)) return 0;
  SendToDrive(program, "DIS\r");
  return ReadUntilPrompt(program, true, answer);
}

std::string ShowAnswerError(Program& program, const std::string& expected, int lineIndex,
                            const std::string& received) {
  const std::string cleaned = PrintableOnly(program, received);
  std::string key;
  if (Contains(received, "ERR") || Contains(received, std::string(1, kBell))) {
    MessageBox(program, "AN ERROR WAS RECEIVED FROM THE DRIVE:   " + cleaned, key, 40,
               program.colors.NormalAttr, program.colors.ReverseAttr, 2);
    return key;
  }
  std::vector<std::string> lines = {"", "ERROR COMPARING THE FOLLOWING STRING . . .",
                                    "EXPECTED => " + expected, "RECEIVED => " + cleaned,
                                    "EDITOR LINE NUMBER => " + NumberText(lineIndex + 1)};
  int width = 42;
  TextBox(program, lines, key, 4, width, program.colors.NormalAttr, program.colors.ReverseAttr, 2);
  return key;
}

std::string PrintableOnly(Program& program, std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 32) {
      out += c;
    } else if (c == kBell) {
      ErrorTone(program);
    }
  }
  return out;
}

}  // namespace klvd
