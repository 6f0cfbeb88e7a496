/*
 * Routes typed keys to the drive or to the local screen, keeps the command history and shows what
 * the drive sends. The typed line exists at the drive and as a copy in TypedLine; Enter moves that
 * copy into the history, and recall replaces it. Recall and Esc use the same erase routine, which
 * needs the copy's length to match what stands at the drive. Incoming text takes a separate path
 * from the port to the window and, if active, the capture.
 */
#include "drivelink/terminal_mode.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "base/numbers.h"
#include "base/text.h"
#include "drivelink/capture.h"
#include "drivelink/comms.h"
#include "drivelink/exchange.h"
#include "drivelink/serial.h"
#include "platform/key_codes.h"
#include "screen/dialogs.h"
#include "screen/keys.h"
#include "screen/terminal_window.h"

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

void AfterEnter(Comms& comms) {
  DriveLink& drive = comms.drive;
  // Enter on a line where nothing was typed adds no entry and leaves the recall position where it
  // was.
  if (drive.LineTyped) {
    AddToHistory(comms, drive.TypedLine);
    comms.history.RecallIndex = comms.history.NewestIndex;
  }
  comms.history.RecallWrapped = false;
  drive.TypedLine.clear();
  drive.LineTyped = false;
}

void HandleOnline(Comms& comms, int key) {
  const std::string character(1, static_cast<char>(key));
  ComWrite(comms, character);
  if (key >= 32) {
    comms.drive.TypedLine += character;
    comms.drive.LineTyped = true;
  } else if (key == kBackspace) {
    AfterBackspace(comms.drive);
  } else if (key == kEnter) {
    AfterEnter(comms);
  } else if (key == kEsc) {
    comms.history.RecallIndex = comms.history.NewestIndex;
    comms.history.RecallWrapped = false;
    EraseTypedLine(comms);
  }
}

void HandleOffline(Comms& comms, int key) {
  if (key >= 32) {
    TerminalWrite(comms, std::string(1, static_cast<char>(key)));
  } else if (key == kBackspace) {
    TerminalWrite(comms, "\b");
    AfterBackspace(comms.drive);
  } else if (key == kEnter) {
    TerminalWrite(comms, "\r\n");
    TerminalWrite(comms, comms.comm.OfflinePrompt);
    AfterEnter(comms);
  }
}

}  // namespace

void HandleTerminalKey(Comms& comms, int key) {
  if (key < 1 || key > 255) return;
  if (comms.comm.Offline) {
    HandleOffline(comms, key);
  } else {
    HandleOnline(comms, key);
  }
}

void AddToHistory(Comms& comms, const std::string& line) {
  CommandHistory& h = comms.history;
  if (h.Count > 0 && h.Lines[static_cast<std::size_t>(h.NewestIndex)] == line) return;
  // The history is a ring: with a capacity of 10 the entry after slot 9 goes into slot 0. Once the
  // ring is full that slot held the oldest entry, so OldestIndex moves on by one as well.
  h.NewestIndex = (h.NewestIndex + 1) % h.Capacity;
  h.Lines[static_cast<std::size_t>(h.NewestIndex)] = line;
  if (h.Count < h.Capacity) {
    ++h.Count;
  } else {
    h.OldestIndex = (h.OldestIndex + 1) % h.Capacity;
  }
}

void RecallCommand(Comms& comms) {
  CommandHistory& h = comms.history;
  DriveLink& drive = comms.drive;
  if (h.LastRecallTime + kRecallGuardSeconds > ClockSeconds(comms)) return;
  if (h.Count == 0) return;
  if (h.RecallWrapped) {
    h.RecallWrapped = false;
    EraseTypedLine(comms);
    return;
  }
  const std::string entry = h.Lines[static_cast<std::size_t>(h.RecallIndex)];
  // If the entry already stands on the line nothing is sent, but the recall position still moves
  // on.
  if (entry != drive.TypedLine) {
    EraseTypedLine(comms);
    SendToDrive(comms, entry);
    drive.TypedLine = entry;
    drive.LineTyped = true;
  }
  h.RecallIndex -= 1;
  // Going below slot 0 leads to the last slot of a full ring, or to the newest entry of a partly
  // filled one. With entries in slots 0 to 2, presses give 2, 1 and 0; the index is then back at
  // 2, RecallWrapped is set, and the fourth press only empties the line.
  if (h.RecallIndex < 0) h.RecallIndex = h.Count == h.Capacity ? h.Capacity - 1 : h.NewestIndex;
  if (h.RecallIndex == h.NewestIndex) h.RecallWrapped = true;
  // Taken after the exchange with the drive, so the time that exchange needed does not use up the
  // guard interval.
  h.LastRecallTime = ClockSeconds(comms);
}

