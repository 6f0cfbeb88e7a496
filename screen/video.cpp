/*
 * Settles which display adapter the program takes itself to have. DetectVideo stores the
 * terminal's answer in ui.video first, and a command-line switch then replaces both code and
 * description if it matches.
 */
#include "screen/video.h"

#include <array>

#include "screen/ui.h"

namespace klvd {

std::string AdapterDescriptionOf(int adapterCode) {
  static const std::array<const char*, 11> kDescriptions = {
      "",
      "MDA MONOCHROME",
      "HERCULES MONOCHROME",
      "CGA  w/ COLOR",
      "EGA  w/ MONOCHROME",
      "EGA  w/ COLOR",
      "VGA  w/ MONOCHROME",
      "VGA  w/ COLOR",
      "MCGA w/ MONOCHROME",
      "MCGA w/ COLOR",
      "EGA  w/ CGA COLOR",
  };
  // The table is indexed by code, so this check guards the array access; entry 0 is just a filler.
  if (adapterCode < 1 || adapterCode > 10) return "";
  return kDescriptions[adapterCode];
}

bool IsColorAdapter(int adapterCode) {
  return adapterCode == 3 || adapterCode == 5 || adapterCode == 7 ||
         adapterCode == 9;
}

VideoState QueryDisplay(bool terminalHasColor, bool noColorSet) {
  int code = terminalHasColor && !noColorSet ? 7 : 6;
  return VideoState{code, AdapterDescriptionOf(code)};
}

bool ApplyVideoSwitch(const std::string& commandLine, VideoState& video) {
  struct Switch { const char* text; int code; const char* description; };
  static const Switch kSwitches[] = {
      {"/MONO", 1, "MDA MONOCHROME"},     {"/HERC", 2, "HERCULES MONOCHROME"},
      {"/CGAM", 8, "CGA  w/ MONOCHROME"}, {"/CGA", 3, "CGA  w/ COLOR"},
      {"/MCGAM", 8, "MCGA w/ MONOCHROME"}, {"/MCGA", 9, "MCGA w/ COLOR"},
      {"/EGAM", 4, "EGA  w/ MONOCHROME"}, {"/EGA", 5, "EGA  w/ COLOR"},
      {"/VGAM", 6, "VGA  w/ MONOCHROME"}, {"/VGA", 7, "VGA  w/ COLOR"},
  };
  for (const Switch& s : kSwitches) {
    // The comparison is for the whole string, so /CGA cannot catch /CGAM and the table order does
    // not matter. A trailing blank or a second switch means no match, and video stays untouched.
    if (commandLine == s.text) {
      video = VideoState{s.code, s.description};
      return true;
    }
  }
  return false;
}

void DetectVideo(Ui& ui, bool noColorSet) {
  ui.video = QueryDisplay(ui.platform.display.HasColor(), noColorSet);
  ApplyVideoSwitch(ui.commandLine, ui.video);
}

}  // namespace klvd
