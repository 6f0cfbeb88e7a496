// A check of the terminal (kelvadrome --keys): shows the PC code of every
// key typed and the cell of every mouse click, until Alt-X.
#pragma once

namespace klvd {

struct Program;

void RunKeyScreen(Program& program);

}  // namespace klvd
