// The texts a picture carries: what FrameBuffer::PutText wrote on a row.
#pragma once

#include <string>

#include "platform/frame_buffer.h"

namespace klvd::test {

// Text row `row` (1-based) of `frame`, a blank where nothing was written.
inline std::string FrameTextRow(const FrameBuffer& frame, int row) {
  std::string text;
  for (int col = 1; col <= FrameBuffer::kTextCols; ++col) {
    const FrameBuffer::TextCell cell = frame.TextAt(row, col);
    text += cell.code == 0 ? ' ' : static_cast<char>(cell.code);
  }
  return text;
}

}  // namespace klvd::test
