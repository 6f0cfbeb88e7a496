// How much of the drive's program memory the editor's text would take,
// with and without its comments (a comment runs from the first ";" of a
// line to its end; quotes do not hide a ";").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace klvd {

struct Editing;
struct EditorBuffer;

struct ProgramMemoryCounts {
  std::int32_t withComments = 0;
  // Held in 32 bits: a 16-bit count would overflow on a full editor.
  std::int32_t withoutComments = 0;
};

// Both totals over the buffer's lines in use.
ProgramMemoryCounts CountProgramMemory(const EditorBuffer& editor);

// Percent of `memorySize` left free, to one decimal place rounded toward
// minus infinity; negative when the text is larger than the memory. The
// total with comments is figured in double precision, the other in single
// precision, which can differ in the last place.
double PercentFreeDouble(std::int32_t total, int memorySize);
float PercentFreeSingle(std::int32_t total, int memorySize);

// The five lines of the usage box (index 0 unused, as dialog lists are).
std::vector<std::string> ProgramMemoryUsageLines(const Editing& ed,
                                                 const ProgramMemoryCounts& counts,
                                                 int memorySize);

// Asks for the drive's memory size (kept in the editor session for the next
// time), then shows the usage box and waits for a key. Any exit from the
// question but Enter, a click, Tab or Down cancels the display.
void ShowProgramMemoryUsage(Editing& ed);

}  // namespace klvd
