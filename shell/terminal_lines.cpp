/*
 * Replays terminal output into one line buffer with a write position, so that later characters
 * overwrite earlier ones as on a screen. An unfinished line and its position carry over between
 * Feed calls until TakePartial empties them.
 */
#include "shell/terminal_lines.h"

namespace klvd {

std::vector<std::string> TerminalLinePrinter::Feed(std::string_view text) {
  std::vector<std::string> lines;
  auto put = [&](std::string_view piece) {
    for (char c : piece) {
      if (column_ < line_.size()) {
        line_[column_] = c;
      } else {
        line_ += c;
      }
      ++column_;
    }
  };
  for (char c : text) {
    switch (c) {
      case '\n':
        lines.push_back(line_);
        line_.clear();
        column_ = 0;
        break;
      case '\r':
        column_ = 0;
        break;
      // Steps back and blanks that place: after AB, the line is A and a blank, with the position
      // at 1.
      case '\b':
        if (column_ > 0) --column_;
        if (column_ < line_.size()) line_[column_] = ' ';
        break;
      case 6:
        put("<ack>");
        break;
      case 21:
        put("<nak>");
        break;
      default:
        if (static_cast<unsigned char>(c) >= 32) put(std::string_view(&c, 1));
        break;
    }
  }
  return lines;
}

std::string TerminalLinePrinter::TakePartial() {
  std::string partial;
  partial.swap(line_);
  column_ = 0;
  return partial;
}

}  // namespace klvd
