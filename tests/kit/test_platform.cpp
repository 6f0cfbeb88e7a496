/*
 * Runs a program against virtual time: a wait jumps the clock to the earliest of its deadline, the
 * next scripted key and what the event sources report. The keyboard reads the same clock to decide
 * whether a key has arrived, while the simulated drive and queued mouse clicks join in as event
 * sources. The display keeps the last grid shown and counts watched texts.
 */
#include "kit/test_platform.h"

#include <algorithm>
#include <memory>

namespace klvd::test {

void FakeDisplay::Show(const CellGrid& cells, const CursorState& cursor) {
  shown = cells;
  shownCursor = cursor;
  ++showCount;
  if (watched.empty()) return;
  std::string rows;
  for (int r = 0; r < kScreenRows; ++r) {
    for (int c = 0; c < kScreenCols; ++c) rows += static_cast<char>(cells[r * kScreenCols + c].ch);
    rows += '\n';
  }
  // The line break between rows keeps a text from matching across a row's edge. A screen counts
  // once per text, however often it holds it.
  for (auto& [text, count] : watched)
    if (rows.find(text) != std::string::npos) ++count;
}

int ScriptedKeyboard::Poll() {
  // Only the front key is looked at, so one due later holds back those queued behind it, even if
  // they are due now.
  if (keys_.empty() || keys_.front().at > clock_.now) return 0;
  int key = keys_.front().key;
  keys_.pop_front();
  return key;
}

bool ScriptedKeyboard::KeyWaiting() {
  return !keys_.empty() && keys_.front().at <= clock_.now;
}

double ScriptedKeyboard::NextKeyTime() const {
  if (keys_.empty()) return kForever;
  return keys_.front().at > clock_.now ? keys_.front().at : clock_.now;
}

void VirtualClock::WaitUntil(double deadline) {
  double next = deadline;
  if (keyboard != nullptr) {
    double keyTime = keyboard->NextKeyTime();
    // A key already waiting does not end the wait; a later one does.
    if (keyTime > now) next = std::min(next, keyTime);
  }
  for (auto& source : eventSources) next = std::min(next, source());
  // Nothing timed is left. A key already waiting lets the caller return and read it; without one
  // the wait could never end.
  if (next == kForever) {
    if (keyboard != nullptr && keyboard->KeyWaiting()) return;
    throw OutOfScriptedInput();
  }
  // Time never runs backwards: at 1000 a deadline of 990 leaves the clock at 1000.
  now = std::max(now, next);
}

TestSerialPorts::TestSerialPorts(VirtualClock& clock) : clock_(clock) {
  // The drive's next byte ends a wait, as data arriving on a port would.
  clock_.eventSources.push_back([this] { return drive.NextByteTimeAfter(clock_.now); });
}

SerialOpenResult TestSerialPorts::Open(const std::string& device, int baud) {
  opened.push_back({device, baud});
  // Looked up before the name is checked, so a test can make "sim" fail as well; failed attempts
  // are recorded in opened too.
  if (auto failure = openErrors.find(device); failure != openErrors.end())
    return {failure->second.error, failure->second.detail, nullptr};
  if (device != "sim") return {54, "", nullptr};
  auto opening = std::make_unique<SimLink>(clock_, drive, baud);
  // Taken before ownership moves to the caller, and valid only while the caller keeps the link.
  link = opening.get();
  return {0, "", std::move(opening)};
}

TestBench::TestBench() {
  clock.keyboard = &keyboard;
  program.config.ComPorts.devices[0] = "sim";
}

void TestBench::Type(std::string_view text) {
  for (unsigned char c : text) keyboard.Add(c);
}

std::string TestBench::ScreenText() const {
  std::string text;
  for (int r = 1; r <= kScreenRows; ++r) text += Row(r) + "\n";
  return text;
}

std::string TestBench::Shown(int row, int first, int last) const {
  std::string text;
  for (int c = first; c <= last; ++c) text += static_cast<char>(ShownChar(row, c));
  return text;
}

void TestBench::ClickWhenWaiting(std::vector<std::pair<int, int>> cells) {
  auto queue = std::make_shared<std::deque<std::pair<int, int>>>(cells.begin(), cells.end());
  clock.eventSources.push_back([this, queue]() -> double {
    if (queue->empty()) return kForever;
    mouse.ClickCell(queue->front().first, queue->front().second);
    queue->pop_front();
    // Being due now, the click ends the wait without time passing.
    return clock.now;
  });
}

void FillWithPattern(Program& program, int cursorRow, int cursorCol, bool cursorVisible) {
  for (int r = 1; r <= kScreenRows; ++r)
    for (int c = 1; c <= kScreenCols; ++c)
      program.screen.At(r, c) = Cell{static_cast<std::uint8_t>('!' + (r * 7 + c) % 90),
                                     static_cast<std::uint8_t>((r * 3 + c) % 256)};
  program.screen.Locate(cursorRow, cursorCol, cursorVisible);
}

}  // namespace klvd::test
