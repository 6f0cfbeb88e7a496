// Communications capture: while it is on, everything the terminal shows of
// the drive's output is stored in the editor, one editor line per carriage
// return. Past the editor's last line the capture starts again at line 0
// and overwrites the oldest lines (CaptureWrapped).
//
// While the capture runs, EditorLineCount is the line being filled + 1; the
// dispatcher lets nothing else use the editor meanwhile. StopCapture sets
// the count the editor is then opened with.
#pragma once

#include <string_view>

namespace klvd {

struct Comms;

// Announces the capture, empties the editor and sets CaptureActive.
void StartCapture(Comms& comms);

// One batch of received characters: printable ones (32 and above) go to the
// line being filled, CR moves to the next line (wrapping after line
// EditorMaxLines), LF and other control characters are dropped. When the
// editor's text store has no more than 5000 bytes free the batch is not
// stored: a box says so and the capture stops.
void CaptureText(Comms& comms, std::string_view text);

// Announces the end (and, after a wrap, that the first lines were
// overwritten), sets the editor's line count and EditorModified, clears
// CaptureActive and CaptureWrapped. Returns 1.
int StopCapture(Comms& comms);

}  // namespace klvd
