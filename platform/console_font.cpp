/*
 * Turns a PSF console font, gzip-compressed or plain, into the plot's table of 256 glyphs of 8
 * rows. FindPlotFont walks the candidate paths and LoadConsoleFont reads each into memory until
 * ParseConsoleFont accepts one. The parser tells PSF1 from PSF2 by the leading bytes, checks
 * sizes, reads the Unicode table if there is one, and has PlaceGlyphs fill the font. The caller's
 * font changes only in that last step, apart from its `searched` flag, which limits the search to
 * one run.
 */
#include "platform/console_font.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <unordered_map>

#include "platform/cp437.h"

namespace klvd {

namespace {

// Far more than any console font (512 glyphs of 32 bytes and a table).
constexpr std::size_t kMostFontBytes = 4 * 1024 * 1024;

// Built byte by byte, so neither the host's byte order nor the alignment of `p` matters: 20 01 00
// 00 gives 0x120. The caller makes sure four bytes are there.
std::uint32_t Le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Glyph number by character; the first glyph to claim a character keeps it.
using CharMap = std::unordered_map<char32_t, std::uint32_t>;

// PSF1 table: per glyph, 16-bit little-endian characters up to 0xFFFF;
// from 0xFFFE on, combining sequences, which the plot never needs.
void ReadPsf1Table(const std::uint8_t* p, const std::uint8_t* end, std::uint32_t glyphs, CharMap& map) {
  for (std::uint32_t g = 0; g < glyphs; ++g) {
    bool inSequence = false;
    for (;;) {
      // Fewer than two bytes left ends the whole table; the mappings made so far stay.
      if (end - p < 2) return;
      const std::uint32_t value = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8);
      p += 2;
      if (value == 0xFFFF) break;
      // The flag lasts until the glyph's 0xFFFF, so members of a sequence are not taken for single
      // characters. The bytes 41 00 FF FF map 'A' to glyph g and end its entry.
      if (value == 0xFFFE) inSequence = true;
      else if (!inSequence) map.emplace(static_cast<char32_t>(value), g);
    }
  }
}

// One UTF-8 character from [p, end); false (p moved past one byte) when the
// bytes there are not a complete, valid character.
bool ReadUtf8(const std::uint8_t*& p, const std::uint8_t* end, char32_t& out) {
  // Reads a byte at once, so the caller must have checked p != end.
  const std::uint8_t lead = *p++;
  int more;
  char32_t value;
  if (lead < 0x80) {
    out = lead;
    return true;
  } else if ((lead & 0xE0) == 0xC0) {
    more = 1;
    value = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    more = 2;
    value = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    more = 3;
    value = lead & 0x07;
  } else {
    return false;
  }
  for (int i = 0; i < more; ++i) {
    // The byte that breaks a character is left unread: it may be the 0xFF or 0xFE that
    // ReadPsf2Table has to see.
    if (p == end || (*p & 0xC0) != 0x80) return false;
    // Each further byte adds six bits: E2 96 88 starts as 0x02, becomes 0x96 and ends as 0x2588.
    value = (value << 6) | (*p++ & 0x3F);
  }
  out = value;
  return true;
}

// PSF2 table: per glyph, UTF-8 characters up to 0xFF; 0xFE starts the
// combining sequences.
void ReadPsf2Table(const std::uint8_t* p, const std::uint8_t* end, std::uint32_t glyphs, CharMap& map) {
  for (std::uint32_t g = 0; g < glyphs; ++g) {
    bool inSequence = false;
    for (;;) {
      if (p == end) return;
      if (*p == 0xFF) {
        ++p;
        break;
      }
      if (*p == 0xFE) {
        ++p;
        inSequence = true;
        continue;
      }
      char32_t ch;
      // Invalid bytes are skipped without giving up the table. ReadUtf8 always takes at least one
      // byte, so the loop advances.
      if (ReadUtf8(p, end, ch) && !inSequence) map.emplace(ch, g);
    }
  }
}

// Fills a fresh font and copies it over `font` at the end, so no glyphs of an earlier font linger.
// A null `map` means that the glyph number is the code itself.
void PlaceGlyphs(const std::uint8_t* glyphData, std::uint32_t glyphs, const CharMap* map, GraphicsFont& font) {
  GraphicsFont result;
  for (int code = 0; code < 256; ++code) {
    std::uint32_t g = static_cast<std::uint32_t>(code);
    if (map != nullptr) {
      // Code 0 is shown as a blank, so it takes the font's space glyph.
      auto found = map->find(code == 0 ? U' ' : Cp437ToUnicode(static_cast<std::uint8_t>(code)));
      if (found == map->end()) continue;
      g = found->second;
    }
    // Without a map, a font with fewer than 256 glyphs leaves the codes above its count blank.
    if (g >= glyphs) continue;
    for (int r = 0; r < 8; ++r)
      result.glyphs[static_cast<std::size_t>(code)][static_cast<std::size_t>(r)] = glyphData[g * 8 + static_cast<std::uint32_t>(r)];
  }
  result.loaded = true;
  // Carried over because the fresh font would otherwise clear FindPlotFont's mark that the search
  // was made.
  result.searched = font.searched;
  font = result;
}

}  // namespace

