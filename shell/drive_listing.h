// The listings the drive sends (DUMP, DUMP TL, PLAY), received into the
// editor for the modes without the start-up screen.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "editor/editor_buffer.h"
#include "shell/program.h"

namespace klvd {

// The lines the editor holds, in order.
std::vector<std::string> EditorLines(const EditorBuffer& editor);

// Receives the listing the editor's DocumentType names (DUMP, DUMP TL or
// PLAY) into the editor. kExitOk, or the status with the reason written.
int ReceiveListing(Program& program, std::ostream& err);

}  // namespace klvd
