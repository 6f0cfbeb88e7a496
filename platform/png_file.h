// PNG pictures of the frame buffer, and reading them back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/frame_buffer.h"

namespace klvd {

// `frame` as the bytes of a 640 x 200 8-bit RGB PNG of the colours its
// pixels show (ShownColor). False, with `error` saying why, when it cannot
// be encoded.
bool EncodePng(const FrameBuffer& frame, std::string& bytes, std::string& error);

// Writes `frame` as EncodePng gives it. The picture goes to a temporary
// file beside `path` that replaces `path` only once complete; on failure
// `path` is left as it was and `error` says why.
bool WritePng(const FrameBuffer& frame, const std::string& path, std::string& error);

// A picture read back: width x height pixels, row by row.
struct PngPicture {
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;
  Rgb At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

// Reads any PNG libpng takes, converted to 8-bit RGB (alpha dropped).
bool ReadPng(const std::string& path, PngPicture& picture, std::string& error);

// The colours `frame` shows, in the same form.
PngPicture ShownPicture(const FrameBuffer& frame);

}  // namespace klvd
