#include "platform/frame_buffer.h"

namespace klvd {

// Placeholder until the drawing operations are written.
FrameBuffer::FrameBuffer() : pixels_(static_cast<std::size_t>(kWidth * kHeight), 0) {}

void FrameBuffer::Clear() { pixels_.assign(pixels_.size(), static_cast<std::uint8_t>(background)); }

void FrameBuffer::SetPixel(int x, int y, int colour) {
  if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return;
  pixels_[static_cast<std::size_t>(y * kWidth + x)] = static_cast<std::uint8_t>(colour & 15);
}

int FrameBuffer::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return 0;
  return pixels_[static_cast<std::size_t>(y * kWidth + x)];
}

void FrameBuffer::Line(double, double, double, double, int) {}

void FrameBuffer::PutText(int, int, const std::string&, const GraphicsFont&) {}

Rgb PaletteColor(int) { return {0, 0, 0}; }

Rgb ShownColor(const FrameBuffer&, int) { return {0, 0, 0}; }

}  // namespace klvd
