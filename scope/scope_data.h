// Scope data: the drive's recording as it lies in the editor buffer, and
// its parsed form for the plot.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace klvd {

struct EditorBuffer;
struct Comms;

constexpr int kScopeMaxChannels = 5;

struct ScopeDataSet {
  std::int16_t sampleCount = 0;  // as line 1 gives it, rounded to 16 bits
  std::int16_t interval = 0;   // units of 1/2000 s
  std::int16_t channelCount = 1;
  std::array<std::string, kScopeMaxChannels> names{};
  // values[i][k]: sample i (from 0) of channel k (from 0). Holds
  // min(sampleCount, EditorMaxLines - 3) samples, none when sampleCount is
  // 0 or less. Every value is finite.
  std::vector<std::array<float, kScopeMaxChannels>> values;
  std::array<float, kScopeMaxChannels> max{};
  std::array<float, kScopeMaxChannels> min{};

  // Channels the plot offers: 1 to min(channelCount, 5).
  int UsedChannels() const;
};

// True when line 0 of the buffer contains "RECORDING".
bool IsScopeRecording(const EditorBuffer& editor);

// Parses the buffer's scope data; `progress` receives the progress text
// ("CONVERTING DATA .", one "." a sample line, then CR LF).
ScopeDataSet ParseScopeData(const EditorBuffer& editor,
                            const std::function<void(std::string_view)>& progress = {});
// The same, with the progress written into the terminal window.
ScopeDataSet ParseScopeData(Comms& tools);

// Line 1's number before its first comma (the whole line when it has no
// comma), rounded halves to even and held in the 16-bit range.
std::int16_t ScopeSampleCount(const EditorBuffer& editor);

// Takes the time column of an opened scope file off again: lines 2 to
// samples + 3 (as far as the buffer's text goes) lose everything up to and
// including their first comma; a line without a comma stays. `progress`
// receives one "." a line.
void StripScopeTimeColumn(EditorBuffer& editor,
                          const std::function<void(std::string_view)>& progress = {});

// Shows why the buffer's data cannot be plotted: "NO DATA IS RECORDED..."
// when line 2 carries the drive's error 65, else "SCOPE DATA NOT VALID".
void ReportBadScopeData(Comms& tools);

}  // namespace klvd
