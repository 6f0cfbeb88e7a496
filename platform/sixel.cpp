#include "platform/sixel.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <vector>

#include "platform/frame_buffer.h"

namespace klvd {

namespace {

void AppendNumber(std::string& out, int value) {
  char digits[16];
  auto result = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, result.ptr);
}

// A run of one sixel character.
void AppendRun(std::string& out, char sixel, int count) {
  if (count > 3) {
    out += '!';
    AppendNumber(out, count);
    out += sixel;
  } else {
    out.append(static_cast<std::size_t>(count), sixel);
  }
}

int Percent(std::uint8_t level) { return (level * 100 + 127) / 255; }

// The frame range [first, last) that picture pixel `i` of `size` covers on
// an axis of `length` frame pixels: a partition when scaling down, the
// nearest frame pixel when scaling up.
void CoveredRange(int i, int size, int length, int& first, int& last) {
  first = static_cast<int>(static_cast<long long>(i) * length / size);
  last = static_cast<int>(static_cast<long long>(i + 1) * length / size);
  if (last <= first) last = first + 1;
}

// Which index wins where picture pixels cover several frame pixels: any
// lit one over the background, the higher (brighter) index first. An
// index that shows in the background's colour counts as unlit.
struct Palette {
  std::array<std::uint8_t, 16> rank{};
  std::array<Rgb, 16> shown{};

  explicit Palette(const FrameBuffer& frame) {
    const Rgb backgroundRgb = ShownColor(frame, 0);
    for (int i = 0; i < 16; ++i) {
      shown[i] = ShownColor(frame, i);
      rank[i] = shown[i] == backgroundRgb ? 0 : static_cast<std::uint8_t>(1 + i);
    }
  }
  std::uint8_t Better(std::uint8_t a, std::uint8_t b) const { return rank[b] > rank[a] ? b : a; }
};

// The frame columns each picture column covers.
struct ColumnCover {
  std::vector<int> first, last;

  explicit ColumnCover(int width)
      : first(static_cast<std::size_t>(width)), last(static_cast<std::size_t>(width)) {
    for (int x = 0; x < width; ++x) CoveredRange(x, width, FrameBuffer::kWidth, first[x], last[x]);
  }
};

// The frame rows [first, last) merged into one row of frame indices.
void MergeRows(const FrameBuffer& frame, const Palette& palette, int first, int last,
               std::array<std::uint8_t, FrameBuffer::kWidth>& merged) {
  constexpr int kW = FrameBuffer::kWidth;
  const std::uint8_t* pixels = frame.Pixels().data();
  const std::uint8_t* source = pixels + static_cast<std::size_t>(first) * kW;
  std::copy(source, source + kW, merged.begin());
  for (int sy = first + 1; sy < last; ++sy) {
    const std::uint8_t* more = pixels + static_cast<std::size_t>(sy) * kW;
    for (int x = 0; x < kW; ++x) merged[x] = palette.Better(merged[x], more[x]);
  }
}

// One merged frame row scaled to the picture's width.
void ScaleRow(const std::array<std::uint8_t, FrameBuffer::kWidth>& merged, const Palette& palette,
              const ColumnCover& columns, std::uint8_t* row, int width) {
  for (int x = 0; x < width; ++x) {
    std::uint8_t value = merged[columns.first[x]];
    for (int sx = columns.first[x] + 1; sx < columns.last[x]; ++sx)
      value = palette.Better(value, merged[sx]);
    row[x] = value;
  }
}

// The picture as frame indices, row by row; rows covering the same frame
// rows are copied.
std::vector<std::uint8_t> ScaledImage(const FrameBuffer& frame, const Palette& palette, int width,
                                      int height) {
  const ColumnCover columns(width);
  std::vector<std::uint8_t> image(static_cast<std::size_t>(width) *
                                  static_cast<std::size_t>(height));
  std::array<std::uint8_t, FrameBuffer::kWidth> merged{};
  int lastFirst = -1, lastLast = -1;
  for (int y = 0; y < height; ++y) {
    int first, last;
    CoveredRange(y, height, FrameBuffer::kHeight, first, last);
    std::uint8_t* row = image.data() + static_cast<std::size_t>(y) * width;
    if (first == lastFirst && last == lastLast) {
      std::copy(row - width, row, row);
      continue;
    }
    lastFirst = first;
    lastLast = last;
    MergeRows(frame, palette, first, last, merged);
    ScaleRow(merged, palette, columns, row, width);
  }
  return image;
}

// One colour register per distinct colour in the picture; unlit pixels
// all take the background's register.
struct Registers {
  std::vector<Rgb> colors;
  std::array<int, 16> of{};  // the register of each frame index

