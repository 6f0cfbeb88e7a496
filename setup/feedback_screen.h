// The live feedback screen: PFB, VFB, IMON and PEXT polled back to back,
// with enable, disable and jog keys.
#pragma once

#include <string>

namespace klvd {

struct Comms;

// `jogSpeed` is the speed the jog keys send, "10" until one is entered; the
// one entered is kept there for the next time.
void ShowDriveFeedback(Comms& tools, std::string& jogSpeed);

}  // namespace klvd
