#include "platform/terminal_probe.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <cstdlib>

namespace klvd {

bool TerminalSupportsColor() {
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') return false;
  int error = 0;
  // Probes the terminfo entry only; output fd 1 is never written.
  TERMINAL* saved = cur_term;
  if (setupterm(term, STDOUT_FILENO, &error) != OK) {
    cur_term = saved;
    return false;
  }
  int colors = tigetnum(const_cast<char*>("colors"));
  TERMINAL* probe = cur_term;
  set_curterm(saved);
  del_curterm(probe);
  return colors >= 8;
}

}  // namespace klvd
