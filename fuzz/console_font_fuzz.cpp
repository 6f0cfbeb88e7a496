// Arbitrary bytes as the plot's console font (KLVD_FONT): parsed directly,
// read from a plain file and from a gzip-compressed one, all three agree; a
// refused font leaves the font as it was and says why, a taken one is
// loaded. An input that is itself gzip data is read through gzip by the
// plain-file path.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/fuzz_kit.h"
#include "platform/console_font.h"
#include "platform/frame_buffer.h"

using klvd::fuzz::Require;

namespace {

klvd::GraphicsFont Marked() {
  klvd::GraphicsFont font;
  for (auto& glyph : font.glyphs) glyph.fill(0xa5);
  return font;
}

struct Outcome {
  bool taken = false;
  klvd::GraphicsFont font;
  std::string error;
};

Outcome Check(bool taken, const klvd::GraphicsFont& font, const std::string& error) {
  if (taken) {
    Require(font.loaded);
  } else {
    Require(!error.empty());
    Require(font.glyphs == Marked().glyphs && !font.loaded);
  }
  return {taken, font, error};
}

Outcome Load(const std::string& path) {
  klvd::GraphicsFont font = Marked();
  std::string error;
  const bool taken = klvd::LoadConsoleFont(path, font, error);
  return Check(taken, font, error);
}

bool WritePlain(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(data, 1, size, file) == size;
  return std::fclose(file) == 0 && written;
}

bool WriteGzip(const std::string& path, const std::uint8_t* data, std::size_t size) {
  gzFile file = gzopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written =
      size == 0 || gzwrite(file, data, static_cast<unsigned>(size)) == static_cast<int>(size);
  return gzclose(file) == Z_OK && written;
}

bool GzipMagic(const std::uint8_t* data, std::size_t size) {
  return size >= 2 && data[0] == 0x1f && data[1] == 0x8b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 65536) return 0;
  klvd::GraphicsFont parsed = Marked();
  std::string error;
  const bool taken = klvd::ParseConsoleFont(data, size, parsed, error);
  const Outcome direct = Check(taken, parsed, error);

  const std::string plain = klvd::fuzz::ScratchDir() + "font.psf";
  const std::string packed = klvd::fuzz::ScratchDir() + "font.psf.gz";
  Require(WritePlain(plain, data, size) && WriteGzip(packed, data, size));
  const Outcome fromGzip = Load(packed);
  Require(fromGzip.taken == direct.taken);
  if (direct.taken) Require(fromGzip.font.glyphs == direct.font.glyphs);
  const Outcome fromPlain = Load(plain);
  if (!GzipMagic(data, size)) {
    Require(fromPlain.taken == direct.taken);
    if (direct.taken) Require(fromPlain.font.glyphs == direct.font.glyphs);
  }
  return 0;
}