  Registers(const std::vector<std::uint8_t>& image, const Palette& palette) {
    std::array<bool, 16> present{};
    for (std::uint8_t v : image) present[palette.rank[v] == 0 ? 0 : v] = true;
    for (int i = 0; i < 16; ++i) {
      if (!present[i]) continue;
      auto found = std::find(colors.begin(), colors.end(), palette.shown[i]);
      of[i] = static_cast<int>(found - colors.begin());
      if (found == colors.end()) colors.push_back(palette.shown[i]);
    }
    for (int i = 0; i < 16; ++i) {
      if (palette.rank[i] == 0) of[i] = of[0];
    }
  }
};

// "ESC P q", the raster size and the colour registers.
void AppendHeader(std::string& out, int width, int height, const Registers& registers) {
  out += "\033Pq\"1;1;";
  AppendNumber(out, width);
  out += ';';
  AppendNumber(out, height);
  for (std::size_t r = 0; r < registers.colors.size(); ++r) {
    const Rgb& color = registers.colors[r];
    out += '#';
    AppendNumber(out, static_cast<int>(r));
    out += ";2;";
    AppendNumber(out, Percent(color.r));
    out += ';';
    AppendNumber(out, Percent(color.g));
    out += ';';
    AppendNumber(out, Percent(color.b));
  }
}

// One register's pass over a band: its six-pixel columns as runs, up to
// its last lit column.
void AppendPass(std::string& out, int reg, const std::uint8_t* mask, int width) {
  out += '#';
  AppendNumber(out, reg);
  int end = width;
  while (end > 0 && mask[end - 1] == 0) --end;  // nothing to draw after the last pixel
  int x = 0;
  while (x < end) {
    int runEnd = x + 1;
    while (runEnd < end && mask[runEnd] == mask[x]) ++runEnd;
    AppendRun(out, static_cast<char>(63 + mask[x]), runEnd - x);
    x = runEnd;
  }
}

// Each register's six-bit column masks for a band of `rows` picture rows
// from `band` on. `registerOf` is a copy so that the mask stores cannot
// alias it.
void FillMasks(const std::uint8_t* band, int width, int rows, std::array<int, 16> registerOf,
               std::vector<std::uint8_t>& masks, std::vector<bool>& used) {
  std::fill(masks.begin(), masks.end(), 0);
  std::fill(used.begin(), used.end(), false);
  std::uint8_t* mask = masks.data();
  for (int r = 0; r < rows; ++r) {
    const std::uint8_t* row = band + static_cast<std::size_t>(r) * width;
    const std::uint8_t bit = static_cast<std::uint8_t>(1 << r);
    for (int x = 0; x < width; ++x) {
      const int reg = registerOf[row[x]];
      mask[static_cast<std::size_t>(reg) * width + x] |= bit;
      used[reg] = true;
    }
  }
}

// A band's passes, one per register it uses, "$" between them.
void AppendPasses(std::string& out, const std::vector<std::uint8_t>& masks,
                  const std::vector<bool>& used, int width) {
  bool firstPass = true;
  for (std::size_t reg = 0; reg < used.size(); ++reg) {
    if (!used[reg]) continue;
    if (!firstPass) out += '$';
    firstPass = false;
    AppendPass(out, static_cast<int>(reg), masks.data() + reg * width, width);
  }
}

// The bands of six pixel rows, "-" between them.
void AppendBands(std::string& out, const std::vector<std::uint8_t>& image,
                 const Registers& registers, int width, int height) {
  const std::size_t count = registers.colors.size();
  std::vector<std::uint8_t> masks(count * static_cast<std::size_t>(width));
  std::vector<bool> used(count);
  for (int top = 0; top < height; top += 6) {
    FillMasks(image.data() + static_cast<std::size_t>(top) * width, width,
              std::min(6, height - top), registers.of, masks, used);
    if (top > 0) out += '-';
    AppendPasses(out, masks, used, width);
  }
}

}  // namespace

