#include "setup/feedback_screen.h"

namespace klvd {

// Placeholder until the screen is written.
void ShowDriveFeedback(Program&) {}

}  // namespace klvd
