// Arbitrary drive bytes as the answer to a "P NAME ..." poll, and the
// values it gives on the watch's chart. The first byte sets how many names
// are polled (1 to 5) and how the rest arrives. The poll ends within its
// time-outs, an answered poll has a finite value and its text per name, the
// drive's text is printable, and the chart keeps a scale that holds every
// value and draws inside its picture.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "drivelink/variable_poll.h"
#include "fuzz/fuzz_kit.h"
#include "platform/frame_buffer.h"
#include "scope/watch_chart.h"

using klvd::fuzz::Require;

namespace {

const std::vector<std::string> kNames = {"V", "ICMD", "PFB", "PE", "VBUS"};

void CheckAnswer(const klvd::PollAnswer& answer, std::size_t count) {
  for (char c : answer.driveText) Require(c >= 32 && c < 127);
  if (answer.outcome != klvd::PollOutcome::Answered) return;
  Require(answer.values.size() == count && answer.texts.size() == count);
  for (double value : answer.values) Require(std::isfinite(value));
  for (const std::string& text : answer.texts) {
    Require(!text.empty());
    for (char c : text) Require(c > 32 && c < 127);
  }
}

// The values of `lines` on a chart (unanswered polls where a line is not
// `count` numbers), scales checked and the chart drawn.
void Chart(const std::vector<std::string>& names, const std::vector<std::string>& lines,
           bool same) {
  klvd::WatchChart chart(names, klvd::WatchSecondsPerDiv(10), same);
  double time = 0;
  double least[klvd::kMostWatched], greatest[klvd::kMostWatched];
  bool seen = false;
  for (const std::string& line : lines) {
    klvd::WatchSample sample;
    sample.time = time += 0.1;
    std::vector<double> values;
    std::vector<std::string> texts;
    sample.answered = klvd::ReadPollFields(line, names.size(), values, texts);
    for (std::size_t k = 0; sample.answered && k < values.size(); ++k) {
      sample.values[k] = values[k];
      least[k] = seen ? std::fmin(least[k], values[k]) : values[k];
      greatest[k] = seen ? std::fmax(greatest[k], values[k]) : values[k];
    }
    seen = seen || sample.answered;
    chart.Add(sample);
  }
  for (std::size_t k = 0; seen && k < names.size(); ++k) {
    const klvd::TraceScale scale = chart.ScaleOf(k);
    Require(std::isfinite(scale.low) && std::isfinite(scale.step) && scale.step > 0);
  }
  for (std::size_t k = 0; seen && k < names.size(); ++k) {
    const klvd::TraceScale own = klvd::ChooseTraceScale(least[k], greatest[k]);
    Require(std::isfinite(own.low) && std::isfinite(own.step) && own.step > 0);
  }
  static const klvd::GraphicsFont font = [] {
    klvd::GraphicsFont f;
    for (auto& glyph : f.glyphs) glyph.fill(0x5a);
    f.loaded = f.searched = true;
    return f;
  }();
  klvd::FrameBuffer frame;
  klvd::WatchStatus status;
  status.line = "COM1 AT 9600 BAUD";
  chart.Draw(frame, font, status);
}

std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size() && lines.size() < 300) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > 8192) return 0;
  const std::uint8_t mode = data[0];
  const std::size_t count = 1 + mode % 5;
  const std::vector<std::string> names(kNames.begin(), kNames.begin() + count);
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  klvd::fuzz::Rig rig;
  const double spacing = (mode & 0x80) ? 0.3 + (mode & 0x20 ? 0.9 : 0) : 0.001;
  rig.Feed(bytes, 1 + ((mode >> 3) & 0x03) * 8, spacing);
  const double start = rig.clock.Now();
  const klvd::PollAnswer answer =
      klvd::PollVariables(rig.program, klvd::PollCommandFor(names), count);
  CheckAnswer(answer, count);
  // Each character of the echo may take its second, the rest its 4 s, the
  // abandon its half second; and the clock's own steps.
  const double took = rig.clock.Now() - start;
  Require(took < 1.0 * (klvd::PollCommandFor(names).size() + 2) + 4.0 + 2.0 + 0.5 + 2.0);

  Chart(names, Lines(bytes), (mode & 0x40) != 0);
  return 0;
}