std::string EncodeSixel(const FrameBuffer& frame, int width, int height) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  const Palette palette(frame);
  const std::vector<std::uint8_t> image = ScaledImage(frame, palette, width, height);
  const Registers registers(image, palette);

  std::string out;
  out.reserve(static_cast<std::size_t>(width) * 4 + 4096);
  AppendHeader(out, width, height, registers);
  AppendBands(out, image, registers, width, height);
  out += "\033\\";
  return out;
}

namespace {

// The numbers of a parameter list "1;22;333" ("" gives none; an empty
// field is 0).
std::vector<int> Parameters(const std::string& text) {
  std::vector<int> values;
  if (text.empty()) return values;
  int value = 0;
  for (char c : text) {
    if (c == ';') {
      values.push_back(value);
      value = 0;
    } else {
      value = std::min(value * 10 + (c - '0'), 1000000);
    }
  }
  values.push_back(value);
  return values;
}

}  // namespace

bool TakeGraphicsAnswers(std::string& input, GraphicsAnswers& answers) {
  std::string kept;
  kept.reserve(input.size());
  bool complete = true;
  std::size_t i = 0;
  while (i < input.size()) {
    if (input[i] != '\033' || i + 1 >= input.size() || input[i + 1] != '[') {
      if (input[i] == '\033' && i + 1 >= input.size()) complete = false;
      kept += input[i++];
      continue;
    }
    // ESC [ [?] digits and semicolons, then the final byte.
    std::size_t p = i + 2;
    bool privateMark = p < input.size() && input[p] == '?';
    if (privateMark) ++p;
    std::size_t paramsStart = p;
    while (p < input.size() && ((input[p] >= '0' && input[p] <= '9') || input[p] == ';')) ++p;
    if (p >= input.size()) {
      // Cut short: kept for the next read.
      complete = false;
      kept.append(input, i, std::string::npos);
      break;
    }
    const char final = input[p];
    std::vector<int> params = Parameters(input.substr(paramsStart, p - paramsStart));
    bool taken = false;
    if (privateMark && final == 'c') {
      answers.deviceAttributes = true;
      answers.sixel = std::find(params.begin() + (params.empty() ? 0 : 1), params.end(), 4) != params.end();
      taken = true;
    } else if (privateMark && final == 'S' && params.size() >= 2 && params[0] == 2) {
      if (params[1] == 0 && params.size() >= 4) {
        answers.graphicsWidth = params[2];
        answers.graphicsHeight = params[3];
      }
      taken = true;
    } else if (!privateMark && final == 't' && params.size() == 3 && params[0] == 6) {
      answers.cellHeight = params[1];
      answers.cellWidth = params[2];
      taken = true;
    }
    if (taken) {
      i = p + 1;
    } else {
      kept += input[i++];  // a key sequence: the rest follows byte by byte
    }
  }
  input = std::move(kept);
  return complete;
}

PictureSize SixelPictureSize(const GraphicsAnswers& answers, int xPixels, int yPixels, int cols,
                             int rows) {
  int cellWidth = 0, cellHeight = 0;
  if (xPixels > 0 && yPixels > 0 && cols > 0 && rows > 0) {
    cellWidth = xPixels / cols;
    cellHeight = yPixels / rows;
  }
  if ((cellWidth <= 0 || cellHeight <= 0) && answers.cellWidth > 0 && answers.cellHeight > 0) {
    cellWidth = answers.cellWidth;
    cellHeight = answers.cellHeight;
  }
  if ((cellWidth <= 0 || cellHeight <= 0) && answers.graphicsWidth > 0 && answers.graphicsHeight > 0 &&
      cols > 0 && rows > 0) {
    cellWidth = answers.graphicsWidth / cols;
    cellHeight = answers.graphicsHeight / rows;
  }
  if (cellWidth <= 0 || cellHeight <= 0) {
    cellWidth = 8;
    cellHeight = 16;
  }
  PictureSize size{80 * cellWidth, 25 * cellHeight};
  if (answers.graphicsWidth > 0 && answers.graphicsHeight > 0) {
    size.width = std::min(size.width, answers.graphicsWidth);
    size.height = std::min(size.height, answers.graphicsHeight);
  }
  return size;
}

}  // namespace klvd
