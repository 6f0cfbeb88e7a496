// The watch: polls drive variables back to back, draws them as a strip
// chart on the display and logs each sample, until a key, the time limit
// or the drive's error ends it.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace klvd {

struct Comms;
struct GraphicsFont;
class WatchLog;
class FrameBuffer;

struct WatchRequest {
  std::vector<std::string> names;  // one to five, as the drive spells them
  bool sameScale = false;          // one scale for every trace
  double seconds = 0;              // ends after this long; 0: no limit
  bool draw = true;                // false: log only, no display, no keys
  std::string line;                // the port and rate, for the chart's top row
  int baud = 9600;                 // the line's rate, which sets the time axis
};

enum class WatchEnd {
  Keys,        // Esc, q, Ctrl-C or Alt-X
  Time,        // the time limit passed
  DriveError,  // the drive answered ERR
  LogFailed,   // the log could not be written
};

struct WatchResult {
  WatchEnd end = WatchEnd::Keys;
  std::string driveText;  // the ERR answer
  long answered = 0;      // polls the drive answered
  long unanswered = 0;    // polls without an answer, or with a bad one
};

// A device notice ("COM1 DISCONNECTED") or the name of a saved picture, for
// whoever runs the watch without a display.
using WatchNotices = std::function<void(const std::string&)>;

// Runs the watch on the open port. `log` may be null. Space pauses and
// resumes the chart (the polls and the log go on), S saves it as a PNG
// picture in the current folder (WATCH001.PNG, WATCH002.PNG, ... the first
// free name). `plotFont` is loaded on first use and kept.
WatchResult RunWatch(Comms& tools, GraphicsFont& plotFont, const WatchRequest& request,
                     WatchLog* log, const WatchNotices& notices);

// The first name WATCHnnn.PNG not taken in the current folder; "" when
// every one is. Only a look: SaveWatchPicture takes its name itself.
std::string NextWatchPictureName();

// What saving a picture of the watch gave: the name it went to ("" when
// every name was taken) and, when it failed, why ("" when saved).
struct WatchPictureSave {
  std::string name;
  std::string error;
};

// Saves `frame` as a PNG picture under the first free name WATCHnnn.PNG of
// the current folder. The name is taken by creating the file exclusively,
// so two runs saving at once never write the same name nor over another
// file.
WatchPictureSave SaveWatchPicture(const FrameBuffer& frame);

}  // namespace klvd
