#include "drivelink/terminal_mode.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "drivelink/capture.h"
#include "drivelink/exchange.h"
#include "drivelink/serial.h"
#include "drivelink/terminal_window.h"
#include "platform/key_codes.h"
#include "screen/dialogs.h"
#include "screen/keys.h"
#include "shell/numbers.h"
#include "shell/program.h"

namespace klvd {

namespace {

constexpr double kRecallGuardSeconds = 0.1;
constexpr int kErrorHistoryLines = 23;

void AfterBackspace(DriveLink& drive) {
  if (drive.TypedLine.empty()) {
    drive.LineTyped = false;
  } else {
    drive.TypedLine.pop_back();
  }
}

void AfterEnter(Program& program) {
  DriveLink& drive = program.drive;
  if (drive.LineTyped) {
    AddToHistory(program, drive.TypedLine);
    program.history.RecallIndex = program.history.NewestIndex;
  }
  program.history.RecallWrapped = false;
  drive.TypedLine.clear();
  drive.LineTyped = false;
}

void HandleOnline(Program& program, int key) {
  const std::string character(1, static_cast<char>(key));
  ComWrite(program, character);
  if (key >= 32) {
    program.drive.TypedLine += character;
    program.drive.LineTyped = true;
  } else if (key == kBackspace) {
    AfterBackspace(program.drive);
  } else if (key == kEnter) {
    AfterEnter(program);
  } else if (key == kEsc) {
    program.history.RecallIndex = program.history.NewestIndex;
    program.history.RecallWrapped = false;
    EraseTypedLine(program);
  }
}

void HandleOffline(Program& program, int key) {
  if (key >= 32) {
    TerminalWrite(program, std::string(1, static_cast<char>(key)));
  } else if (key == kBackspace) {
    TerminalWrite(program, "\b");
    AfterBackspace(program.drive);
  } else if (key == kEnter) {
    TerminalWrite(program, "\r\n");
    TerminalWrite(program, program.comm.OfflinePrompt);
    AfterEnter(program);
  }
}

}  // namespace

void HandleTerminalKey(Program& program, int key) {
  if (key < 1 || key > 255) return;
  if (program.comm.Offline) {
    HandleOffline(program, key);
  } else {
    HandleOnline(program, key);
  }
}

void AddToHistory(Program& program, const std::string& line) {
  CommandHistory& h = program.history;
  if (h.Count > 0 && h.Lines[static_cast<std::size_t>(h.NewestIndex)] == line) return;
  h.NewestIndex = (h.NewestIndex + 1) % h.Capacity;
  h.Lines[static_cast<std::size_t>(h.NewestIndex)] = line;
  if (h.Count < h.Capacity) {
    ++h.Count;
  } else {
    h.OldestIndex = (h.OldestIndex + 1) % h.Capacity;
  }
}

void RecallCommand(Program& program) {
  CommandHistory& h = program.history;
  DriveLink& drive = program.drive;
  if (h.LastRecallTime + kRecallGuardSeconds > ClockSeconds(program)) return;
  if (h.Count == 0) return;
  if (h.RecallWrapped) {
    h.RecallWrapped = false;
    EraseTypedLine(program);
    return;
  }
  const std::string entry = h.Lines[static_cast<std::size_t>(h.RecallIndex)];
  if (entry != drive.TypedLine) {
    EraseTypedLine(program);
    SendToDrive(program, entry);
    drive.TypedLine = entry;
    drive.LineTyped = true;
  }
  h.RecallIndex -= 1;
  if (h.RecallIndex < 0) h.RecallIndex = h.Count == h.Capacity ? h.Capacity - 1 : h.NewestIndex;
  if (h.RecallIndex == h.NewestIndex) h.RecallWrapped = true;
  h.LastRecallTime = ClockSeconds(program);
}

void EraseTypedLine(Program& program) {
  DriveLink& drive = program.drive;
  if (drive.TypedLine.empty()) return;
  const std::string backspaces(drive.TypedLine.size(), '\b');
  SendToDrive(program, backspaces + "\r");
  std::string answer;
  ReadUntilPrompt(program, true, answer);
  TerminalWrite(program, backspaces);
  drive.TypedLine.clear();
  drive.LineTyped = false;
}

void ShowIncoming(Program& program) {
  if (ComWaiting(program) > 0) {
    const std::string text = ComRead(program, ComWaiting(program));
    TerminalWrite(program, text);
    if (program.CaptureActive) CaptureIncoming(program, text);
  }
  if (ComOverrun(program)) {
    TerminalWrite(program, "\r\n** Buffer overrun !!! **\r\n");
    ComFlush(program);
  }
  if (program.drive.Port != nullptr)
    for (const std::string& notice : program.drive.Port->TakeNotices())
      TerminalAnnounce(program, DeviceNoticeText(program.comm.ComPortName, notice));
}

std::string DeviceNoticeText(const std::string& comPortName, const std::string& notice) {
  static constexpr std::string_view kAs = " RECONNECTED AS ";
  const std::size_t at = notice.find(kAs);
  if (at == std::string::npos || comPortName.empty()) return notice;
  return comPortName + notice.substr(at);
}

void ShowErrorHistory(Program& program) {
  std::string answer;
  SendToDrive(program, "\r");
  if (ReadUntilPrompt(program, true, answer) == 0) return;
  SendToDrive(program, "ERR HIST\r");
  if (ReadChars(program, 10, 1, true, answer) == 0) return;

  std::vector<std::string> lines(kErrorHistoryLines + 1);
  lines[1] = "** " + program.branding.DriveShort + " ERROR HISTORY **";
  std::size_t width = lines[1].size();
  for (int row = 2; row <= kErrorHistoryLines; ++row) {
    const std::string text = ComReadLine(program, 1);
    if (text.find("->") != std::string::npos) break;
    std::string& line = lines[static_cast<std::size_t>(row)];
    line = FormatUsing("##.", row - 1) + " " + text;
    width = std::max(width, line.size());
  }
  const int shownWidth = static_cast<int>(width);
  ScrollList(program, lines, kErrorHistoryLines, 18, 4, 40 - shownWidth / 2, shownWidth,
             program.colors.NormalAttr, program.colors.ReverseAttr);
}

void CaptureIncoming(Program& program, const std::string& text) { CaptureText(program, text); }

}  // namespace klvd
