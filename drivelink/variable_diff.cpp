/*
 * Reads NAME=VALUE lines and compares two sets of them, a file's and a drive's listing. Both sides
 * go through ParseVariableSetting, so a difference in layout alone never counts as a difference in
 * value. CompareVariables first indexes the drive's settings by upper-case name, then walks the
 * file's lines and lets SameVariableValue decide each state. No state is kept between calls.
 */
#include "drivelink/variable_diff.h"

#include <cctype>
#include <charconv>
#include <map>
#include <optional>

#include "base/text.h"
#include "drivelink/transmit.h"

namespace klvd {

namespace {

// Strips blanks only, not tabs. The result points into the caller's text, which must outlive it.
std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}


// The whole text as a decimal number: sign, digits with at most one point
// (at least one digit), then optionally E or e, a sign and digits. Nothing
// else, so "10 Y", "0x10", "inf" and "" are text.
std::optional<double> WholeNumber(std::string_view text) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  bool negative = false;
  // The sign is taken off here because std::from_chars refuses a leading plus; the minus is put
  // back on return. "+1.50" is parsed from index 1 as 1.50.
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const std::size_t start = i;
  bool digits = false;
  bool point = false;
  for (; i < n; ++i) {
    if (std::isdigit(static_cast<unsigned char>(text[i]))) {
      digits = true;
    } else if (text[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  // Refuses "-" and "."; "5." and ".5" pass.
  if (!digits) return std::nullopt;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    bool exponentDigits = false;
    while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) {
      exponentDigits = true;
      ++i;
    }
    if (!exponentDigits) return std::nullopt;
  }
  if (i != n) return std::nullopt;
  double value = 0;
  const char* first = text.data() + start;
  const char* last = text.data() + n;
  const auto [end, error] = std::from_chars(first, last, value);
  // Out of range: still a number, but not one to compare by value.
  if (error != std::errc() || end != last) return std::nullopt;
  return negative ? -value : value;
}

}  // namespace

bool ParseVariableSetting(const std::string& line, VariableSetting& setting) {
  // Must stay a named string: the views below point into it until name and value are copied out.
  const std::string command = TransmitCommandText(line);
  const std::string_view text = Trimmed(command);
  std::size_t split = text.find('=');
  // With no "=" this wraps to 0, which is harmless since the branch below sets it again before
  // use.
  std::size_t valueStart = split + 1;
  if (split == std::string_view::npos) {
    split = text.find(' ');
    if (split == std::string_view::npos) return false;
    valueStart = split + 1;
  }
  const std::string_view name = Trimmed(text.substr(0, split));
  const std::string_view value = Trimmed(text.substr(valueStart));
  // A blank inside the name refuses the line: "A B=3" splits at the "=" and leaves "A B".
  // `setting` is written only after this test, so a refused line leaves it untouched.
  if (name.empty() || value.empty() || name.find(' ') != std::string_view::npos) return false;
  setting.name = std::string(name);
  setting.value = std::string(value);
  return true;
}

namespace {

bool IsErrAnswer(const std::string& line) {
  const std::string_view text = Trimmed(line);
  const std::string_view word = text.substr(0, text.find_first_of(" =\t"));
  return UpperCase(word) == "ERR";
}

}  // namespace

bool IsVariableListing(const std::vector<std::string>& lines) {
  bool setsOne = false;
  VariableSetting setting;
  for (const std::string& line : lines) {
    // Tested before parsing, because "ERR 5" would otherwise count as setting ERR to 5.
    if (IsErrAnswer(line)) return false;
    if (ParseVariableSetting(line, setting)) setsOne = true;
  }
  return setsOne;
}

bool SameVariableValue(std::string_view fileValue, std::string_view driveValue) {
  const std::optional<double> fileNumber = WholeNumber(fileValue);
  const std::optional<double> driveNumber = WholeNumber(driveValue);
  // Exact equality, without tolerance. If either side is not a number, or is out of range as 1e999
  // is, both are compared as text.
  if (fileNumber && driveNumber) return *fileNumber == *driveNumber;
  return UpperCase(fileValue) == UpperCase(driveValue);
}

bool VariableDiff::AllSame() const {
  // Also true when the file sets no variable (0 == 0); otherLines plays no part.
  return CountOf(VariableState::Same) == static_cast<int>(variables.size());
}

int VariableDiff::CountOf(VariableState state) const {
  int count = 0;
  for (const VariableComparison& variable : variables)
    if (variable.state == state) ++count;
  return count;
}

VariableDiff CompareVariables(const std::vector<std::string>& fileLines,
                              const std::vector<std::string>& driveLines) {
  std::map<std::string, std::string> drive;
  for (const std::string& line : driveLines) {
    VariableSetting setting;
    // A name listed twice keeps its last value.
    if (ParseVariableSetting(line, setting)) drive[UpperCase(setting.name)] = setting.value;
  }

  VariableDiff diff;
  std::map<std::string, std::size_t> entryOf;
  for (std::size_t i = 0; i < fileLines.size(); ++i) {
    const int index = static_cast<int>(i);
    VariableSetting setting;
    if (!ParseVariableSetting(fileLines[i], setting)) {
      if (!TransmitCommandText(fileLines[i]).empty()) diff.otherLines.push_back(index);
      continue;
    }
    const std::string key = UpperCase(setting.name);
    // Stores the index the new entry is about to get; an index stays good when the vector grows.
    // For "KP 1", "KI 2", "kp 3", the third line finds index 0 and overwrites that entry: name kp,
    // value 3, lineIndex 2.
    auto [found, added] = entryOf.try_emplace(key, diff.variables.size());
    if (added) diff.variables.emplace_back();
    VariableComparison& entry = diff.variables[found->second];
    entry.name = setting.name;
    entry.fileValue = setting.value;
    entry.lineIndex = index;
    if (auto held = drive.find(key); held == drive.end()) {
      entry.state = VariableState::Unknown;
      entry.driveValue.clear();
    } else {
      entry.driveValue = held->second;
      entry.state = SameVariableValue(setting.value, held->second) ? VariableState::Same
                                                                   : VariableState::Differs;
    }
  }
  return diff;
}

std::string DescribeComparison(const VariableComparison& comparison) {
  switch (comparison.state) {
    case VariableState::Same:
      return comparison.name + ": same";
    case VariableState::Differs:
      return comparison.name + ": differs: file " + comparison.fileValue + " drive " +
             comparison.driveValue;
    case VariableState::Unknown:
      break;
  }
  return comparison.name + ": unknown to the drive";
}

}  // namespace klvd
