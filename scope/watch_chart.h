// The watch's strip chart: the latest samples of up to five drive
// variables on the plot's 640 x 200 screen, the newest at the right, each
// trace on its own 1-2-5 scale (or all on one), with the newest value, the
// least and the greatest as text, the sample rate and the time axis. It
// holds only what the chart can show, so it stays the same size however
// long the watch runs.
#pragma once

#include <array>
#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "platform/frame_buffer.h"

namespace klvd {

inline constexpr std::size_t kMostWatched = 5;

// One poll of the drive: its time in seconds since the watch started and,
// when the drive answered, a value per variable.
struct WatchSample {
  double time = 0;
  bool answered = false;
  std::array<double, kMostWatched> values{};
};

// A trace's vertical scale: `low` at the bottom of the chart, `step` a
// division, kWatchDivisions divisions up to the top.
inline constexpr int kWatchDivisions = 5;
struct TraceScale {
  double low = -0.5;
  double step = 0.2;
  double Top() const { return low + kWatchDivisions * step; }
};

// The smallest of 1, 2 and 5 times a power of ten that is at least `x`
// (x > 0).
double OneTwoFiveAtLeast(double x);

// The scale that shows min..max: the smallest 1-2-5 step whose divisions,
// starting at a multiple of the step, reach from min to max. Equal values
// sit in the middle of a scale of their own size.
TraceScale ChooseTraceScale(double min, double max);

// Seconds a time division takes for a poll rate of `samplesPerSecond`:
// about 150 samples across the chart's ten divisions, on a 1-2-5 step.
double WatchSecondsPerDiv(double samplesPerSecond);

// What the chart shows besides the samples.
struct WatchStatus {
  std::string line;    // the port and rate, shown on the top row
  bool paused = false;
  bool noAnswer = false;  // the latest poll went unanswered
  std::string notice;     // a line above the keys (a saved picture, a device notice)
};

class WatchChart {
 public:
  // At most this many samples are held (more than the chart's width in
  // pixels; polls faster than that just thin out on the screen).
  static constexpr std::size_t kMostHeld = 2048;
  static constexpr int kDivisionsAcross = 10;

  WatchChart(std::vector<std::string> names, double secondsPerDiv, bool sameScale);

  void Add(const WatchSample& sample);

  // The chart on `frame` (cleared first), in its current colour mode.
  void Draw(FrameBuffer& frame, const GraphicsFont& font, const WatchStatus& status) const;

  // Answered polls a second over the last few seconds held; 0 before two.
  double SampleRate() const;
  std::size_t Held() const { return samples_.size(); }
  const std::vector<std::string>& Names() const { return names_; }
  double SecondsPerDiv() const { return secondsPerDiv_; }
  // The scale trace `k` (0-based) is drawn on now.
  TraceScale ScaleOf(std::size_t k) const;

 private:
  struct Extremes {
    double least = 0, greatest = 0;
    bool seen = false;
  };
  double WindowStart() const;
  void DrawGrid(FrameBuffer& frame, double start) const;
  void DrawTimeAxis(FrameBuffer& frame, const GraphicsFont& font, double start) const;
  void DrawTrace(FrameBuffer& frame, std::size_t k, int colour, double start) const;
  void DrawGaps(FrameBuffer& frame, double start) const;
  void DrawTexts(FrameBuffer& frame, const GraphicsFont& font, const WatchStatus& status) const;

  std::vector<std::string> names_;
  double secondsPerDiv_;
  bool sameScale_;
  std::deque<WatchSample> samples_;
  std::array<Extremes, kMostWatched> sinceStart_{};
  WatchSample latestAnswered_;
  bool anyAnswered_ = false;
};

// The colour trace `k` is drawn in on a background of `background`.
int TraceColour(std::size_t k, int background);

}  // namespace klvd
