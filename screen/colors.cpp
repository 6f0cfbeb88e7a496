/*
 * Builds the two screen attributes from the scheme's four colours and hands the normal pair to the
 * screen.
 */
#include "screen/colors.h"

#include "screen/text_screen.h"

namespace klvd {

namespace {

// Attributes 0, 17, 34, ... 119: foreground equal to background.
bool IsInvisible(int attr) { return attr % 17 == 0 && attr <= 119; }

}  // namespace

void ComputeAttributes(ColorSet& colors, TextScreen& screen) {
  for (;;) {
    // Each repair starts another pass to recompute both attributes; 7 on 0 and 0 on 7 are visible,
    // so three passes suffice.
    colors.NormalAttr = MakeAttr(colors.NormalFg, colors.NormalBg);
    colors.ReverseAttr = MakeAttr(colors.ReverseFg, colors.ReverseBg);
    if (IsInvisible(colors.NormalAttr)) {
      colors.NormalFg = 7;
      colors.NormalBg = 0;
    } else if (IsInvisible(colors.ReverseAttr)) {
      colors.ReverseFg = 0;
      colors.ReverseBg = 7;
    } else {
      break;
    }
  }
  screen.SetTextColors(colors.NormalFg, colors.NormalBg);
}

}  // namespace klvd
