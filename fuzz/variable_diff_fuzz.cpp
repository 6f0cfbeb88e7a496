// Arbitrary text as --diff's variables file and the drive's listing (split
// at the first NUL, lines by LF): every comparison names a line of the file
// that sets that variable, each variable once, its state agrees with the
// value comparison, the value comparison is an equivalence that ignores
// case, and the report line holds no control character.
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "drivelink/variable_diff.h"
#include "fuzz/fuzz_kit.h"

using klvd::fuzz::Require;

namespace {

// The result is never empty: empty text gives one empty line, and a newline at the end gives an
// empty last line, so "a\n" becomes "a" and "". Text past the 500th line is dropped.
std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size() && lines.size() < 500) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

void CheckValues(const std::string& a, const std::string& b) {
  Require(klvd::SameVariableValue(a, a));
  Require(klvd::SameVariableValue(a, klvd::UpperCase(a)));
  Require(klvd::SameVariableValue(a, b) == klvd::SameVariableValue(b, a));
}

// Parses the named line afresh instead of relying on the entry, so a wrong index, name or value
// shows up as a mismatch with the file's own text.
void CheckComparison(const klvd::VariableComparison& entry, const std::vector<std::string>& file) {
  Require(entry.lineIndex >= 0 && entry.lineIndex < static_cast<int>(file.size()));
  klvd::VariableSetting setting;
  Require(klvd::ParseVariableSetting(file[static_cast<std::size_t>(entry.lineIndex)], setting));
  Require(setting.name == entry.name && setting.value == entry.fileValue);
  Require(!entry.name.empty() && !entry.fileValue.empty());
  switch (entry.state) {
    case klvd::VariableState::Unknown:
      Require(entry.driveValue.empty());
      break;
    case klvd::VariableState::Same:
      Require(klvd::SameVariableValue(entry.fileValue, entry.driveValue));
      break;
    case klvd::VariableState::Differs:
      Require(!klvd::SameVariableValue(entry.fileValue, entry.driveValue));
      break;
  }
  // For an Unknown entry the drive value is empty, so this also compares a set value with an empty
  // one.
  CheckValues(entry.fileValue, entry.driveValue);
  const std::string report = klvd::DescribeComparison(entry);
  Require(report.rfind(klvd::OutsideText(entry.name) + ": ", 0) == 0);
  // OutsideText must leave the finished report unchanged, which shows that nothing it would
  // replace got in through the values either.
  Require(klvd::OutsideText(report) == report);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 16384) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // Without a NUL, find gives npos, the largest size_t, so min picks the text's size. The drive
  // half must then not take substr(split + 1), which would throw; it becomes one empty line.
  const std::size_t split = std::min(text.find('\0'), text.size());
  const std::vector<std::string> file = Lines(text.substr(0, split));
  const std::vector<std::string> drive =
      Lines(split < text.size() ? text.substr(split + 1) : std::string_view());

  const klvd::VariableDiff diff = klvd::CompareVariables(file, drive);
  std::set<std::string> names;
  std::set<int> settingLines;
  for (const klvd::VariableComparison& entry : diff.variables) {
    CheckComparison(entry, file);
    // Upper-cased first, so two names that differ only in case count as a duplicate.
    Require(names.insert(klvd::UpperCase(entry.name)).second);
    settingLines.insert(entry.lineIndex);
  }
  for (int line : diff.otherLines) {
    Require(line >= 0 && line < static_cast<int>(file.size()));
    // Relies on the loop above having collected every setting line: a line is either compared or
    // listed as other, not both.
    Require(settingLines.count(line) == 0);
  }
  Require(diff.CountOf(klvd::VariableState::Same) + diff.CountOf(klvd::VariableState::Differs) +
              diff.CountOf(klvd::VariableState::Unknown) ==
          static_cast<int>(diff.variables.size()));
  // With no variables both sides are 0, so AllSame must be true; a single Unknown entry must make
  // it false.
  Require(diff.AllSame() ==
          (diff.CountOf(klvd::VariableState::Same) == static_cast<int>(diff.variables.size())));
  return 0;
}
