/*
 * Keeps the text screen as a grid of character and attribute cells and draws text, rectangles,
 * boxes and dialog windows into it. Rectangle operations go through ForEachCell, which clips to
 * the screen and fixes the order in which cells are visited. PutTextAt and DrawBox check their
 * cells one by one, because At itself does no range check. Print and Clear work from the stored
 * cursor and text colours, while the other drawing calls are given an attribute.
 */
#include "screen/text_screen.h"

#include <algorithm>

namespace klvd {

// Bit 4 of the foreground moves to bit 7, the blink bit, and the background goes to bits 4 to 6.
// MakeAttr(20, 1) gives 4 + 128 + 16 = 148.
int MakeAttr(int fg, int bg) {
  return (fg & 15) + ((fg & 16) << 3) + ((bg & 7) << 4);
}

TextScreen::TextScreen() { cells_.fill(Cell{' ', 7}); }

void TextScreen::PutTextAt(std::string_view text, int row, int col, int attr) {
  for (unsigned char ch : text) {
    if (col > kScreenCols) {
      col = 1;
      ++row;
    }
    if (row > kScreenRows) return;
    // Cells left of column 1 or above row 1 are skipped but still counted, so text started at
    // column -2 shows from its fourth character on.
    if (OnScreen(row, col)) {
      Cell& cell = At(row, col);
      cell.ch = ch;
      if (attr >= 0) cell.attr = static_cast<std::uint8_t>(attr);
    }
    ++col;
  }
}

void TextScreen::PutText(std::string_view text, int attr) {
  PutTextAt(text, cursor_.row, cursor_.col, attr);
}

namespace {

// Applies `f` to every on-screen cell of the rectangle.
template <typename F>
void ForEachCell(int top, int left, int bottom, int right, F f) {
  for (int r = std::max(top, 1); r <= std::min(bottom, kScreenRows); ++r)
    for (int c = std::max(left, 1); c <= std::min(right, kScreenCols); ++c) f(r, c);
}

}  // namespace

void TextScreen::PaintRect(int top, int left, int bottom, int right, int attr) {
  ForEachCell(top, left, bottom, right, [&](int r, int c) {
    At(r, c).attr = static_cast<std::uint8_t>(attr);
  });
}

void TextScreen::FillRect(int top, int left, int bottom, int right, int attr,
                          int ch) {
  ForEachCell(top, left, bottom, right, [&](int r, int c) {
    At(r, c) = Cell{static_cast<std::uint8_t>(ch), static_cast<std::uint8_t>(attr)};
  });
}

// The buffer records no bounds. RestoreRect has to be given the same rectangle, since both rely on
// the row by row order of ForEachCell to match cells up.
SaveBuffer TextScreen::SaveRect(int top, int left, int bottom, int right) const {
  SaveBuffer buffer;
  ForEachCell(top, left, bottom, right,
              [&](int r, int c) { buffer.push_back(At(r, c)); });
  return buffer;
}

void TextScreen::RestoreRect(int top, int left, int bottom, int right,
                             const SaveBuffer& buffer) {
  std::size_t i = 0;
  ForEachCell(top, left, bottom, right, [&](int r, int c) {
    // A buffer that is too short leaves the remaining cells as they are.
    if (i < buffer.size()) At(r, c) = buffer[i++];
  });
}

void TextScreen::DrawBox(int top, int left, int bottom, int right, int style,
                         int attr) {
  // top-left, horizontal, top-right, vertical, bottom-left, bottom-right
  struct Border { int tl, h, tr, v, bl, br; };
  Border b;
  switch (style) {
    case 1: b = {218, 196, 191, 179, 192, 217}; break;
    case 2: b = {201, 205, 187, 186, 200, 188}; break;
    case 3: b = {213, 205, 184, 179, 212, 190}; break;
    case 4: b = {214, 196, 183, 186, 211, 189}; break;
    default: b = {style, style, style, style, style, style}; break;
  }
  auto put = [&](int r, int c, int ch) {
    if (OnScreen(r, c))
      At(r, c) = Cell{static_cast<std::uint8_t>(ch), static_cast<std::uint8_t>(attr)};
  };
  for (int c = left + 1; c < right; ++c) {
    put(top, c, b.h);
    put(bottom, c, b.h);
  }
  for (int r = top + 1; r < bottom; ++r) {
    put(r, left, b.v);
    put(r, right, b.v);
  }
  put(top, left, b.tl);
  put(top, right, b.tr);
  put(bottom, left, b.bl);
  put(bottom, right, b.br);
}

void TextScreen::DrawWindow(int top, int left, int bottom, int right,
                            int normalAttr, int boxAttr) {
  // With right = 79 the shadow ends at 80, the frame at 78 and the interior at 77; with right = 72
  // they end at 74, 72 and 71.
  int shadowRight = std::min(right + 2, kScreenCols);
  int shadow = normalAttr == 7 ? 0 : 7;
  // The shadow is painted first, over an area that the frame and interior then mostly cover. What
  // stays visible is one row below and two columns to the right, with the old characters showing
  // through.
  PaintRect(top + 1, left + 2, bottom + 1, shadowRight, shadow);
  DrawBox(top, left, bottom, shadowRight - 2, kDoubleBox, boxAttr);
  FillRect(top + 1, left + 1, bottom - 1, shadowRight - 3, boxAttr, ' ');
}

int TextScreen::CharAt(int row, int col) const {
  return OnScreen(row, col) ? At(row, col).ch : 0;
}

int TextScreen::AttrAt(int row, int col) const {
  return OnScreen(row, col) ? At(row, col).attr : 0;
}

std::string TextScreen::RowText(int row, int first, int last) const {
  std::string text;
  // Columns off the screen add a zero character, so the length is still last - first + 1.
  for (int c = first; c <= last; ++c) text += static_cast<char>(CharAt(row, c));
  return text;
}

void TextScreen::Clear() {
  FillRect(1, 1, kScreenRows, kScreenCols, TextAttr(), ' ');
  Locate(1, 1);
}

void TextScreen::Print(std::string_view text) {
  PutTextAt(text, cursor_.row, cursor_.col, TextAttr());
  // The cursor is worked out as a zero-based cell number, matching the wrap in PutTextAt: 5
  // characters from (1, 79) give 78 + 5 = 83, which is row 2, column 4. The cap below keeps it at
  // (25, 80) at most.
  int pos = (cursor_.row - 1) * kScreenCols + (cursor_.col - 1) +
            static_cast<int>(text.size());
  pos = std::min(pos, kScreenRows * kScreenCols - 1);
  Locate(pos / kScreenCols + 1, pos % kScreenCols + 1);
}

}  // namespace klvd
