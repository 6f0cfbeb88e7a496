#include "scope/scope_data.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/numbers.h"
#include "drivelink/comms.h"
#include "editor/editor_buffer.h"
#include "screen/dialogs.h"
#include "screen/keys.h"
#include "screen/terminal_window.h"

namespace klvd {

namespace {

constexpr int kHeaderLines = 3;

std::int16_t Clamp16(long long value) {
  return static_cast<std::int16_t>(std::clamp<long long>(value, std::numeric_limits<std::int16_t>::min(),
                                                         std::numeric_limits<std::int16_t>::max()));
}

std::int16_t Round16(std::string_view text) { return Clamp16(RoundHalfEven(ReadNumber(text))); }

// A field as a single-precision value the plot can scale: beyond the float
// range it is held at the largest float of its sign, NaN reads as 0.
float StoredValue(double value) {
  if (std::isnan(value)) return 0;
  constexpr double kLargest = std::numeric_limits<float>::max();
  return static_cast<float>(std::clamp(value, -kLargest, kLargest));
}

const std::string& BufferLine(const EditorBuffer& editor, int index) {
  static const std::string kEmpty;
  return index >= 0 && index < editor.EditorLineCount ? editor.Lines[static_cast<std::size_t>(index)]
                                                      : kEmpty;
}

// Field `k` (from 1): the text after the (k-1)th comma up to the kth, or
// up to the end of the line; empty when the line has fewer fields.
std::string_view Field(std::string_view line, int k) {
  std::size_t start = 0;
  for (int i = 1; i < k; ++i) {
    const std::size_t comma = line.find(',', start);
    if (comma == std::string_view::npos) return {};
    start = comma + 1;
  }
  const std::size_t end = line.find(',', start);
  return line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

// The names between the quotes of line 2: the first from its second
// character, each later one three characters after the previous closing
// quote. A name without a closing quote runs to the end of the line.
void ReadNames(const std::string& line, int channels, ScopeDataSet& data) {
  if (data.channelCount == 1) {
    data.names[0] = line.size() >= 2 ? line.substr(1, line.size() - 2) : std::string();
    return;
  }
  std::size_t start = 1;
  for (int k = 0; k < channels && start < line.size(); ++k) {
    const std::size_t close = line.find('"', start);
    if (close == std::string::npos) {
      data.names[static_cast<std::size_t>(k)] = line.substr(start);
      return;
    }
    data.names[static_cast<std::size_t>(k)] = line.substr(start, close - start);
    start = close + 3;
  }
}

}  // namespace

int ScopeDataSet::UsedChannels() const { return std::clamp<int>(channelCount, 1, kScopeMaxChannels); }

bool IsScopeRecording(const EditorBuffer& editor) {
  return BufferLine(editor, 0).find("RECORDING") != std::string::npos;
}

std::int16_t ScopeSampleCount(const EditorBuffer& editor) {
  const std::string& line = BufferLine(editor, 1);
  return Round16(std::string_view(line).substr(0, line.find(',')));
}

ScopeDataSet ParseScopeData(const EditorBuffer& editor,
                            const std::function<void(std::string_view)>& progress) {
  auto write = [&](std::string_view text) {
    if (progress) progress(text);
  };
  write("CONVERTING DATA .");

  ScopeDataSet data;
  const std::string& countLine = BufferLine(editor, 1);
  const std::size_t comma = countLine.find(',');
  data.sampleCount = ScopeSampleCount(editor);
  data.interval = comma == std::string::npos ? 0 : Round16(std::string_view(countLine).substr(comma + 1));

  const std::string& nameLine = BufferLine(editor, 2);
  data.channelCount = Clamp16(1 + std::count(nameLine.begin(), nameLine.end(), ','));
  const int channels = data.UsedChannels();

  // Never more samples than the buffer can hold after its header lines.
  const int samples = std::clamp<int>(data.sampleCount, 0, EditorBuffer::EditorMaxLines - kHeaderLines);
  data.values.assign(static_cast<std::size_t>(samples), {});
  for (int i = 0; i < samples; ++i) {
    const std::string& line = BufferLine(editor, kHeaderLines + i);
    auto& row = data.values[static_cast<std::size_t>(i)];
    for (int k = 0; k < channels; ++k) {
      const float v = StoredValue(ReadNumber(Field(line, k + 1)));
      const auto channel = static_cast<std::size_t>(k);
      row[channel] = v;
      data.max[channel] = std::max(data.max[channel], v);
      data.min[channel] = std::min(data.min[channel], v);
    }
    write(".");
  }
  write("\r\n");

  ReadNames(nameLine, channels, data);
  return data;
}

ScopeDataSet ParseScopeData(Comms& tools) {
  return ParseScopeData(tools.editor, [&](std::string_view text) { TerminalWrite(tools, text); });
}

void StripScopeTimeColumn(EditorBuffer& editor, const std::function<void(std::string_view)>& progress) {
  const int last = std::min<int>(ScopeSampleCount(editor) + 3, editor.EditorLineCount - 1);
  for (int i = 2; i <= last; ++i) {
    std::string& line = editor.Lines[static_cast<std::size_t>(i)];
    if (const std::size_t comma = line.find(','); comma != std::string::npos) line.erase(0, comma + 1);
    if (progress) progress(".");
  }
}

void ReportBadScopeData(Comms& tools) {
  const bool noRecording = BufferLine(tools.editor, 2).find("ERR 65") != std::string::npos;
  ErrorTone(tools);
  std::string key;
  if (noRecording) {
    MessageBox(tools, "NO DATA IS RECORDED... SEE THE RECORD COMMAND", key, 45, tools.colors.NormalAttr,
               tools.colors.ReverseAttr, 2);
  } else {
    MessageBox(tools, "SCOPE DATA NOT VALID", key, 35, tools.colors.NormalAttr, tools.colors.ReverseAttr,
               2);
  }
}

}  // namespace klvd
