// Two guided procedures: the test jog at 100 RPM and the bandwidth tune.
#pragma once

namespace klvd {

struct SetupTools;

void RunDriveTest(SetupTools& tools);
void RunDriveTune(SetupTools& tools);

}  // namespace klvd
