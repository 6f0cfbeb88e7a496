// Comparing a file of variables with the drive's listing of them (DUMP or
// DUMP TL), line by line as the transfer to the drive would read the file.
//
// A line's command text is what the transfer sends: the line without its
// comment (from the first ";", trailing blanks removed), the blanks before
// the first "=" and one blank after it removed. A command text of the form
// NAME=VALUE or NAME VALUE, NAME one word, sets a variable; an empty one is
// a comment or a blank line; anything else (a command such as "EN", or a
// name alone, which only asks for the value) sets nothing.
//
// Names are compared without regard to case, as the drive reads them.
// Values are compared as numbers when both read as numbers in full (so 1,
// 1.0 and +1.000 are the same), otherwise as text without regard to case.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace klvd {

struct VariableSetting {
  std::string name;   // as written
  std::string value;  // blanks around it removed
};

// True, with `setting` filled, when the line sets a variable.
bool ParseVariableSetting(const std::string& line, VariableSetting& setting);

// True when the lines of a drive's answer read as a listing of variables:
// at least one sets a variable and none is an ERR answer (a line whose
// first word is ERR). Comments, blank lines and other lines may be among
// them.
bool IsVariableListing(const std::vector<std::string>& lines);

// True when the two values are the same for the drive.
bool SameVariableValue(std::string_view fileValue, std::string_view driveValue);

enum class VariableState {
  Same,     // the drive holds the file's value
  Differs,  // the drive holds another value
  Unknown,  // the drive's listing does not hold the variable
};

struct VariableComparison {
  std::string name;  // as the file writes it
  std::string fileValue;
  std::string driveValue;  // empty when Unknown
  VariableState state = VariableState::Same;
  int lineIndex = 0;  // the file line (0-based) whose value counts
};

struct VariableDiff {
  // One entry per variable, in the order of each name's first line. When a
  // file sets a variable more than once, the last setting is the one the
  // drive ends up with, so that line is the one compared.
  std::vector<VariableComparison> variables;
  // Indexes of lines that have a command text but set no variable; they
  // are not compared.
  std::vector<int> otherLines;

  bool AllSame() const;
  int CountOf(VariableState state) const;
};

// Compares the file's lines with the drive's listing lines. Lines of the
// listing that set nothing (a heading comment) are passed over.
VariableDiff CompareVariables(const std::vector<std::string>& fileLines,
                              const std::vector<std::string>& driveLines);

// The report line of one variable: NAME ": same", NAME ": differs: file X
// drive Y" or NAME ": unknown to the drive".
std::string DescribeComparison(const VariableComparison& comparison);

}  // namespace klvd
