// The rescue of a modified editor buffer when the program is ended by a
// signal (SIGHUP, SIGTERM).
#pragma once

namespace klvd {

struct Program;

void InstallRescueOnTerminate(Program& program);

}  // namespace klvd
