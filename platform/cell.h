// The text screen's unit of storage: one code page 437 character and its
// attribute byte, as the PC's video memory held them.
#pragma once

#include <array>
#include <cstdint>

namespace klvd {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenCols = 80;

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 7;
  bool operator==(const Cell&) const = default;
};

using CellGrid = std::array<Cell, kScreenRows * kScreenCols>;

// Where the text cursor is and how it looks (scan lines 6-7 is the normal
// underline, a larger range the insert-mode block).
struct CursorState {
  int row = 1;  // 1-based
  int col = 1;  // 1-based
  bool visible = true;
  int startLine = 6;
  int endLine = 7;
  bool operator==(const CursorState&) const = default;
};

}  // namespace klvd
