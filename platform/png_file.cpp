/*
 * Turns a frame buffer into a PNG held in memory and saves it, and reads a PNG file back as RGB
 * pixels. On the way out, pixel indexes become the colours shown, then packed RGB bytes, then rows
 * handed to libpng, whose output collects in a string. On the way in, the whole file is loaded
 * first and libpng pulls its bytes from that buffer. The functions that touch libpng use plain
 * records owned by their callers, because an error jumps straight back into them past any frame in
 * between.
 */
#include "platform/png_file.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>
#include <utility>

#include "platform/files.h"

namespace klvd {

namespace {

// libpng reports errors by longjmp. The two functions that call it hold no
// C++ objects with destructors; what they need lives in these records,
// owned by their callers.
struct PngSink {
  std::string bytes;
  // Carries the out-of-memory condition out of the catch block to the png_error call after it.
  bool failed = false;
};

struct PngSource {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  // Stays at or below size, which keeps the subtraction in ReadFromSource from wrapping.
  std::size_t position = 0;
};

void WriteToSink(png_structp png, png_bytep data, png_size_t length) {
  auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
  // The exception must not travel through libpng's C frames, so it ends here. png_error is called
  // after the handler has finished, since its longjmp out of a catch block would skip the end of
  // the exception handling.
  try {
    sink->bytes.append(reinterpret_cast<const char*>(data), length);
  } catch (...) {
    sink->failed = true;
  }
  if (sink->failed) png_error(png, "out of memory");
}

// Nothing to flush for a string, but a function must still be given: with a null one libpng falls
// back to its default, which treats the io pointer as a FILE*.
void FlushSink(png_structp) {}

void ReadFromSource(png_structp png, png_bytep data, png_size_t length) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  // Compares with what is left rather than adding length to position, which could overflow. With
  // size 100 and position 96, a request for 8 finds 4 left and stops the decoding.
  if (source->size - source->position < length) png_error(png, "the file ends early");
  std::memcpy(data, source->data + source->position, length);
  source->position += length;
}

// Encodes rows of 3 bytes a pixel into `sink`; false on any libpng error.
bool EncodeRgb(png_bytep* rows, int width, int height, PngSink* sink) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // Every later libpng error returns here with a non-zero value. png and info are not changed
  // after this point, so their values are still defined after the jump.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, sink, WriteToSink, FlushSink);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Level 9 is zlib's strongest compression; it costs time, not picture quality.
  png_set_compression_level(png, 9);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// Where DecodeRgb puts the picture; its buffers are sized by DecodeRgb
// once the header is read.
struct DecodeTarget {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t>* rgb = nullptr;
  std::vector<png_bytep>* rows = nullptr;
  // Lets ReadPng tell a size or row layout it does not support from a broken file.
  bool tooLarge = false;
};

// Decodes to 8-bit RGB; false on any libpng error or an unsupported size.
bool DecodeRgb(PngSource* source, DecodeTarget* target) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, source, ReadFromSource);
  png_read_info(png, info);
  // Palette and low-depth grey become 8-bit samples, 16-bit samples are cut to 8, alpha is dropped
  // and grey is spread over three channels. These must be requested before png_read_update_info,
  // so that the row size checked below is that of the converted rows.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_strip_alpha(png);
  png_set_gray_to_rgb(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  // The limits bound the buffer at 16384 x 16384 x 3 = 805,306,368 bytes and keep width * 3 within
  // 32 bits. The row size check proves the conversions gave exactly 3 bytes a pixel, which the row
  // pointers rely on.
  if (width == 0 || height == 0 || width > 16384 || height > 16384 || png_get_rowbytes(png, info) != width * 3) {
    target->tooLarge = true;
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  target->width = static_cast<int>(width);
  target->height = static_cast<int>(height);
  // An allocation failure is caught here, in this frame, so no exception
  // crosses libpng.
  bool allocated = true;
  try {
    target->rgb->assign(static_cast<std::size_t>(width) * height * 3, 0);
    target->rows->resize(height);
  } catch (...) {
    allocated = false;
  }
  if (!allocated) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  // Done after the buffer has its final size, as a later reallocation would leave the pointers
  // dangling. At width 640, row 2 starts at byte 2 * 640 * 3 = 3840.
  for (png_uint_32 y = 0; y < height; ++y) (*target->rows)[y] = target->rgb->data() + static_cast<std::size_t>(y) * width * 3;
  png_read_image(png, target->rows->data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

PngPicture ShownPicture(const FrameBuffer& frame) {
  PngPicture picture;
  picture.width = FrameBuffer::kWidth;
  picture.height = FrameBuffer::kHeight;
  std::array<Rgb, 16> shown;
  // The 16 colours are worked out once, so each pixel costs just a table lookup; masking with 15
  // keeps the index inside the table.
  for (int i = 0; i < 16; ++i) shown[static_cast<std::size_t>(i)] = ShownColor(frame, i);
  picture.pixels.reserve(frame.Pixels().size());
  for (std::uint8_t index : frame.Pixels()) picture.pixels.push_back(shown[index & 15]);
  return picture;
}

bool EncodePng(const FrameBuffer& frame, std::string& bytes, std::string& error) {
  const PngPicture picture = ShownPicture(frame);
  std::vector<std::uint8_t> rgb;
  rgb.reserve(picture.pixels.size() * 3);
  for (const Rgb& c : picture.pixels) {
    rgb.push_back(c.r);
    rgb.push_back(c.g);
    rgb.push_back(c.b);
  }
  // The rows point into rgb, which therefore must stay unchanged until EncodeRgb returns.
  std::vector<png_bytep> rows(static_cast<std::size_t>(picture.height));
  for (int y = 0; y < picture.height; ++y)
    rows[static_cast<std::size_t>(y)] = rgb.data() + static_cast<std::size_t>(y) * picture.width * 3;
  PngSink sink;
  if (!EncodeRgb(rows.data(), picture.width, picture.height, &sink)) {
    error = "the picture could not be encoded";
    return false;
  }
  // The caller's string is replaced only on success; a partial encoding dies with the sink.
  bytes = std::move(sink.bytes);
  return true;
}

bool WritePng(const FrameBuffer& frame, const std::string& path, std::string& error) {
  std::string bytes;
  if (!EncodePng(frame, bytes, error)) return false;
  FileSave file(path);
  file.Write(bytes);
  // The outcome of the save is taken from Commit: 0, or an errno value turned into text.
  if (int err = file.Commit(); err != 0) {
    error = std::strerror(err);
    return false;
  }
  return true;
}

bool ReadPng(const std::string& path, PngPicture& picture, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    error = "cannot read " + path;
    return false;
  }
  // Borrows the bytes without copying them, so the string has to outlive the decoding.
  PngSource source{reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), 0};
  std::vector<std::uint8_t> rgb;
  std::vector<png_bytep> rows;
  DecodeTarget target;
  target.rgb = &rgb;
  target.rows = &rows;
  if (!DecodeRgb(&source, &target)) {
    error = target.tooLarge ? path + ": picture size not supported" : path + ": not a readable PNG";
    return false;
  }
  // The caller's picture is touched only from here on, so a failed read leaves it as it was.
  picture.width = target.width;
  picture.height = target.height;
  picture.pixels.clear();
  picture.pixels.reserve(rgb.size() / 3);
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) picture.pixels.push_back({rgb[i], rgb[i + 1], rgb[i + 2]});
  return true;
}

}  // namespace klvd
