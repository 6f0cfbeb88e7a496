// Two guided procedures: the test jog at 100 RPM and the bandwidth tune.
#pragma once

#include <string>

namespace klvd {

struct Comms;

void RunDriveTest(Comms& tools);
// `bandwidth` is the one offered, "25" until one is accepted; the accepted
// one is kept there for the next tune.
void RunDriveTune(Comms& tools, std::string& bandwidth);

}  // namespace klvd
