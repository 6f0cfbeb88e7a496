// Options > SELECT AXIS: addresses one drive on an RS-485 multi-drop line.
// The program keeps no record of the axis; after the addressing command the
// line behaves as if one drive were attached.
#pragma once

namespace klvd {

struct Comms;

// Asks for an axis address (0-9, A-F) over a shaded screen and sends
// "\" + address + CR; Esc leaves without sending. The screen and the cursor
// come back as they were.
void SelectAxis(Comms& comms);

}  // namespace klvd
