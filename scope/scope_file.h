// The scope file: the recording in the editor buffer as comma-separated
// text with a time column, which spreadsheets read.
#pragma once

#include <string>
#include <vector>

namespace klvd {

struct EditorBuffer;

// The file's lines (without line ends) for the buffer's recording: the
// header and count lines unchanged, "TIME" before the channel names, and
// every later line after its time in seconds (a running single-precision
// sum of the interval, divided by 2000, in the real-number text form).
std::vector<std::string> ScopeFileLines(const EditorBuffer& editor);

// The whole file as SAVE writes it: those lines, each ended by CR LF.
std::string ScopeFileText(const EditorBuffer& editor);

}  // namespace klvd