bool ParseConsoleFont(const std::uint8_t* data, std::size_t size, GraphicsFont& font, std::string& error) {
  const std::uint8_t* end = data + size;
  if (size >= 4 && data[0] == 0x36 && data[1] == 0x04) {
    const std::uint8_t mode = data[2];
    const std::uint8_t height = data[3];
    if (height != 8) {
      error = "not an 8 x 8 font (8 x " + std::to_string(height) + ")";
      return false;
    }
    const std::uint32_t glyphs = (mode & 0x01) ? 512 : 256;
    // size is at least 4 here, so the subtraction cannot wrap. 256 glyphs need 2048 bytes after
    // the header, 2052 in all.
    if (size - 4 < glyphs * 8u) {
      error = "the font's glyphs are cut short";
      return false;
    }
    const std::uint8_t* glyphData = data + 4;
    if (mode & 0x06) {
      CharMap map;
      ReadPsf1Table(glyphData + glyphs * 8, end, glyphs, map);
      PlaceGlyphs(glyphData, glyphs, &map, font);
    } else {
      PlaceGlyphs(glyphData, glyphs, nullptr, font);
    }
    return true;
  }
  if (size >= 4 && data[0] == 0x72 && data[1] == 0xB5 && data[2] == 0x4A && data[3] == 0x86) {
    if (size < 32) {
      error = "the font's header is cut short";
      return false;
    }
    const std::uint32_t headerSize = Le32(data + 8);
    const std::uint32_t flags = Le32(data + 12);
    const std::uint32_t glyphs = Le32(data + 16);
    const std::uint32_t glyphBytes = Le32(data + 20);
    const std::uint32_t height = Le32(data + 24);
    const std::uint32_t width = Le32(data + 28);
    if (width != 8 || height != 8 || glyphBytes != 8) {
      error = "not an 8 x 8 font (" + std::to_string(width) + " x " + std::to_string(height) + ")";
      return false;
    }
    // headerSize is checked first so that size - headerSize cannot wrap, and dividing avoids the
    // overflow that glyphs * 8 could have in 32 bits. With a size of 2080 and a header of 32,
    // (2080 - 32) / 8 allows 256 glyphs.
    if (headerSize < 32 || headerSize > size || glyphs > (size - headerSize) / 8) {
      error = "the font's glyphs are cut short";
      return false;
    }
    // The header's own length is used, so one longer than 32 bytes is skipped whole.
    const std::uint8_t* glyphData = data + headerSize;
    if (flags & 0x01) {
      CharMap map;
      ReadPsf2Table(glyphData + static_cast<std::size_t>(glyphs) * 8, end, glyphs, map);
      PlaceGlyphs(glyphData, glyphs, &map, font);
    } else {
      PlaceGlyphs(glyphData, glyphs, nullptr, font);
    }
    return true;
  }
  error = "not a PSF console font";
  return false;
}

bool LoadConsoleFont(const std::string& path, GraphicsFont& font, std::string& error) {
  // KLVD_FONT may name a FIFO or a device: opened without waiting for a
  // writer, and read only when it is a regular file.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot open " + path;
    return false;
  }
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(fd);
    error = path + " is not a regular file";
    return false;
  }
  // On success the gzFile owns fd and gzclose closes it; on failure fd is still ours to close.
  // gzread passes data that is not gzip through unchanged.
  gzFile file = gzdopen(fd, "rb");
  if (file == nullptr) {
    close(fd);
    error = "cannot open " + path;
    return false;
  }
  std::vector<std::uint8_t> bytes;
  std::uint8_t chunk[16384];
  bool ok = true;
  for (;;) {
    const int got = gzread(file, chunk, sizeof chunk);
    if (got < 0) {
      error = "cannot read " + path;
      ok = false;
      break;
    }
    if (got == 0) break;
    // Counts uncompressed bytes, before they are stored, so a small compressed file cannot grow in
    // memory past the limit.
    if (bytes.size() + static_cast<std::size_t>(got) > kMostFontBytes) {
      error = path + " is too large for a console font";
      ok = false;
      break;
    }
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  gzclose(file);
  if (!ok) return false;
  if (!ParseConsoleFont(bytes.data(), bytes.size(), font, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

std::vector<std::string> ConsoleFontCandidates(const char* fontVariable, const std::string& fontFolder) {
  std::vector<std::string> candidates;
  if (fontVariable != nullptr && *fontVariable != '\0') candidates.emplace_back(fontVariable);
  // The name is the outer loop, so all four spellings of one font are tried before the next font.
  for (const char* name : {"Uni2-VGA8", "Uni1-VGA8", "Lat15-VGA8", "default8x8"})
    for (const char* suffix : {".psf", ".psf.gz", ".psfu", ".psfu.gz"})
      candidates.push_back(fontFolder + "/" + name + suffix);
  return candidates;
}

bool FindPlotFont(GraphicsFont& font, const std::vector<std::string>& candidates) {
  if (font.searched) return font.loaded;
  // Set before trying, so a search that finds nothing is not repeated either. The error texts of
  // failed candidates are dropped.
  font.searched = true;
  std::string error;
  for (const std::string& path : candidates)
    if (LoadConsoleFont(path, font, error)) return true;
  return false;
}

bool FindPlotFont(GraphicsFont& font, const char* fontSetting) {
  return FindPlotFont(font, ConsoleFontCandidates(fontSetting));
}

}  // namespace klvd
