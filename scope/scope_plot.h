// The scope plot: the parsed recording drawn on the 640 x 200 graphics
// screen, with its own key loop.
#pragma once

#include <string>

#include "platform/frame_buffer.h"
#include "scope/scope_data.h"

namespace klvd {

struct Comms;

// Layout of the plot on the 640 x 200 screen (x to the right, y down).
namespace plot {
inline constexpr int xLeft = 14;     // the vertical axis and sample 1
inline constexpr int xRight = 636;   // right end of the plotting width
inline constexpr int yTop = 11;      // the largest value
inline constexpr int yBottom = 169;  // the smallest value
inline constexpr int plotHeight = yBottom - yTop;
inline constexpr int divStep = 62;   // horizontal grid spacing
}  // namespace plot

// The vertical scale of one selection.
struct PlotScale {
  float rangeMax = 0.5f;
  float rangeMin = -0.5f;
  // rangeMax - rangeMin; held at the largest float when the difference of
  // two finite floats overflows.
  float range = 1;
  float pixelsPerUnit = 158;
  float unitsPerDiv = 0.2f;
  int pixelsPerDiv = 32;
  int zeroRow = 90;
};

// The scale for a selection whose largest value is `max` and smallest
// `min` (max >= 0 >= min, as the parser keeps them): the 1-2-5 step in
// single precision, the grid spacing and the row of 0. Equal values give
// the range -0.5 to 0.5. Every result is finite, pixelsPerDiv is at least
// 1 and zeroRow lies in yTop..yBottom, whatever the input.
PlotScale ComputePlotScale(float max, float min);

// The horizontal step between samples: (xRight - xLeft) / sampleCount.
float TraceStep(int sampleCount);
// Where sample `i` (from 1) of value `value` lies, before rounding.
double TraceX(int i, float step);
double TraceY(float value, const PlotScale& scale);

// The texts of row 23: "Y=" units " Units/Div    X=" seconds " Sec/Div",
// and the total time followed by " SEC".
std::string PlotScaleText(const PlotScale& scale, int sampleCount, int interval);
std::string PlotTotalText(int sampleCount, int interval);

// True when the display adapter of `videoCode` shows the plot in sixteen
// colours (5 and 7); the others show two.
bool PlotInSixteenColours(int videoCode);

// The plot's colour mode on `frame`: sixteen colours with `fg` on `bg`, or
// two colours (white on black).
void SetPlotColours(FrameBuffer& frame, bool sixteenColors, int fg, int bg);

// The picture and the state of one plot, and the drawing steps the key
// loop runs. Used by ShowScopePlot and by the PNG export.
class ScopePlotView {
 public:
  ScopePlotView(ScopeDataSet data, std::string title, const GraphicsFont& font);

  // Selects the mode and colours: sixteen colours with `fg` on `bg`, or
  // two colours (white on black).
  void SetMode(bool sixteenColors, int fg, int bg);
  // The picture as it first appears: frame, all channels, grid on.
  void Start();
  void DrawFrame();
  // Displays channels first..last (1-based) over what is on the screen.
  void DisplaySelection(int first, int last);
  void DrawGrid(int colour);
  void ToggleGrid();
  // Clears the screen and draws the frame again; the grid flag stays.
  void ClearAndFrame();

  const FrameBuffer& Frame() const { return frame_; }
  const ScopeDataSet& Data() const { return data_; }
  const PlotScale& Scale() const { return scale_; }
  bool GridOn() const { return gridOn_; }

 private:
  void Text(int row, int column, const std::string& text);
  void TitleAndCount();

  FrameBuffer frame_;
  ScopeDataSet data_;
  std::string title_;
  const GraphicsFont& font_;
  bool gridOn_ = false;
  bool firstDisplay_ = true;
  PlotScale scale_;
};

// The file the P key writes: the editor's file name without folder and
// extension, with ".PNG" ("PLOT.PNG" when the name is empty).
std::string PlotPictureName(const std::string& currentFileName);

// The notice after a plot drawn without a font.
inline constexpr const char* kNoPlotFontNotice = "NO 8 X 8 FONT FOUND - SET KLVD_FONT";

// Shows the plot of the editor buffer's scope data until the user leaves
// it; the text screen comes back exactly as it was. `videoCode` is the
// display adapter code (1 and 2: no plot, only the error tone). `plotFont`
// is loaded on first use and kept for the next plot.
void ShowScopePlot(Comms& tools, GraphicsFont& plotFont, const std::string& title, int videoCode);

// The same for data already parsed (ShowScopePlot parses, then runs this).
void RunScopePlot(Comms& tools, GraphicsFont& plotFont, ScopeDataSet data, const std::string& title,
                  int videoCode);

}  // namespace klvd
