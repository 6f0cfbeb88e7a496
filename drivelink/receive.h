// Receiving a listing from the drive into the editor: all variables (DUMP),
// the TL variables (DUMP TL) or the recorded scope data (PLAY), chosen by
// the editor's DocumentType (AllVariables, TlVariables, ScopeData).
//
// The listing is read character by character as lines ended by LF (CR is
// ignored) and ends at the drive's prompt line, recognised by "->" starting
// at the line's second character; that line is not stored. Each character
// may take 4 seconds; Esc aborts.
#pragma once

namespace klvd {

struct Comms;

// Clears the editor, sends the listing command, checks its echo and stores
// the listing from editor line 0 on, one progress dot a line. Returns 1 with
// the listing in the editor (EditorModified set). On a time-out or Esc the
// drive's listing is stopped with Esc, the editor is emptied and 0 returned.
// A listing longer than the editor holds is stopped with Esc after the box
// "ERROR - THE EDITOR IS FULL"; the lines that fit stay and 1 is returned.
// Control characters are not stored; `bellSeen`, when given, is set when
// one of them was a bell (the drive's error signal).
int ReceiveFromDrive(Comms& comms, bool* bellSeen = nullptr);

}  // namespace klvd
