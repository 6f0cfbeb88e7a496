/*
 * Reads the colour count from the terminfo entry alone; an unknown type leaves it at 0, below the
 * limit.
 */
#include "platform/terminal_probe.h"

#include "platform/terminal_caps.h"

#define NCURSES_NOMACROS 1
#include <curses.h>
#include <term.h>

namespace klvd {

bool TerminalSupportsColor(const std::string& term) {
  if (term.empty()) return false;
  int colors = 0;
  WithTerminfoEntry(term, [&] { colors = tigetnum(const_cast<char*>("colors")); });
  return colors >= 8;
}

}  // namespace klvd
