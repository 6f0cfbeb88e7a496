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

}  // namespace

std::string EncodeSixel(const FrameBuffer& frame, int width, int height) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  constexpr int kW = FrameBuffer::kWidth;
  constexpr int kH = FrameBuffer::kHeight;
  const std::vector<std::uint8_t>& pixels = frame.Pixels();

  // Which index wins where picture pixels cover several frame pixels: any
  // lit one over the background, the higher (brighter) index first. An
  // index that shows in the background's colour counts as unlit.
  const Rgb backgroundRgb = ShownColor(frame, 0);
  std::array<std::uint8_t, 16> rank{};
  std::array<Rgb, 16> shown{};
  for (int i = 0; i < 16; ++i) {
    shown[i] = ShownColor(frame, i);
    rank[i] = shown[i] == backgroundRgb ? 0 : static_cast<std::uint8_t>(1 + i);
  }
  auto better = [&rank](std::uint8_t a, std::uint8_t b) { return rank[b] > rank[a] ? b : a; };

  std::vector<int> colFirst(static_cast<std::size_t>(width)), colLast(static_cast<std::size_t>(width));
  for (int x = 0; x < width; ++x) CoveredRange(x, width, kW, colFirst[x], colLast[x]);

  // The picture as frame indices, row by row; rows covering the same frame
  // rows are copied.
  std::vector<std::uint8_t> image(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  std::array<std::uint8_t, kW> merged{};
  int lastFirst = -1, lastLast = -1;
  for (int y = 0; y < height; ++y) {
    int first, last;
    CoveredRange(y, height, kH, first, last);
    std::uint8_t* row = image.data() + static_cast<std::size_t>(y) * width;
    if (first == lastFirst && last == lastLast) {
      std::copy(row - width, row, row);
      continue;
    }
    lastFirst = first;
    lastLast = last;
    const std::uint8_t* source = pixels.data() + static_cast<std::size_t>(first) * kW;
    std::copy(source, source + kW, merged.begin());
    for (int sy = first + 1; sy < last; ++sy) {
      const std::uint8_t* more = pixels.data() + static_cast<std::size_t>(sy) * kW;
      for (int x = 0; x < kW; ++x) merged[x] = better(merged[x], more[x]);
    }
    for (int x = 0; x < width; ++x) {
      std::uint8_t value = merged[colFirst[x]];
      for (int sx = colFirst[x] + 1; sx < colLast[x]; ++sx) value = better(value, merged[sx]);
      row[x] = value;
    }
  }

  // One colour register per distinct colour in the picture; unlit pixels
  // all take the background's register.
  std::array<bool, 16> present{};
  for (std::uint8_t v : image) present[rank[v] == 0 ? 0 : v] = true;
  std::array<int, 16> registerOf{};
  std::vector<Rgb> registers;
  for (int i = 0; i < 16; ++i) {
    if (!present[i]) continue;
    auto found = std::find(registers.begin(), registers.end(), shown[i]);
    registerOf[i] = static_cast<int>(found - registers.begin());
    if (found == registers.end()) registers.push_back(shown[i]);
  }
  for (int i = 0; i < 16; ++i) {
    if (rank[i] == 0) registerOf[i] = registerOf[0];
  }

  std::string out;
  out.reserve(static_cast<std::size_t>(width) * 4 + 4096);
  out += "\033Pq\"1;1;";
  AppendNumber(out, width);
  out += ';';
  AppendNumber(out, height);
  for (std::size_t r = 0; r < registers.size(); ++r) {
    out += '#';
    AppendNumber(out, static_cast<int>(r));
    out += ";2;";
    AppendNumber(out, Percent(registers[r].r));
    out += ';';
    AppendNumber(out, Percent(registers[r].g));
    out += ';';
    AppendNumber(out, Percent(registers[r].b));
  }

  const std::size_t count = registers.size();
  std::vector<std::uint8_t> masks(count * static_cast<std::size_t>(width));
  std::vector<bool> used(count);
  for (int top = 0; top < height; top += 6) {
    std::fill(masks.begin(), masks.end(), 0);
    std::fill(used.begin(), used.end(), false);
    const int rows = std::min(6, height - top);
    for (int r = 0; r < rows; ++r) {
      const std::uint8_t* row = image.data() + static_cast<std::size_t>(top + r) * width;
      const std::uint8_t bit = static_cast<std::uint8_t>(1 << r);
      for (int x = 0; x < width; ++x) {
        const int reg = registerOf[row[x]];
        masks[static_cast<std::size_t>(reg) * width + x] |= bit;
        used[reg] = true;
      }
    }
    if (top > 0) out += '-';
    bool firstPass = true;
    for (std::size_t reg = 0; reg < count; ++reg) {
      if (!used[reg]) continue;
      if (!firstPass) out += '$';
      firstPass = false;
      out += '#';
      AppendNumber(out, static_cast<int>(reg));
      const std::uint8_t* mask = masks.data() + reg * width;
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
  }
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