void EraseTypedLine(Comms& comms) {
  DriveLink& drive = comms.drive;
  if (drive.TypedLine.empty()) return;
  const std::string backspaces(drive.TypedLine.size(), '\b');
  SendToDrive(comms, backspaces + "\r");
  std::string answer;
  // The result is not checked: the local copy is dropped even when no prompt came back.
  ReadUntilPrompt(comms, true, answer);
  TerminalWrite(comms, backspaces);
  drive.TypedLine.clear();
  drive.LineTyped = false;
}

void ShowIncoming(Comms& comms) {
  if (ComWaiting(comms) > 0) {
    const std::string text = ComRead(comms, ComWaiting(comms));
    TerminalWrite(comms, text);
    if (comms.CaptureActive) CaptureIncoming(comms, text);
  }
  if (ComOverrun(comms)) {
    TerminalWrite(comms, "\r\n** Buffer overrun !!! **\r\n");
    // Without the flush the overrun indication would stay set and the message would appear again
    // on every pass. Text still waiting is discarded with it.
    ComFlush(comms);
  }
  if (comms.drive.Port != nullptr)
    for (const std::string& notice : comms.drive.Port->TakeNotices())
      TerminalAnnounce(comms, DeviceNoticeText(comms.comm.ComPortName, notice));
}

std::string DeviceNoticeText(const std::string& comPortName, const std::string& notice) {
  static constexpr std::string_view kAs = " RECONNECTED AS ";
  const std::size_t at = notice.find(kAs);
  // The found text begins with its own blank, so the COM port's name can be put directly in front
  // of it.
  if (at == std::string::npos || comPortName.empty()) return OutsideText(notice);
  return comPortName + OutsideText(notice.substr(at));
}

void ShowErrorHistory(Comms& comms) {
  std::string answer;
  SendToDrive(comms, "\r");
  // The bare carriage return first proves that the drive answers with a prompt before the real
  // command is sent.
  if (ReadUntilPrompt(comms, true, answer) == 0) return;
  SendToDrive(comms, "ERR HIST\r");
  // "ERR HIST" is 8 characters and its carriage return comes back as CR LF, which makes 10.
  if (ReadChars(comms, 10, 1, true, answer) == 0) return;

  // Slot 0 stays unused: the title is in 1, and rows 2 to 23 take at most 22 errors, numbered from
  // 1 by row - 1.
  std::vector<std::string> lines(kErrorHistoryLines + 1);
  lines[1] = "** " + comms.branding.DriveShort + " ERROR HISTORY **";
  std::size_t width = lines[1].size();
  for (int row = 2; row <= kErrorHistoryLines; ++row) {
    const std::string text = ComReadLine(comms, 1);
    if (text.find("->") != std::string::npos) break;
    std::string& line = lines[static_cast<std::size_t>(row)];
    line = FormatUsing("##.", row - 1) + " " + text;
    width = std::max(width, line.size());
  }
  const int shownWidth = static_cast<int>(width);
  // Centres the list on the 80-column screen: a width of 30 starts at column 25.
  ScrollList(comms, lines, kErrorHistoryLines, 18, 4, 40 - shownWidth / 2, shownWidth,
             comms.colors.NormalAttr, comms.colors.ReverseAttr);
}

void CaptureIncoming(Comms& comms, const std::string& text) { CaptureText(comms, text); }

}  // namespace klvd
