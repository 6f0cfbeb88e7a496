/*
 * Draws parsed scope data into an in-memory frame and runs the key loop that shows it.
 * ShowScopePlot parses the buffer and RunScopePlot owns the session: it guards the text screen,
 * builds a ScopePlotView, and copies the view's frame to the display after each key that changes
 * it. DisplaySelection computes the scale for the chosen channels and stores it in scale_, which
 * the grid also uses, so Start must run before the grid can be toggled. Messages raised during the
 * plot wait until the text screen is back.
 */
#include "scope/scope_plot.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>
#include <vector>

#include "base/numbers.h"
#include "base/text.h"
#include "drivelink/comms.h"
#include "platform/console_font.h"
#include "platform/png_file.h"
#include "screen/dialogs.h"
#include "screen/keys.h"
#include "screen/terminal_window.h"

namespace klvd {

namespace {

constexpr const char* kKeyLine =
    "<F1>-1 <F2>-2 <F3>-3 <F4>-4 <F5>-5 <F6>V <F7>-All <F8>-Grid <F10>-Clr <Esc>-Exit";

// Limiting the value to a billion either way keeps the cast within the range of int.
int Nearest(double value) { return static_cast<int>(RoundHalfEven(std::clamp(value, -1e9, 1e9))); }

// Column where a text of `length` characters is centred on the 80 columns.
int CentredColumn(std::size_t length) { return Nearest(40.0 - static_cast<double>(length) / 2.0); }

}  // namespace

// Turns the value range of the selected channels into pixel factors, a round step for the
// divisions and the row of 0. The result has a range above 0 and a spacing of at least one pixel,
// which the drawing loops rely on to end.
PlotScale ComputePlotScale(float max, float min) {
  PlotScale scale;
  // A flat selection has no height to divide by. With both limits at 0 it is drawn as -0.5 to 0.5,
  // which puts its trace in the middle.
  if (max == min) {
    max = 0.5f;
    min = -0.5f;
  }
  // The difference of two finite floats can pass the largest float: it is
  // formed in double and held there, so the scale stays finite.
  double difference = static_cast<double>(max) - static_cast<double>(min);
  if (!(difference > 0)) {  // NaN, or a selection not spanning 0 as parsed data does
    max = 0.5f;
    min = -0.5f;
    difference = 1;
  }
  const float range = static_cast<float>(std::min(difference, static_cast<double>(FLT_MAX)));
  scale.rangeMax = max;
  scale.rangeMin = min;
  scale.range = range;
  float pixelsPerUnit = static_cast<float>(plot::plotHeight) / range;
  if (!std::isfinite(pixelsPerUnit)) pixelsPerUnit = FLT_MAX;
  scale.pixelsPerUnit = pixelsPerUnit;

  // The step is 2, 5 or 10 times a power of ten, chosen by the fractional part of the range's
  // logarithm. For a range of 40 the logarithm is about 1.602, so whole is 1 and f is 0.602; that
  // lies between log 2 (0.301) and log 5 (0.699), the mantissa is 5, and 5 * 10 / 10 gives 5 units
  // a division, or 8 divisions. A range of 15 gives 2 units a division.
  const float ln10 = std::log(10.0f);
  const float e = std::log(range) / ln10;
  const float whole = std::floor(e);
  const float f = e - whole;
  const float log2 = std::log(2.0f) / ln10;
  const float log5 = std::log(5.0f) / ln10;
  const float mantissa = f <= log2 ? 2.0f : (f <= log5 ? 5.0f : 10.0f);
  float unitsPerDiv = mantissa * std::pow(10.0f, whole) / 10.0f;
  if (!std::isfinite(unitsPerDiv))  // a range near the largest float
    unitsPerDiv = static_cast<float>(std::min(static_cast<double>(mantissa) * std::pow(10.0, static_cast<double>(whole)) / 10.0,
                                              static_cast<double>(FLT_MAX)));
  scale.unitsPerDiv = unitsPerDiv;

  float perDiv = static_cast<float>(plot::plotHeight) * unitsPerDiv / range;
  double perDivExact = std::isfinite(perDiv) ? static_cast<double>(perDiv)
                                             : plot::plotHeight * static_cast<double>(unitsPerDiv) / range;
  // A range so small that its step underflows to 0 would stall the tick
  // and grid loops: one pixel is the least spacing.
  scale.pixelsPerDiv = std::clamp(Nearest(perDivExact), 1, plot::plotHeight);

  // Rows count downwards and min is 0 or less here for parsed data, so adding it moves up from the
  // bottom: with -10 to 30 the zero row lies a quarter of the height above yBottom.
  float zero = static_cast<float>(plot::yBottom) + min * pixelsPerUnit;
  double zeroExact = std::isfinite(zero) ? static_cast<double>(zero)
                                         : plot::yBottom + static_cast<double>(min) * pixelsPerUnit;
  // 0 lies between min and max, so its row is within the plotting height;
  // only a range held at the largest float or a tiny one gets out there.
  scale.zeroRow = std::clamp(Nearest(zeroExact), plot::yTop, plot::yBottom);
  return scale;
}

// The width is divided by the number of samples, not by the gaps between them, so the last sample
// lands one step short of xRight. A count below 1 is treated as 1 to avoid dividing by zero.
float TraceStep(int sampleCount) {
  return static_cast<float>(plot::xRight - plot::xLeft) / static_cast<float>(std::max(sampleCount, 1));
}

double TraceX(int i, float step) { return plot::xLeft + static_cast<double>(i - 1) * static_cast<double>(step); }

// Puts rangeMin on yBottom and larger values further up, hence the subtraction.
double TraceY(float value, const PlotScale& scale) {
  return plot::yBottom -
         (static_cast<double>(value) - static_cast<double>(scale.rangeMin)) * static_cast<double>(scale.pixelsPerUnit);
}

std::string PlotScaleText(const PlotScale& scale, int sampleCount, int interval) {
  // Up to 32767 x 32767: long long, not the 16 bits both factors fit in.
  const long long product = static_cast<long long>(sampleCount) * interval;
  // The interval is in 1/2000 s, and a division stands for a tenth of the recording, hence 20000.
  // With 1000 samples at interval 4 this gives 4000 / 20000 = 0.2 seconds a division, against 2
  // seconds in PlotTotalText.
  const float secondsPerDiv = static_cast<float>(product) / 20000.0f;
  return "Y=" + RealText(scale.unitsPerDiv) + " Units/Div    X=" + RealText(secondsPerDiv) + " Sec/Div";
}

std::string PlotTotalText(int sampleCount, int interval) {
  const long long product = static_cast<long long>(sampleCount) * interval;
  return RealText(static_cast<float>(product) / 2000.0f) + " SEC";
}

ScopePlotView::ScopePlotView(ScopeDataSet data, std::string title, const GraphicsFont& font)
    : data_(std::move(data)), title_(std::move(title)), font_(font) {}

bool PlotInSixteenColours(int videoCode) { return videoCode == 5 || videoCode == 7; }

void SetPlotColours(FrameBuffer& frame, bool sixteenColors, int fg, int bg) {
  frame.sixteenColors = sixteenColors;
  // The mask keeps a colour within 0 to 15, so 23 becomes 7; without sixteen colours the pair is
  // fixed at 15 on 0.
  frame.foreground = sixteenColors ? (fg & 15) : 15;
  frame.background = sixteenColors ? (bg & 15) : 0;
}

void ScopePlotView::SetMode(bool sixteenColors, int fg, int bg) {
  SetPlotColours(frame_, sixteenColors, fg, bg);
}

void ScopePlotView::Text(int row, int column, const std::string& text) {
  // A text longer than the screen gets a centred column below 1: 90 characters give 40 - 45 = -5,
  // which is held at column 1.
  frame_.PutText(row, std::max(column, 1), text, font_);
}

void ScopePlotView::TitleAndCount() {
  Text(1, CentredColumn(title_.size()), " " + title_);
  Text(1, 71, " # VAR =" + NumberText(data_.channelCount));
}

void ScopePlotView::DrawFrame() {
  FrameBuffer& f = frame_;
  f.Line(0, 9, 639, 9);
  f.Line(639, 9, 639, 173);
  f.Line(639, 173, 0, 173);
  f.Line(0, 173, 0, 9);
  f.Line(638, 9, 638, 173);
  f.Line(1, 9, 1, 173);
  TitleAndCount();
  Text(25, 1, kKeyLine);
}

// Rows of dots go up and down from the zero row so that one of them coincides with the axis.
// Colour 0 erases a grid, provided scale_ is still the one it was drawn with.
void ScopePlotView::DrawGrid(int colour) {
  const int zero = scale_.zeroRow, step = scale_.pixelsPerDiv;
  auto dots = [&](int y) {
    for (int x = plot::xLeft; x <= plot::xRight; x += plot::divStep) frame_.SetPixel(x, y, colour);
  };
  for (int y = zero; y >= plot::yTop; y -= step) dots(y);
  for (int y = zero; y <= plot::yBottom; y += step) dots(y);
  // The dots begin on the vertical axis, so erasing them would leave gaps in it; both of its lines
  // are drawn again.
  frame_.Line(plot::xLeft, plot::yTop, plot::xLeft, plot::yBottom);
  frame_.Line(plot::xLeft - 1, plot::yTop, plot::xLeft - 1, plot::yBottom);
}

void ScopePlotView::ToggleGrid() {
  gridOn_ = !gridOn_;
  DrawGrid(gridOn_ ? 15 : 0);
}

// Removes all traces but leaves gridOn_ and scale_ alone, so the next selection brings the grid
// back if it was on.
void ScopePlotView::ClearAndFrame() {
  frame_.Clear();
  DrawFrame();
}

void ScopePlotView::Start() {
  DrawFrame();
  DisplaySelection(1, data_.UsedChannels());
}

// Adds the traces of channels first to last to the frame, at a scale fitted to those channels
// alone. Earlier traces are not erased; they stay until ClearAndFrame.
void ScopePlotView::DisplaySelection(int first, int last) {
  first = std::max(first, 1);
  last = std::min(last, data_.UsedChannels());
  // The old grid must be erased before scale_ is replaced, because its rows can be found again
  // only from the old scale.
  if (gridOn_) DrawGrid(0);

  // Starting both limits at 0 keeps the zero line inside the plot: values from 5 to 9 are shown on
  // a range of 0 to 9.
  float rangeMax = 0, rangeMin = 0;
  for (int k = first; k <= last; ++k) {
    rangeMax = std::max(rangeMax, data_.max[static_cast<std::size_t>(k - 1)]);
    rangeMin = std::min(rangeMin, data_.min[static_cast<std::size_t>(k - 1)]);
  }
  scale_ = ComputePlotScale(rangeMax, rangeMin);
  FrameBuffer& f = frame_;
  const int zero = scale_.zeroRow, step = scale_.pixelsPerDiv;

  // Tick marks from the previous scale are wiped out here, and the axis is then drawn again.
  for (int x = 3; x <= 12; ++x) f.Line(x, plot::yTop, x, plot::yBottom, 0);
  f.Line(plot::xLeft, plot::yTop, plot::xLeft, plot::yBottom);
  f.Line(plot::xLeft - 1, plot::yTop, plot::xLeft - 1, plot::yBottom);
  for (int y = zero; y >= plot::yTop; y -= step) f.Line(4, y, 12, y);
  for (int y = zero; y <= plot::yBottom; y += step) f.Line(4, y, 12, y);
  f.Line(4, zero, 632, zero);
  for (int x = plot::xLeft; x <= plot::xRight; x += plot::divStep) {
    f.Line(x, zero + 2, x, zero - 2);
    f.Line(x - 1, zero + 2, x - 1, zero - 2);
  }
  if (firstDisplay_ || gridOn_) {
    gridOn_ = true;
    firstDisplay_ = false;
    DrawGrid(15);
  }

  // The parser may store fewer samples than the recording claims. The loop stops at those stored,
  // while the step uses the claimed count so that the time scale still holds.
  const int samples = std::min<int>(data_.sampleCount, static_cast<int>(data_.values.size()));
  const float dx = TraceStep(data_.sampleCount);
  for (int k = first; k <= last; ++k) {
    const std::size_t channel = static_cast<std::size_t>(k - 1);
    if (samples < 1) break;
    double x0 = TraceX(1, dx), y0 = TraceY(data_.values[0][channel], scale_);
    // A line from the point to itself makes a recording of one sample visible.
    f.Line(x0, y0, x0, y0);
    for (int i = 2; i <= samples; ++i) {
      const double x1 = TraceX(i, dx), y1 = TraceY(data_.values[static_cast<std::size_t>(i - 1)][channel], scale_);
      f.Line(x0, y0, x1, y1);
      x0 = x1;
      y0 = y1;
    }
  }

  for (int k = first; k <= last; ++k) {
    // Padding to 8 characters overwrites the whole old label. Labels start 16 columns apart, at 1,
    // 17, 33, 49 and 65, and each takes 15.
    std::string name = data_.names[static_cast<std::size_t>(k - 1)].substr(0, 8);
    name.resize(8, ' ');
    Text(24, Nearest((k - 1) * 80.0 / 5.0 + 1), "<F" + std::to_string(k) + "> = " + name);
  }

  // The row is blanked first because a shorter number would leave old digits behind. That also
  // wipes the title, so it is written again.
  Text(1, 1, std::string(80, ' '));
  Text(1, 1, RealText(scale_.rangeMax));
  TitleAndCount();

  Text(23, 1, std::string(80, ' '));
  Text(23, 1, RealText(scale_.rangeMin));
  const std::string scaleText = PlotScaleText(scale_, data_.sampleCount, data_.interval);
  Text(23, CentredColumn(scaleText.size()), scaleText);
  const std::string total = PlotTotalText(data_.sampleCount, data_.interval);
  // Aligned so that the last character falls in column 80: a text of 6 characters starts at column
  // 75.
  Text(23, 80 - static_cast<int>(total.size()) + 1, total);
}

// The folder is removed before the first dot is looked for, so a dot in a folder name does no
// harm: DATA.1/RUN1.CSV gives RUN1.PNG. An empty name, or one that starts with its dot, gives
// PLOT.PNG.
std::string PlotPictureName(const std::string& currentFileName) {
  std::string name = currentFileName;
  const std::string::size_type slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  const std::string::size_type dot = name.find('.');
  if (dot != std::string::npos) name.erase(dot);
  if (name.empty()) name = "PLOT";
  return name + ".PNG";
}

namespace {

// Leaving the plot, on every path out: the text screen, colours and
// cursor as they were, the cursor visible, the picture taken down.
class PlotLeaver {
 public:
  explicit PlotLeaver(Comms& tools)
      : tools_(tools), saved_(tools.screen.SaveAll()), cursor_(tools.screen.Cursor()) {}
  PlotLeaver(const PlotLeaver&) = delete;
  PlotLeaver& operator=(const PlotLeaver&) = delete;
  void Arm() { armed_ = true; }
  ~PlotLeaver() {
    // Unless armed, no picture was put up and the text screen is left as it is, with any message
    // box handling its own return.
    if (!armed_) return;
    tools_.platform.display.EndPicture();
    TextScreen& screen = tools_.screen;
    screen.SetTextColors(tools_.colors.NormalFg, tools_.colors.NormalBg);
    screen.RestoreAll(saved_);
    screen.Cursor() = cursor_;
    screen.ShowCursor(true);
  }

