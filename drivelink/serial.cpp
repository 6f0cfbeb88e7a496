/*
 * Checks an open text, opens the matching device and gives the drive link buffered reads, writes
 * and waits on it. Incoming characters can sit in two places, the port itself and the Held string,
 * and Held contains the older ones. Counting, reading, peeking and flushing therefore deal with
 * both, Held first. The timed line reader is built on these calls and blocks through the same wait
 * function that redraws the screen.
 */
#include "drivelink/serial.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/text.h"
#include "drivelink/comms.h"
#include "screen/keys.h"
#include "screen/terminal_window.h"

namespace klvd {

namespace {

constexpr int kNoMemory = 7;
constexpr std::size_t kLineLimit = 256;
// One unit of ComReadLine: 16 ticks of the PC clock.
constexpr double kReadLineUnitSeconds = 16 * 0.055;
constexpr std::array<int, 4> kStandardAddresses = {0x3F8, 0x2F8, 0x3E8, 0x2E8};


// Empty fields are kept, so "A,,B" gives three fields and an empty text gives one. The caller's
// field count relies on this. For the last field the length is huge and substr cuts it to what is
// left.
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
  // Nine digits at most keeps the value below 1,000,000,000, so it cannot overflow even a 32-bit
  // long.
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
  const std::string text = UpperCase(openText);
  std::size_t colon = text.find(':');
  // The colon test comes first: a colon at index 4 proves that text[3] exists before it is read.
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
  // A rate that is not a number arrives as -1 and fails the same test as an unsupported one. The
  // "RB" test also guarantees the two characters that the substr(2) below skips.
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

int ComOpen(Comms& comms, const std::string& openText) {
  OpenText parsed = ParseOpenText(openText);
  if (parsed.error != 0) return parsed.error;
  // Checked after the text, so a malformed text is reported as invalid even while a port is open.
  if (comms.drive.Port != nullptr) return kComInUse;
  const std::vector<std::string>& devices = comms.config.ComPorts.devices;
  const auto index = static_cast<std::size_t>(parsed.port - 1);
  if (index >= devices.size() || devices[index].empty()) return kComNoDevice;

  SerialOpenResult opened = comms.platform.serial.Open(devices[index], parsed.baud);
  // A success without a link would leave Port null after a return of 0, so it is turned into an
  // error.
  if (opened.error == 0 && opened.link == nullptr) opened.error = kComNoDevice;
  if (opened.error != 0) {
    // The detail names paths and processes, which anyone may name.
    if (!opened.detail.empty()) TerminalAnnounce(comms, OutsideText(opened.detail));
    return opened.error;
  }
  comms.drive.Port = std::move(opened.link);
  comms.drive.Held.clear();
  return 0;
}

void ComClose(Comms& comms) {
  comms.drive.Port.reset();
  comms.drive.Held.clear();
}

int ComWaiting(Comms& comms) {
  std::size_t count = comms.drive.Held.size();
  if (comms.drive.Port != nullptr) count += comms.drive.Port->Waiting();
  return static_cast<int>(count);
}

std::string ComRead(Comms& comms, int n) {
  if (n <= 0) return {};
  std::string& held = comms.drive.Held;
  const auto wanted = static_cast<std::size_t>(n);
  // Held goes out before anything from the port, or characters would change order after a ComPeek.
  // With 3 held and n = 5, up to 2 more come from the port.
  std::string out = held.substr(0, wanted);
  held.erase(0, out.size());
  if (out.size() < wanted && comms.drive.Port != nullptr)
    out += comms.drive.Port->Read(wanted - out.size());
  return out;
}

std::string ComReadLine(Comms& comms, int units) {
  // The deadline covers the whole line and does not restart with each character.
  const double deadline = ClockSeconds(comms) + units * kReadLineUnitSeconds;
  std::string line;
  for (;;) {
    while (ComWaiting(comms) > 0) {
      std::string c = ComRead(comms, 1);
      // Leaves the inner loop when a read yields nothing, so that the deadline below is still
      // checked.
      if (c.empty()) break;
      if (c[0] != '\r') {
        line += c;
        // The rest of an overlong line stays waiting and starts the next call's line.
        if (line.size() >= kLineLimit) return line;
        continue;
      }
      // The line feed behind the CR belongs to this line; it is on its way
      // when the CR has just arrived, so give it one tick.
      const double lineFeedDue = std::min(deadline, ClockSeconds(comms) + 0.055);
      while (ComWaiting(comms) == 0 && ClockSeconds(comms) < lineFeedDue)
        ComWaitUntil(comms, lineFeedDue);
      if (ComWaiting(comms) > 0) {
        std::string next = ComRead(comms, 1);
        // Anything but a line feed belongs to the next line, so it goes back to the front of Held,
        // ahead of later characters.
        if (next != "\n") comms.drive.Held.insert(0, next);
      }
      return line;
    }
    if (ClockSeconds(comms) >= deadline) return line;
    ComWaitUntil(comms, deadline);
  }
}

std::string_view ComPeek(Comms& comms) {
  if (comms.drive.Port != nullptr) {
    std::size_t arrived = comms.drive.Port->Waiting();
    // Appending keeps the order of arrival. The view returned below points into Held, so it must
    // not be used after a later call that changes Held, such as ComRead, ComFlush or another
    // ComPeek.
    if (arrived > 0) comms.drive.Held += comms.drive.Port->Read(arrived);
  }
  return comms.drive.Held;
}

void ComWrite(Comms& comms, std::string_view text) {
  if (comms.drive.Port != nullptr && !text.empty()) comms.drive.Port->Write(text);
}

void ComFlush(Comms& comms) {
  comms.drive.Held.clear();
  if (comms.drive.Port != nullptr) comms.drive.Port->Flush();
}

bool ComOverrun(Comms& comms) {
  return comms.drive.Port != nullptr && comms.drive.Port->Overrun();
}

std::array<int, 4> ComAddresses(const Comms& comms) {
  std::array<int, 4> addresses{};
  const std::vector<std::string>& devices = comms.config.ComPorts.devices;
  for (std::size_t i = 0; i < addresses.size(); ++i)
    if (i < devices.size() && !devices[i].empty()) addresses[i] = kStandardAddresses[i];
  return addresses;
}

int ComUartType(const Comms&, int) { return 1; }

void ComSetFifo(Comms&, int) {}

void ComWaitUntil(Comms& comms, double deadline) {
  RefreshScreen(comms);
  comms.platform.clock.WaitUntil(deadline);
}

void ComWaitPast(Comms& comms, double deadline) {
  const double now = ClockSeconds(comms);
  if (now > deadline) return;
  // At exactly the deadline a wait for that same time would already be due, and a caller looping
  // on "clock > deadline" would spin. The next larger double makes the clock move on.
  ComWaitUntil(comms, now < deadline ? deadline : std::nextafter(deadline, kForever));
}

}  // namespace klvd
