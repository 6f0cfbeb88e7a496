// The colour scheme shared by every screen.
#pragma once

namespace klvd {

class TextScreen;

struct ColorSet {
  int NormalFg = 7;
  int NormalBg = 0;
  int ReverseFg = 0;
  int ReverseBg = 7;
  int NormalAttr = 7;
  int ReverseAttr = 112;
};

// Derives NormalAttr and ReverseAttr from the four colours, replacing a pair
// whose text would be invisible (same colour 0-7 on both sides), and makes
// the normal colours the screen's current text colours.
void ComputeAttributes(ColorSet& colors, TextScreen& screen);

}  // namespace klvd