 private:
  Comms& tools_;
  SaveBuffer saved_;
  CursorState cursor_;
  bool armed_ = false;
};

struct Notice {
  std::string text;
  std::string second;
};

Notice SavePicture(Comms& tools, const FrameBuffer& frame) {
  const std::string name = PlotPictureName(tools.editor.CurrentFileName);
  std::string error;
  if (WritePng(frame, name, error)) {
    Beep(tools);
    return {"PLOT SAVED TO " + name, ""};
  }
  ErrorTone(tools);
  return {"ERROR - THE PLOT WAS NOT SAVED TO " + name, UpperCase(error)};
}

}  // namespace

void RunScopePlot(Comms& tools, GraphicsFont& plotFont, ScopeDataSet data, const std::string& title,
                  int videoCode) {
  // Notices are collected outside the inner block and announced after it. Its end runs the
  // PlotLeaver destructor, and a text written earlier would be lost when the saved screen is
  // restored.
  std::vector<Notice> notices;
  {
    PlotLeaver leaver(tools);
    if (videoCode == 1 || videoCode == 2) {
      ErrorTone(tools);
      return;
    }
    if (data.sampleCount <= 0) {
      // Nothing to spread over the width: the plot would divide by it.
      ErrorTone(tools);
      std::string key;
      MessageBox(tools, "SCOPE DATA NOT VALID", key, 35, tools.colors.NormalAttr, tools.colors.ReverseAttr, 2);
      return;
    }
    // Without a font the plot still runs, and the notice tells the user afterwards.
    const bool haveFont = FindPlotFont(plotFont, CString(tools.platform.settings.font));
    if (!haveFont) notices.push_back({kNoPlotFontNotice, ""});

    ScopePlotView view(std::move(data), title, plotFont);
    view.SetMode(PlotInSixteenColours(videoCode), tools.colors.NormalFg, tools.colors.NormalBg);
    // Armed before anything is drawn or shown, so every exit from here on restores the text
    // screen.
    leaver.Arm();
    view.Start();
    Display& display = tools.platform.display;
    display.ShowPicture(view.Frame());

    const int channels = view.Data().UsedChannels();
    for (;;) {
      const std::string key = WaitKey(tools);
      bool redraw = true;
      // Function and Alt keys arrive as two characters, a zero and a scan code. The code is read
      // as unsigned so that values above 127 do not turn negative.
      if (key.size() == 2 && key[0] == '\0') {
        const int code = static_cast<unsigned char>(key[1]);
        if (code == scan::AltX) break;
        if (code >= scan::F1 && code <= scan::F5) {
          const int channel = code - scan::F1 + 1;
          if (channel <= channels) {
            view.DisplaySelection(channel, channel);
          } else {
            ErrorTone(tools);
            redraw = false;
          }
        } else if (code == scan::F6) {
          // This view draws channels 1 to 3 together, so it needs at least three.
          if (view.Data().channelCount > 2) {
            view.DisplaySelection(1, 3);
          } else {
            ErrorTone(tools);
            redraw = false;
          }
        } else if (code == scan::F7) {
          view.DisplaySelection(1, channels);
        } else if (code == scan::F8) {
          view.ToggleGrid();
        } else if (code == scan::F10) {
          view.ClearAndFrame();
        } else {
          ErrorTone(tools);
          redraw = false;
        }
      } else if (key == "\x1b" || key == " ") {
        break;
      } else {
        redraw = false;
        // Saving leaves the frame unchanged, so nothing is redrawn; other plain keys are ignored
        // without a tone.
        if (key == "P" || key == "p") notices.push_back(SavePicture(tools, view.Frame()));
      }
      if (redraw) display.ShowPicture(view.Frame());
    }
  }
  for (Notice& notice : notices) TerminalAnnounce(tools, notice.text, notice.second);
}

void ShowScopePlot(Comms& tools, GraphicsFont& plotFont, const std::string& title, int videoCode) {
  ScopeDataSet data = ParseScopeData(tools);
  RunScopePlot(tools, plotFont, std::move(data), title, videoCode);
}

}  // namespace klvd
