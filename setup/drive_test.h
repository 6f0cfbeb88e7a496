// Two guided procedures: the test jog at 100 RPM and the bandwidth tune.
#pragma once

namespace klvd {

struct Program;

void RunDriveTest(Program& program);
void RunDriveTune(Program& program);

}  // namespace klvd
