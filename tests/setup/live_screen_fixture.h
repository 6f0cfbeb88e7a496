// Shared set-up of the tests of the set-up screens that poll the drive live:
// such a screen polls for as long as the drive answers, so a script that
// forgets its Esc fails instead of running on; keys half a second apart let
// polls run between them; the markers the display showed are recorded.
#pragma once

#include <string>
#include <vector>

#include "../drivelink/link_fixture.h"

namespace klvd::test {

class LiveScreenTest : public LinkTest {
 protected:
  void SetUp() override {
    const double limit = Now() + 600;
    bench.clock.eventSources.push_back([this, limit] {
      if (Now() > limit) throw OutOfScriptedInput();
      return kForever;
    });
  }

  void KeysApart(const std::vector<int>& keys) { bench.KeysApart(keys, 0.5); }

  // A cell that shows a marker, and the letter it is recorded as.
  struct MarkerCell {
    int row, col;
    char letter;
  };

  // From now on, while the screen whose title has `titleLetter` at row 2,
  // column `titleCol` is shown: the letters of the `cells` shown in
  // NormalAttr, in order, each change once, in `markers`.
  void RecordMarkers(int titleCol, char titleLetter, std::vector<MarkerCell> cells) {
    bench.clock.eventSources.push_back([this, titleCol, titleLetter, cells] {
      std::string state;
      for (const MarkerCell& cell : cells)
        if (bench.ShownAttr(cell.row, cell.col) == program.colors.NormalAttr) state += cell.letter;
      if (bench.ShownChar(2, titleCol) == titleLetter &&
          (markers.empty() || markers.back() != state))
        markers.push_back(state);
      return kForever;
    });
  }

  std::vector<std::string> markers;
};

}  // namespace klvd::test
