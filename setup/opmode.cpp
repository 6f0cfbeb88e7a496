#include "setup/opmode.h"

namespace klvd {

// Placeholders until the mode tools are written.
OpmodeQuery QueryDriveOpmode(Program&) { return {}; }
void SetDriveOpmode(Program&) {}
void RequireOpmodeZero(Program&, void (*)(Program&)) {}

}  // namespace klvd
