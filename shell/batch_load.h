// The batch load ("/L" + file name): load one file of variables or TL
// variables, transmit it to the drive and end, with no start-up screen, main
// loop or menu. The full screen runs it on the main screen when there is a
// terminal, batch mode headless when there is not.
#pragma once

#include <string>
#include <vector>

namespace klvd {

struct Program;

struct BatchResult {
  // One of the kExit... statuses of shell/exit_status.h.
  int exitStatus = 0;
  // The result message (one or two lines) as announced in the terminal
  // window, without the "** " and " **" around each line.
  std::vector<std::string> message;
};

// The batch run after the port set-up: the file checks, the load and the
// transfer, then the result message in the terminal window and row 25
// cleared. `unattended` runs the transfer with nobody at the keyboard
// (the start question taken as "Y"); `disableOk` then lets it disable an
// enabled drive. A given `axis` is addressed before the first line. Never
// asks anything itself.
BatchResult RunBatchMode(Program& program, bool unattended = false, bool disableOk = false,
                         const std::string& axis = "");

}  // namespace klvd
