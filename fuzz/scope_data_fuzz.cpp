// Arbitrary text as uploaded scope data in the editor: ParseScopeData keeps
// its promises (the sample count it holds, finite values within the
// channel's maximum and minimum), the plot's scale of each channel is
// usable, every sample lands inside the plotting area, and drawing the plot
// stays inside the picture.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "editor/editor_buffer.h"
#include "fuzz/fuzz_kit.h"
#include "platform/frame_buffer.h"
#include "scope/scope_data.h"
#include "scope/scope_plot.h"

using klvd::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  klvd::EditorBuffer editor;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  // "HX RECORDING" first, so the input is taken as a recording; lines by LF.
  editor.Lines[0] = "HX RECORDING";
  int count = 1;
  std::size_t pos = 0;
  while (pos <= text.size() && count < klvd::EditorBuffer::EditorMaxLines) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    editor.Lines[static_cast<std::size_t>(count++)] = std::string(text.substr(pos, end - pos));
    pos = end + 1;
  }
  editor.EditorLineCount = count;

  klvd::ScopeDataSet set = klvd::ParseScopeData(editor);
  const int held = set.sampleCount <= 0
                       ? 0
                       : std::min<int>(set.sampleCount, klvd::EditorBuffer::EditorMaxLines - 3);
  Require(static_cast<int>(set.values.size()) == held);
  const int channels = set.UsedChannels();
  Require(channels >= 1 && channels <= klvd::kScopeMaxChannels);
  for (int k = 0; k < channels; ++k) {
    Require(std::isfinite(set.max[k]) && std::isfinite(set.min[k]));
    Require(set.max[k] >= 0 && set.min[k] <= 0);
    klvd::PlotScale scale = klvd::ComputePlotScale(set.max[k], set.min[k]);
    Require(std::isfinite(scale.rangeMax) && std::isfinite(scale.rangeMin) &&
            std::isfinite(scale.range) && std::isfinite(scale.pixelsPerUnit) &&
            std::isfinite(scale.unitsPerDiv));
    Require(scale.pixelsPerDiv >= 1);
    Require(scale.zeroRow >= klvd::plot::yTop && scale.zeroRow <= klvd::plot::yBottom);
    for (const auto& sample : set.values) {
      Require(std::isfinite(sample[k]));
      Require(sample[k] <= set.max[k] && sample[k] >= set.min[k]);
      double y = klvd::TraceY(sample[k], scale);
      Require(std::isfinite(y));
      // A span beyond the float range is squeezed into the largest float,
      // so only a representable span must fit the plotting area.
      if (static_cast<double>(set.max[k]) - set.min[k] <= std::numeric_limits<float>::max())
        Require(y >= klvd::plot::yTop - 1 && y <= klvd::plot::yBottom + 1);
    }
  }
  if (held > 0) {
    float step = klvd::TraceStep(held);
    Require(std::isfinite(step));
    Require(klvd::TraceX(held, step) <= klvd::plot::xRight + 1);
  }
  klvd::PlotScaleText(klvd::ComputePlotScale(set.max[0], set.min[0]), set.sampleCount,
                      set.interval);
  klvd::PlotTotalText(set.sampleCount, set.interval);

  // The drawing itself: out-of-picture writes show under the sanitizers.
  static const klvd::GraphicsFont font = [] {
    klvd::GraphicsFont f;
    for (auto& glyph : f.glyphs) glyph.fill(0x5a);
    f.loaded = f.searched = true;
    return f;
  }();
  klvd::ScopePlotView view(set, "FUZZ", font);
  view.SetMode(size % 2 == 0, 14, 1);
  view.Start();
  for (int k = 1; k <= channels; ++k) view.DisplaySelection(k, k);
  view.ToggleGrid();
  return 0;
}
