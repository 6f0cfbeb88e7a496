// Display adapter codes and their detection.
#pragma once

#include <string>

namespace klvd {

struct Ui;

struct VideoState {
  int AdapterCode = 7;
  std::string AdapterDescription = "VGA  w/ COLOR";
};

// Description of an adapter code as detection reports it.
std::string AdapterDescriptionOf(int adapterCode);

// Codes 3, 5, 7 and 9 exactly.
bool IsColorAdapter(int adapterCode);

// The terminal's answer to the display query: 7 "VGA  w/ COLOR" when it
// shows colours, 6 "VGA  w/ MONOCHROME" when not or when NO_COLOR is set.
VideoState QueryDisplay(bool terminalHasColor, bool noColorSet);

// Applies a command-line video switch: the whole (upper-cased, left-trimmed)
// command line must be exactly one switch. Returns false when it is not one.
bool ApplyVideoSwitch(const std::string& commandLine, VideoState& video);

// The display query, then the switch. The usage screen ("?" or "/?") is
// handled by the start-up, which prints it before the terminal is taken.
void DetectVideo(Ui& ui, bool noColorSet);

}  // namespace klvd
