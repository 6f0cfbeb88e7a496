// The main screen's menu bar (row 1) and status line (row 25).
#pragma once

namespace klvd {

struct Program;

// Draws rows 1 and 25 in the current colours and leaves the cursor where it
// was. Rows 2 to 24 belong to the terminal window.
void DrawMainScreen(Program& program);

}  // namespace klvd
