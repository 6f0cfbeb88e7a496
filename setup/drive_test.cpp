#include "setup/drive_test.h"

namespace klvd {

// Placeholders until the procedures are written.
void RunDriveTest(Program&) {}
void RunDriveTune(Program&) {}

}  // namespace klvd
