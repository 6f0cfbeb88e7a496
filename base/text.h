// Small text helpers the layers above share.
#pragma once

#include <string>
#include <string_view>

namespace klvd {

// `text` with a-z in capitals, every other byte as it is.
std::string UpperCase(std::string_view text);

// Text from outside the program (device strings, environment values, paths,
// file names, drive answers) made safe to write to a terminal: C0 controls,
// DEL and C1 controls are dropped, both as single bytes (0x80-0x9F, which an
// 8-bit terminal takes as controls) and as UTF-8 (U+0080-U+009F). Well-formed
// UTF-8 of any other character, and every other byte, is kept as it is.
std::string OutsideText(std::string_view text);

// 8-bit text that is not UTF-8 (the drive's CP437 as the terminal window
// shows it) made safe for a terminal byte by byte: C0 controls, DEL and the
// C1 bytes 0x80-0x9F are dropped, every other byte is kept.
std::string WithoutControlBytes(std::string_view text);

}  // namespace klvd
