/*
 * Measures the editor's text against a program memory size and shows the result in a box.
 * ShowProgramMemoryUsage first gets a size from 1000 to 16000 into the editor session, then has
 * the lines in use counted, once as they stand and once cut at the comment, and
 * ProgramMemoryUsageLines turns both totals into percentages and wording. The size must be settled
 * first because both percentages divide by it.
 */
#include "editor/memory_usage.h"

#include <cmath>

#include "base/numbers.h"
#include "editor/editing.h"
#include "editor/editor_buffer.h"
#include "screen/dialogs.h"
#include "screen/edit_field.h"

namespace klvd {

namespace {

constexpr int kDefaultMemorySize = 16000;

// Bytes a line takes once its comment is gone: the text up to the last
// non-blank before the ";" plus the line end; nothing for a line that is
// only a comment.
std::int32_t BytesWithoutComment(const std::string& line) {
  std::size_t semicolon = line.find(';');
  // Without a comment the whole line counts, trailing blanks included.
  if (semicolon == std::string::npos) return static_cast<std::int32_t>(line.size()) + 1;
  // For "A=1 ;x" the search starts at index 3, finds the "1" at index 2 and gives 4 bytes. With
  // the ";" at index 0 the search would find the ";" itself, so the next line tests for that case
  // separately.
  std::size_t q = line.find_last_not_of(' ', semicolon == 0 ? 0 : semicolon - 1);
  if (semicolon == 0 || q == std::string::npos) return 0;
  return static_cast<std::int32_t>(q) + 2;  // q is 0-based: position q + 1, plus 1
}

}  // namespace

ProgramMemoryCounts CountProgramMemory(const EditorBuffer& editor) {
  ProgramMemoryCounts counts;
  for (int i = 0; i < editor.EditorLineCount; ++i) {
    const std::string& line = editor.Lines[i];
    counts.withComments += static_cast<std::int32_t>(line.size()) + 1;
    counts.withoutComments += BytesWithoutComment(line);
  }
  return counts;
}

double PercentFreeDouble(std::int32_t total, int memorySize) {
  // Flooring in thousandths leaves one decimal: 5000 of 16000 gives 687.5, then 687, then 68.7. A
  // text 10 bytes over gives -0.625, floored to -1 and returned as -0.1.
  return std::floor((1.0 - static_cast<double>(total) / memorySize) * 1000.0) / 10.0;
}

float PercentFreeSingle(std::int32_t total, int memorySize) {
  const float share = static_cast<float>(total) / static_cast<float>(memorySize);
  const float thousandths = (1.0f - share) * 1000.0f;
  return std::floor(thousandths) / 10.0f;
}

std::vector<std::string> ProgramMemoryUsageLines(const Editing& ed,
                                                 const ProgramMemoryCounts& counts,
                                                 int memorySize) {
  const double withFree = PercentFreeDouble(counts.withComments, memorySize);
  const float withoutFree = PercentFreeSingle(counts.withoutComments, memorySize);
  return {
      "",
      "** PROGRAM MEMORY USAGE **",
      "TOTAL BYTES WITH COMMENTS:    " + FormatUsing("#####.##", counts.withComments) + "  (" +
          FormatUsing("####.##", withFree) + "% FREE) ",
      "TOTAL BYTES WITHOUT COMMENTS: " + FormatUsing("#####.##", counts.withoutComments) + "  (" +
          FormatUsing("####.##", withoutFree) + "% FREE)",
      "(Percentages based on " + NumberText(memorySize) + " bytes of " +
          ed.branding.DriveShort + " program space)",
      "Press any key to continue . . .",
  };
}

void ShowProgramMemoryUsage(Editing& ed) {
  EditorSession& session = ed.editor.Session;
  const std::string prompt =
      "ENTER THE SIZE OF THE " + ed.branding.DriveShort + " MEMORY: (4000 or 16000)";
  for (;;) {
    const int shown = session.MemorySize == 0 ? kDefaultMemorySize : session.MemorySize;
    std::string value = NumberText(shown).substr(1);
    int exitCode = 0;
    InputBox(ed, prompt, value, exitCode, 5, ed.colors.NormalAttr,
             ed.colors.ReverseAttr);
    // Tab and Down ask again; what was typed is dropped, as value is rebuilt from the session.
    if (exitCode == field_exit::Tab || exitCode == field_exit::Down) continue;
    if (exitCode != field_exit::Enter && exitCode != field_exit::Click) return;
    const double size = ReadNumber(value);
    // Tested before rounding, so 999.6 is refused; the limits also keep the divisor above zero.
    if (size < 1000 || size > 16000) continue;
    session.MemorySize = static_cast<int>(RoundHalfEven(size));
    break;
  }
  const std::vector<std::string> lines =
      ProgramMemoryUsageLines(ed, CountProgramMemory(ed.editor), session.MemorySize);
  std::string key;
  int width = 35;
  TextBox(ed, lines, key, 5, width, ed.colors.NormalAttr, ed.colors.ReverseAttr, 2);
}

}  // namespace klvd
