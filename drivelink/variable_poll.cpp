#include "drivelink/variable_poll.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

#include "drivelink/comms.h"
#include "drivelink/exchange.h"
#include "drivelink/serial.h"
#include "platform/key_codes.h"
#include "screen/keys.h"

namespace klvd {

namespace {

// Each character of the echo and of the fields, as the feedback screen
// waits for them.
constexpr double kCharSeconds = 1.0;
constexpr double kAbandonSeconds = 0.5;

std::string Printable(const std::string& text) {
  std::string kept;
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 32 && static_cast<unsigned char>(c) < 127) kept += c;
  while (!kept.empty() && kept.back() == ' ') kept.pop_back();
  while (!kept.empty() && kept.front() == ' ') kept.erase(0, 1);
  return kept;
}

// A whole field as a number: blanks around it, an optional sign, digits
// with at most one point, an optional exponent.
bool ReadWholeNumber(std::string text, double& value) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  std::size_t start = text.find_first_not_of(' ');
  if (start == std::string::npos) return false;
  text.erase(0, start);
  std::size_t i = 0;
  if (text[i] == '+' || text[i] == '-') ++i;
  bool digits = false, point = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (std::isdigit(static_cast<unsigned char>(c))) {
      digits = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!digits) return false;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    if (j >= text.size() || !std::isdigit(static_cast<unsigned char>(text[j]))) return false;
    while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
    i = j;
  }
  if (i != text.size()) return false;
  value = std::strtod(text.c_str(), nullptr);
  return std::isfinite(value);
}

// The drive may hold part of the command, or still be answering: an escape
// abandons its line, and its prompt, or whatever else comes within a short
// wait, is dropped with the rest of our input. A silent drive costs only the
// wait.
void AbandonPoll(Comms& comms) {
  SendToDrive(comms, std::string(1, kEsc));
  const double deadline = ClockSeconds(comms) + kAbandonSeconds;
  std::string seen;
  while (!HasPrompt(seen) && ClockSeconds(comms) <= deadline) {
    if (ComWaiting(comms) > 0) {
      seen += ComRead(comms, ComWaiting(comms));
      if (seen.size() > 64) seen.erase(0, seen.size() - 8);
    } else {
      ComWaitPast(comms, deadline);
    }
  }
  ComFlush(comms);
}

}  // namespace

std::string PollCommandFor(const std::vector<std::string>& names) {
  std::string command = "P";
  for (const std::string& name : names) command += " " + name;
  return command;
}

bool ReadPollFields(const std::string& line, std::size_t count, std::vector<double>& values,
                    std::vector<std::string>& texts) {
  values.clear();
  texts.clear();
  std::vector<std::string> fields;
  constexpr std::size_t kFieldWidth = 12;
  if (line.size() == count * kFieldWidth) {
    for (std::size_t i = 0; i < count; ++i) fields.push_back(line.substr(i * kFieldWidth, kFieldWidth));
  } else {
    std::size_t at = 0;
    while ((at = line.find_first_not_of(' ', at)) != std::string::npos) {
      const std::size_t end = line.find(' ', at);
      fields.push_back(line.substr(at, end - at));
      at = end;
    }
  }
  if (fields.size() != count) return false;
  for (const std::string& field : fields) {
    double value = 0;
    if (!ReadWholeNumber(field, value)) return false;
    values.push_back(value);
    texts.push_back(Printable(field));
  }
  return true;
}

double PollWireLimit(int baud, const std::string& command, std::size_t count) {
  const double bytes = static_cast<double>(command.size() + 2 + 12 * count + 2 + 3);
  return baud / (10.0 * bytes);
}

PollAnswer PollVariables(Comms& comms, const std::string& command, std::size_t count) {
  PollAnswer answer;
  // Anything left from before (a message of the drive's own) would be
  // taken for the echo.
  ComFlush(comms);
  // The command goes out in one piece and its echo is checked before the
  // carriage return, so a garbled line is never run: the drive is told to
  // drop it.
  ComWrite(comms, command);
  std::string echo;
  const bool echoed =
      ReadChars(comms, static_cast<int>(command.size()), kCharSeconds, false, echo) == 1;
  std::string lineEnd;
  bool ended = false;
  if (echoed && echo == command) {
    ComWrite(comms, "\r");
    ended = ReadChars(comms, 2, kCharSeconds, false, lineEnd) == 1;
  }
  answer.at = ClockSeconds(comms);
  if (!ended) {
    AbandonPoll(comms);
    answer.outcome = echoed ? PollOutcome::BadAnswer : PollOutcome::NoAnswer;
    return answer;
  }
  std::string rest;
  if (ReadUntilPrompt(comms, false, rest) == 0) {
    AbandonPoll(comms);
    answer.driveText = Printable(rest);
    answer.outcome = PollOutcome::NoAnswer;
    return answer;
  }
  const std::size_t bodyEnd = rest.rfind("\r\n");
  const std::string body = bodyEnd == std::string::npos ? std::string() : rest.substr(0, bodyEnd);
  answer.driveText = Printable(body);
  if (lineEnd != "\r\n") {
    answer.outcome = PollOutcome::BadAnswer;
  } else if (body.find("ERR") != std::string::npos) {
    answer.outcome = PollOutcome::DriveError;
  } else if (ReadPollFields(body, count, answer.values, answer.texts)) {
    answer.outcome = PollOutcome::Answered;
  } else {
    answer.outcome = PollOutcome::BadAnswer;
  }
  return answer;
}

}  // namespace klvd
