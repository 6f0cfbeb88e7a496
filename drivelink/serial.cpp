#include "drivelink/serial.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

#include "screen/terminal_window.h"
#include "screen/keys.h"
#include "shell/program.h"

namespace klvd {

namespace {

constexpr int kNoMemory = 7;
constexpr std::size_t kLineLimit = 256;
// One unit of ComReadLine: 16 ticks of the PC clock.
constexpr double kReadLineUnitSeconds = 16 * 0.055;
constexpr std::array<int, 4> kStandardAddresses = {0x3F8, 0x2F8, 0x3E8, 0x2E8};

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::vector<std::string> SplitFields(std::string_view text) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    std::size_t comma = text.find(',', start);
    fields.emplace_back(text.substr(start, comma - start));
    if (comma == std::string_view::npos) return fields;
    start = comma + 1;
  }
}

// A whole decimal number, or -1.
long ParseCount(std::string_view digits) {
  if (digits.empty() || digits.size() > 9) return -1;
  long value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

bool IsKnownRate(long rate) {
  static constexpr long kRates[] = {300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
  return std::find(std::begin(kRates), std::end(kRates), rate) != std::end(kRates);
}

struct OpenText {
  int port = 0;  // 1..4
  int baud = 0;
  int error = 0;
};

OpenText ParseOpenText(const std::string& openText) {
  OpenText result;
  const std::string text = Upper(openText);
  std::size_t colon = text.find(':');
  if (colon != 4 || text.compare(0, 3, "COM") != 0 || text[3] < '1' || text[3] > '4') {
    result.error = kComInvalid;
    return result;
  }
  result.port = text[3] - '0';
  std::vector<std::string> fields = SplitFields(std::string_view(text).substr(colon + 1));
  if (fields.size() != 6) {
    result.error = kComInvalid;
    return result;
  }
  long rate = ParseCount(fields[0]);
  if (!IsKnownRate(rate) || fields[1] != "N" || fields[2] != "8" || fields[3] != "1" ||
      fields[4].compare(0, 2, "RB") != 0 || fields[5] != "NON") {
    result.error = kComInvalid;
    return result;
  }
  long bufferSize = ParseCount(std::string_view(fields[4]).substr(2));
  if (bufferSize <= 0) {
    result.error = kComInvalid;
    return result;
  }
  // The platform's receive buffer has a fixed size; a larger one cannot be had.
  if (static_cast<std::size_t>(bufferSize) > kReceiveBufferSize) {
    result.error = kNoMemory;
    return result;
  }
  result.baud = static_cast<int>(rate);
  return result;
}

}  // namespace

int ComOpen(Program& program, const std::string& openText) {
  OpenText parsed = ParseOpenText(openText);
  if (parsed.error != 0) return parsed.error;
  if (program.drive.Port != nullptr) return kComInUse;
  const std::vector<std::string>& devices = program.config.ComPorts.devices;
  const auto index = static_cast<std::size_t>(parsed.port - 1);
  if (index >= devices.size() || devices[index].empty()) return kComNoDevice;

  SerialOpenResult opened = program.platform.serial.Open(devices[index], parsed.baud);
  if (opened.error == 0 && opened.link == nullptr) opened.error = kComNoDevice;
  if (opened.error != 0) {
    if (!opened.detail.empty()) TerminalAnnounce(program, opened.detail);
    return opened.error;
  }
  program.drive.Port = std::move(opened.link);
  program.drive.Held.clear();
  return 0;
}

void ComClose(Program& program) {
  program.drive.Port.reset();
  program.drive.Held.clear();
}

int ComWaiting(Program& program) {
  std::size_t count = program.drive.Held.size();
  if (program.drive.Port != nullptr) count += program.drive.Port->Waiting();
  return static_cast<int>(count);
}

std::string ComRead(Program& program, int n) {
  if (n <= 0) return {};
  std::string& held = program.drive.Held;
  const auto wanted = static_cast<std::size_t>(n);
  std::string out = held.substr(0, wanted);
  held.erase(0, out.size());
  if (out.size() < wanted && program.drive.Port != nullptr)
    out += program.drive.Port->Read(wanted - out.size());
  return out;
}

std::string ComReadLine(Program& program, int units) {
  const double deadline = ClockSeconds(program) + units * kReadLineUnitSeconds;
  std::string line;
  for (;;) {
    while (ComWaiting(program) > 0) {
      std::string c = ComRead(program, 1);
      if (c.empty()) break;
      if (c[0] != '\r') {
        line += c;
        if (line.size() >= kLineLimit) return line;
        continue;
      }
      // The line feed behind the CR belongs to this line; it is on its way
      // when the CR has just arrived, so give it one tick.
      const double lineFeedDue = std::min(deadline, ClockSeconds(program) + 0.055);
      while (ComWaiting(program) == 0 && ClockSeconds(program) < lineFeedDue)
        ComWaitUntil(program, lineFeedDue);
      if (ComWaiting(program) > 0) {
        std::string next = ComRead(program, 1);
        if (next != "\n") program.drive.Held.insert(0, next);
      }
      return line;
    }
    if (ClockSeconds(program) >= deadline) return line;
    ComWaitUntil(program, deadline);
  }
}

std::string_view ComPeek(Program& program) {
  if (program.drive.Port != nullptr) {
    std::size_t arrived = program.drive.Port->Waiting();
    if (arrived > 0) program.drive.Held += program.drive.Port->Read(arrived);
  }
  return program.drive.Held;
}

void ComWrite(Program& program, std::string_view text) {
  if (program.drive.Port != nullptr && !text.empty()) program.drive.Port->Write(text);
}

void ComFlush(Program& program) {
  program.drive.Held.clear();
  if (program.drive.Port != nullptr) program.drive.Port->Flush();
}

bool ComOverrun(Program& program) {
  return program.drive.Port != nullptr && program.drive.Port->Overrun();
}

std::array<int, 4> ComAddresses(const Program& program) {
  std::array<int, 4> addresses{};
  const std::vector<std::string>& devices = program.config.ComPorts.devices;
  for (std::size_t i = 0; i < addresses.size(); ++i)
    if (i < devices.size() && !devices[i].empty()) addresses[i] = kStandardAddresses[i];
  return addresses;
}

int ComUartType(const Program&, int) { return 1; }

void ComSetFifo(Program&, int) {}

void ComWaitUntil(Program& program, double deadline) {
  RefreshScreen(program);
  program.platform.clock.WaitUntil(deadline);
}

void ComWaitPast(Program& program, double deadline) {
  const double now = ClockSeconds(program);
  if (now > deadline) return;
  ComWaitUntil(program, now < deadline ? deadline : std::nextafter(deadline, kForever));
}

}  // namespace klvd
