/*
 * Builds the saved form of a recording by putting a computed time in front of each sample line;
 * ScopeFileText joins the lines from ScopeFileLines into one string.
 */
#include "scope/scope_file.h"

#include "base/numbers.h"
#include "editor/editor_buffer.h"

namespace klvd {

std::vector<std::string> ScopeFileLines(const EditorBuffer& editor) {
  const int count = editor.EditorLineCount;
  std::vector<std::string> lines;
  lines.reserve(static_cast<std::size_t>(count));
  // T: the number after the first comma of line 1, not rounded.
  float interval = 0;
  if (count > 1) {
    const std::string& countLine = editor.Lines[1];
    std::string::size_type comma = countLine.find(',');
    if (comma != std::string::npos) interval = static_cast<float>(ReadNumber(countLine.substr(comma + 1)));
  }
  float sum = 0;
  for (int i = 0; i < count; ++i) {
    const std::string& line = editor.Lines[i];
    if (i < 2) {
      lines.push_back(line);
    } else if (i == 2) {
      lines.push_back("\"TIME\"," + line);
    } else {
      // The interval is added after the line is stored, so the first sample stands at 0. With an
      // interval of 4 the sums 0, 4 and 8 give 0, 0.002 and 0.004 seconds.
      lines.push_back(RealText(static_cast<double>(sum / 2000.0f)) + "," + line);
      sum += interval;
    }
  }
  return lines;
}

std::string ScopeFileText(const EditorBuffer& editor) {
  std::string text;
  for (const std::string& line : ScopeFileLines(editor)) text += line + "\r\n";
  return text;
}

}  // namespace klvd
