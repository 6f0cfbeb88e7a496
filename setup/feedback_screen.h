// The live feedback screen: PFB, VFB, IMON and PEXT polled back to back,
// with enable, disable and jog keys.
#pragma once

namespace klvd {

struct SetupTools;

void ShowDriveFeedback(SetupTools& tools);

}  // namespace klvd
