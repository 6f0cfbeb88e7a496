#include "shell/main_screen.h"

#include <string>

#include "shell/program.h"

namespace klvd {

void DrawMainScreen(Program& program) {
  TextScreen& screen = program.screen;
  const ColorSet& colors = program.colors;
  int reverse = colors.ReverseAttr;
  // The capital hot letters and the blanks stand out in the normal
  // foreground on the bar; the small letters are in the reverse colours.
  int hot = MakeAttr(colors.NormalFg, colors.ReverseBg);

  screen.FillRect(1, 1, 1, kScreenCols, reverse, ' ');
  const std::string bar = "   Variables  Capture  Scope  sEtup  Options  Help";
  for (std::size_t i = 0; i < bar.size(); ++i) {
    unsigned char ch = static_cast<unsigned char>(bar[i]);
    screen.PutTextAt(std::string(1, bar[i]), 1, static_cast<int>(i) + 1, ch > 95 ? reverse : hot);
  }
  screen.PutTextAt(std::string("F10-MENU-") + '\x1b' + '\x12' + '\x1a', 1, 68, reverse);

  const Branding& b = program.branding;
  screen.FillRect(kScreenRows, 1, kScreenRows, kScreenCols, reverse, ' ');
  screen.PutTextAt(" " + b.CompanyName2 + " - " + b.ProductTitle + " " + b.VersionText, kScreenRows,
                   1, reverse);
}

}  // namespace klvd
