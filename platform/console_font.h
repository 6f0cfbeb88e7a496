// The Linux console's PSF fonts as the plot's 8 x 8 text font.
//
// Only fonts with 8 x 8 glyphs are taken. Glyphs are placed at their CP437
// codes through the font's Unicode table when it has one (a code whose
// character the font lacks stays blank), else by position. The file is
// outside input: every read is checked against the data's end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/frame_buffer.h"

namespace klvd {

// Parses PSF1 or PSF2 bytes (already uncompressed) into `font`. Returns
// false with `error` set, and `font` left as it was, for anything that is
// not a complete 8 x 8 PSF font. A truncated Unicode table keeps the
// mappings read before its end.
bool ParseConsoleFont(const std::uint8_t* data, std::size_t size, GraphicsFont& font,
                      std::string& error);

// Reads the font file at `path`, gzip-compressed or not.
bool LoadConsoleFont(const std::string& path, GraphicsFont& font, std::string& error);

// The files to try, in order: `fontVariable` (the value of KLVD_FONT, may
// be null or empty), then the console's 8 x 8 fonts in `fontFolder`.
std::vector<std::string> ConsoleFontCandidates(const char* fontVariable,
                                               const std::string& fontFolder = "/usr/share/consolefonts");

// The first candidate that loads becomes `font`. Runs once per font: a font
// already searched for is left as it is. Returns font.loaded.
bool FindPlotFont(GraphicsFont& font, const std::vector<std::string>& candidates);
// The same with the candidates of the KLVD_FONT setting (null: unset) and
// the console's folder.
bool FindPlotFont(GraphicsFont& font, const char* fontSetting);

}  // namespace klvd
