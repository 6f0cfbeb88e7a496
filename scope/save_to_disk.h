// Saving the editor buffer to a file chosen in the file dialog, in the
// layout its document type needs, and the question before changes are lost.
#pragma once

namespace klvd {

struct Comms;

// The file dialog in save mode on CurrentFileName and the type's mask, then
// the file: scope data with its time column, every other type line by line,
// CR LF each, a progress dot a line. A TL listing whose first line lacks the
// drive's name is refused. On success EditorModified is cleared and the name
// becomes CurrentFileName and DisplayName. Returns true when saved. Disk
// failures go through the run-time error handler; the old file stays.
bool SaveToDisk(Comms& tools);

// Asks "THE EDITOR HAS BEEN MODIFIED - DO YOU WANT TO SAVE IT TO DISK ?"
// while EditorModified is set: Y saves (SaveToDisk), N drops the changes
// (the flag is cleared), Esc keeps everything. An empty editor only gets
// "SORRY - THE BUFFER IS EMPTY !". The calling command goes on in every case.
void CheckEditorModified(Comms& tools);

}  // namespace klvd
