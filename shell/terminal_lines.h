// The terminal window's output as plain lines, for the runs whose window
// is not on a screen (headless modes and the transcript).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace klvd {

// Turns the terminal window's output into plain lines: a carriage return
// goes back to the line's start (later characters overwrite), a line feed
// ends the line, backspace steps back; ack and nak are spelled out as the
// window shows them, other control characters (C0, DEL and the C1 bytes
// 0x80-0x9F) are dropped. Bytes 0xA0-0xFF are kept as the drive sent them.
class TerminalLinePrinter {
 public:
  // Every completed line, without its line end.
  std::vector<std::string> Feed(std::string_view text);
  // The unfinished line, if any ("" when none).
  std::string TakePartial();

 private:
  std::string line_;
  std::size_t column_ = 0;
};

}  // namespace klvd
