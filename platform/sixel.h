// Sixel graphics: the plot's frame buffer as a DCS sixel string, and what a
// terminal answers when asked about its graphics.
//
// Sixel pixels are the terminal's own device pixels, so the 640 x 200
// picture is scaled to the pixel size of the 80 x 25 text area; a terminal
// that tells nothing gets 640 x 400 (an 8 x 16 cell).
#pragma once

#include <string>

namespace klvd {

class FrameBuffer;

// Pixel size of the picture on the terminal.
struct PictureSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const PictureSize&, const PictureSize&) = default;
};

// The frame scaled to width x height: "ESC P q", the raster size, a colour
// register for each colour the picture uses ("#n;2;r;g;b", in percent), then
// bands of six pixel rows, one pass per colour ("$" back to the band's
// start, "-" to the next band), runs as "!count", and "ESC \". Scaling down
// keeps every lit pixel: a picture pixel covering several frame pixels takes
// the brightest lit one among them. Sizes below 1 are taken as 1.
std::string EncodeSixel(const FrameBuffer& frame, int width, int height);

// What the terminal said to kGraphicsQueries.
struct GraphicsAnswers {
  bool deviceAttributes = false;  // the primary device attributes came back
  bool sixel = false;             // ... and listed 4 (sixel graphics)
  int graphicsWidth = 0;          // XTSMGRAPHICS sixel geometry, 0 unknown
  int graphicsHeight = 0;
  int cellWidth = 0;              // cell size in pixels (CSI 16 t), 0 unknown
  int cellHeight = 0;
};

// The questions sent to a terminal when it is opened: the sixel geometry,
// the cell size, and last the primary device attributes. Terminals answer
// in order and nearly all of them answer the last one, so its answer means
// every answer that is coming has come.
inline constexpr const char* kGraphicsQueries = "\033[?2;1;0S\033[16t\033[c";

// Takes the answers to kGraphicsQueries out of `input` (bytes read from the
// terminal) into `answers`, leaving every other byte (typed keys) in order.
// An answer cut short at the end of `input` stays there, and the result is
// false: more bytes may complete it.
bool TakeGraphicsAnswers(std::string& input, GraphicsAnswers& answers);

// The picture's size for a terminal of `cols` x `rows` cells: the 80 x 25
// text area in pixels, from the cell size the terminal reports (`xPixels`
// x `yPixels` for the whole terminal from TIOCGWINSZ, 0 when not given;
// else the CSI 16 t answer; else the sixel geometry divided by the cell
// grid), else 640 x 400; never larger than the sixel geometry.
PictureSize SixelPictureSize(const GraphicsAnswers& answers, int xPixels, int yPixels, int cols,
                             int rows);

}  // namespace klvd
