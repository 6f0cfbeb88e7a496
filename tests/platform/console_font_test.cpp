/*
 * Checks how PSF1 and PSF2 console fonts become a GraphicsFont indexed by CP437 code, and how the
 * first usable font is found among several paths. The helpers build fonts byte by byte with every
 * row of glyph g holding g, so one row read back tells which glyph landed under a code. Parsing is
 * tested on bytes in memory; the FontFiles fixture writes the same bytes to a temporary folder to
 * test loading and searching. The last test reads a font installed on the system and is skipped
 * where there is none.
 */
#include "platform/console_font.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <vector>

namespace klvd {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Glyph g of the test fonts: every row holds g (a blank only for 0).
void AddGlyphs(Bytes& bytes, int count) {
  for (int g = 0; g < count; ++g)
    for (int r = 0; r < 8; ++r) bytes.push_back(static_cast<std::uint8_t>(g));
}

void AddLe16(Bytes& bytes, unsigned value) {
  bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
  bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

void AddLe32(Bytes& bytes, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A PSF1 font of 256 glyphs; with a table, glyph g holds the characters
// given for it (the others none).
Bytes Psf1(bool withTable, int height = 8) {
  // The header is two magic bytes, a mode whose bit 0x02 announces the character table, and the
  // glyph height. Table entries follow in glyph order, each ended by 0xFFFF, so a glyph without
  // characters has the end mark alone.
  Bytes bytes{0x36, 0x04, static_cast<std::uint8_t>(withTable ? 0x02 : 0x00), static_cast<std::uint8_t>(height)};
  for (int g = 0; g < 256; ++g)
    for (int r = 0; r < height; ++r) bytes.push_back(static_cast<std::uint8_t>(g));
  if (withTable) {
    for (int g = 0; g < 256; ++g) {
      if (g == 10) AddLe16(bytes, 'A');     // 'A' lives in glyph 10
      if (g == 11) AddLe16(bytes, 0x2500);  // the box line of CP437 0xC4
      if (g == 12) {                        // a sequence only: no single character
        // 0xFFFE opens a sequence, here B with a combining accent, so B by itself must stay
        // without a glyph.
        AddLe16(bytes, 0xFFFE);
        AddLe16(bytes, 'B');
        AddLe16(bytes, 0x0301);
      }
      if (g == 13) {
        AddLe16(bytes, 'A');  // a second claim on 'A' loses to glyph 10
        AddLe16(bytes, 'C');
      }
      AddLe16(bytes, 0xFFFF);
    }
  }
  return bytes;
}

// After the magic come seven 32-bit fields: version, header size, table flag, glyph count, bytes
// per glyph, height and width. Rows take whole bytes, so 9 x 8 gives 8 * ((9 + 7) / 8) = 16 bytes
// a glyph. AddGlyphs writes eight bytes per glyph whatever the header says. The table is UTF-8,
// with 0xFF as the end mark and 0xFE opening a sequence.
Bytes Psf2(bool withTable, std::uint32_t width = 8, std::uint32_t height = 8, std::uint32_t glyphs = 256) {
  Bytes bytes{0x72, 0xB5, 0x4A, 0x86};
  AddLe32(bytes, 0);
  AddLe32(bytes, 32);
  AddLe32(bytes, withTable ? 1 : 0);
  AddLe32(bytes, glyphs);
  AddLe32(bytes, height * ((width + 7) / 8));
  AddLe32(bytes, height);
  AddLe32(bytes, width);
  AddGlyphs(bytes, static_cast<int>(glyphs));
  if (withTable) {
    for (std::uint32_t g = 0; g < glyphs; ++g) {
      if (g == 20) bytes.push_back('A');
      if (g == 21) bytes.insert(bytes.end(), {0xE2, 0x94, 0x80});  // U+2500 in UTF-8
      if (g == 22) bytes.insert(bytes.end(), {0xE2, 0x94});        // cut short: not a character
      if (g == 23) bytes.insert(bytes.end(), {0xFE, 'B', 0xCC, 0x81});
      bytes.push_back(0xFF);
    }
  }
  return bytes;
}

std::uint8_t Row0(const GraphicsFont& font, int code) { return font.glyphs[static_cast<std::size_t>(code)][0]; }

TEST(ConsoleFont, GlyphsGoToTheirCp437CodesThroughTheUnicodeTable) {
  struct Case {
    const char* what;
    Bytes bytes;
    int glyphOfA, glyphOfBoxLine;
  };
  const Case cases[] = {{"PSF1", Psf1(true), 10, 11}, {"PSF2", Psf2(true), 20, 21}};
  for (const Case& c : cases) {
    GraphicsFont font;
    std::string error;
    ASSERT_TRUE(ParseConsoleFont(c.bytes.data(), c.bytes.size(), font, error)) << c.what << ": " << error;
    EXPECT_TRUE(font.loaded);
    EXPECT_EQ(Row0(font, 'A'), c.glyphOfA) << c.what;
    EXPECT_EQ(Row0(font, 0xC4), c.glyphOfBoxLine) << c.what;
    // Characters only found in sequences, or in no entry, stay blank.
    EXPECT_EQ(Row0(font, 'B'), 0) << c.what;
    EXPECT_EQ(Row0(font, 'Z'), 0) << c.what;
  }
  GraphicsFont font;
  std::string error;
  const Bytes psf1 = Psf1(true);
  ASSERT_TRUE(ParseConsoleFont(psf1.data(), psf1.size(), font, error));
  // Glyph 13 lost A to glyph 10 but keeps C, its other character.
  EXPECT_EQ(Row0(font, 'C'), 13);
}

TEST(ConsoleFont, WithoutATableGlyphsAreTakenByPosition) {
  for (const Bytes& bytes : {Psf1(false), Psf2(false)}) {
    GraphicsFont font;
    std::string error;
    ASSERT_TRUE(ParseConsoleFont(bytes.data(), bytes.size(), font, error)) << error;
    for (int code : {1, 65, 0xC4, 255}) EXPECT_EQ(Row0(font, code), code);
  }
  // A PSF2 font of fewer than 256 glyphs leaves the rest blank.
  const Bytes small = Psf2(false, 8, 8, 100);
  GraphicsFont font;
  std::string error;
  ASSERT_TRUE(ParseConsoleFont(small.data(), small.size(), font, error)) << error;
  EXPECT_EQ(Row0(font, 99), 99);
  EXPECT_EQ(Row0(font, 100), 0);
}

TEST(ConsoleFont, RejectsWhatIsNotAComplete8By8FontAndKeepsTheOldOne) {
  Bytes hugeCount = Psf2(false);
  // In 32 bits 0xFFFFFFFF glyphs * 8 + 32 header bytes would wrap round to 24 and seem to fit.
  hugeCount[16] = 0xFF;  // glyph count 0xFFFFFF.. far past the data
  hugeCount[17] = 0xFF;
  hugeCount[18] = 0xFF;
  hugeCount[19] = 0xFF;
  Bytes hugeHeader = Psf2(false);
  hugeHeader[8] = 0xFF;  // header size past the data
  hugeHeader[11] = 0x7F;
  Bytes cutHeader = Psf2(false);
  cutHeader.resize(20);
  Bytes cutGlyphs = Psf1(false);
  // One glyph short: 4 + 255 * 8 = 2044 bytes, where 256 glyphs need 2052.
  cutGlyphs.resize(4 + 255 * 8);
  const struct {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"empty", {}},
      {"not a font", {'h', 'e', 'l', 'l', 'o', 0, 0, 0}},
      {"PSF1 8 x 16", Psf1(false, 16)},
      {"PSF2 8 x 16", Psf2(false, 8, 16)},
      {"PSF2 9 x 8", Psf2(false, 9, 8)},
      {"PSF1 glyphs cut short", cutGlyphs},
      {"PSF2 header cut short", cutHeader},
      {"PSF2 glyph count past the end", hugeCount},
      {"PSF2 header size past the end", hugeHeader},
  };
  for (const auto& c : cases) {
    GraphicsFont font;
    // A mark in the old font, which a refused one must leave in place: the glyphs may not be
    // touched before the new font is accepted.
    font.glyphs['Q'][0] = 0x5A;
    std::string error;
    EXPECT_FALSE(ParseConsoleFont(c.bytes.data(), c.bytes.size(), font, error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
    EXPECT_FALSE(font.loaded) << c.what;
    EXPECT_EQ(Row0(font, 'Q'), 0x5A) << c.what;
  }
}

TEST(ConsoleFont, EveryCutOfAFontIsReadSafely) {
  // Run under the sanitizers this shows any read past the data's end; a
  // copy of exactly the cut length makes such a read leave the allocation.
  for (const Bytes& whole : {Psf1(true), Psf2(true)}) {
    // The header and all 256 glyphs are the least that loads: 2052 bytes for PSF1, 2080 for PSF2.
    // A later cut falls in the character table and must still give a font.
    const std::size_t glyphEnd = whole[0] == 0x36 ? 4 + 256 * 8 : 32 + 256 * 8;
    for (std::size_t size = 0; size <= whole.size(); ++size) {
      const Bytes cut(whole.begin(), whole.begin() + static_cast<long>(size));
      GraphicsFont font;
      std::string error;
      const bool ok = ParseConsoleFont(cut.data(), cut.size(), font, error);
      EXPECT_EQ(ok, size >= glyphEnd) << size;
    }
  }
}

class FontFiles : public ::testing::Test {
 protected:
  // The process id keeps runs side by side apart; tests within one process run in turn, so each
  // can use the same name for a fresh folder.
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("klvd_font_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string WritePlain(const std::string& name, const Bytes& bytes) {
    const fs::path path = dir_ / name;
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // when its path is returned.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path.string();
  }
  std::string WriteGzip(const std::string& name, const Bytes& bytes) {
    const fs::path path = dir_ / name;
    gzFile file = gzopen(path.c_str(), "wb");
    gzwrite(file, bytes.data(), static_cast<unsigned>(bytes.size()));
    // gzclose writes out what is still buffered, so it has to come before the path is handed on.
    gzclose(file);
    return path.string();
  }

  fs::path dir_;
};

TEST_F(FontFiles, ReadsCompressedAndPlainFiles) {
  for (const std::string& path : {WritePlain("a.psf", Psf1(true)), WriteGzip("b.psf.gz", Psf2(true))}) {
    GraphicsFont font;
    std::string error;
    ASSERT_TRUE(LoadConsoleFont(path, font, error)) << path << ": " << error;
    EXPECT_NE(Row0(font, 'A'), 0) << path;
  }
  GraphicsFont font;
  std::string error;
  EXPECT_FALSE(LoadConsoleFont((dir_ / "missing.psf").string(), font, error));
  EXPECT_FALSE(LoadConsoleFont(WriteGzip("big.psf.gz", Psf2(true, 8, 16)), font, error));
  // The message must name the required size, which shows that the file was unpacked and refused
  // for its 8 x 16 header, not for failing to open.
  EXPECT_NE(error.find("8 x 8"), std::string::npos) << error;
}

// KLVD_FONT naming a FIFO nobody writes to, a device or a folder is refused
// at once rather than waited on; the search goes on to the next candidate.
TEST_F(FontFiles, WhatIsNotARegularFileIsRefusedWithoutWaiting) {
  const std::string fifo = (dir_ / "font.fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Runs `load`; one that waits on the FIFO is a failure, let go by a writer.
  auto inTime = [&fifo](const std::function<bool()>& load) {
    // Opening a FIFO for reading normally blocks until a writer comes, so the load runs on a
    // thread of its own. After a timeout the brief open for writing releases it; otherwise get
    // would wait for ever. O_NONBLOCK keeps that open from hanging in turn if no reader is there.
    auto result = std::async(std::launch::async, load);
    if (result.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
      ADD_FAILURE() << "the load waited on the FIFO";
      close(open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
    }
    return result.get();
  };
  for (const std::string& path : {fifo, std::string("/dev/null"), dir_.string()}) {
    GraphicsFont font;
    std::string error;
    EXPECT_FALSE(inTime([&] { return LoadConsoleFont(path, font, error); })) << path;
    EXPECT_EQ(error, path + " is not a regular file");
    EXPECT_FALSE(font.loaded);
  }
  GraphicsFont font;
  const std::vector<std::string> candidates = {fifo, WritePlain("next.psf", Psf1(true))};
  EXPECT_TRUE(inTime([&] { return FindPlotFont(font, candidates); }));
}

TEST_F(FontFiles, TheSearchTakesTheFirstFontThatLoadsAndRunsOnce) {
  // A missing file, a font 9 pixels wide, then two good ones with A in glyph 20 and glyph 10, so
  // the row read back tells which was taken.
  const std::vector<std::string> candidates = {
      (dir_ / "missing.psf").string(), WritePlain("wide.psf", Psf2(false, 9, 8)),
      WritePlain("second.psf", Psf2(true)), WritePlain("third.psf", Psf1(true))};
  GraphicsFont font;
  EXPECT_TRUE(FindPlotFont(font, candidates));
  EXPECT_TRUE(font.searched);
  EXPECT_EQ(Row0(font, 'A'), 20);  // from second.psf

  GraphicsFont none;
  EXPECT_FALSE(FindPlotFont(none, {(dir_ / "missing.psf").string()}));
  EXPECT_TRUE(none.searched);
  // Searched once: a font that appears later is not looked for again.
  EXPECT_FALSE(FindPlotFont(none, candidates));
}

TEST(ConsoleFontCandidates, TheVariableFirstThenTheConsoleFonts) {
  const std::vector<std::string> withVariable = ConsoleFontCandidates("/my/font.psf", "/fonts");
  ASSERT_FALSE(withVariable.empty());
  EXPECT_EQ(withVariable.front(), "/my/font.psf");
  EXPECT_EQ(withVariable[1], "/fonts/Uni2-VGA8.psf");
  // Gives the list's size for a path that is not in it. The loop therefore checks for presence
  // first; otherwise a missing path would count as last and could pass the order check.
  auto position = [&](const std::string& path) {
    return std::find(withVariable.begin(), withVariable.end(), path) - withVariable.begin();
  };
  const std::string order[] = {"/fonts/Uni2-VGA8.psf.gz", "/fonts/Uni1-VGA8.psf.gz", "/fonts/Lat15-VGA8.psfu.gz",
                               "/fonts/default8x8.psfu.gz"};
  for (std::size_t i = 0; i < std::size(order); ++i) {
    EXPECT_LT(position(order[i]), static_cast<long>(withVariable.size())) << order[i];
    if (i > 0) {
      EXPECT_LT(position(order[i - 1]), position(order[i]));
    }
  }
  // An empty variable and a null one both add no candidate; the list is then shorter by exactly
  // that entry.
  EXPECT_EQ(ConsoleFontCandidates("", "/fonts").front(), "/fonts/Uni2-VGA8.psf");
  EXPECT_EQ(ConsoleFontCandidates(nullptr, "/fonts").size(), withVariable.size() - 1);
}

TEST(ConsoleFont, TheInstalledConsoleFontGivesCp437Glyphs) {
  const std::string path = "/usr/share/consolefonts/Uni2-VGA8.psf.gz";
  if (!fs::exists(path)) GTEST_SKIP() << path << " is not installed (console-setup-linux)";
  GraphicsFont font;
  std::string error;
  ASSERT_TRUE(LoadConsoleFont(path, font, error)) << error;
  // In CP437 0xDB is the solid block, with all 64 dots set, and 0xC4 a horizontal line, so the
  // checks go by character and not by a glyph's place in the file.
  const std::array<std::uint8_t, 8> fullBlock{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(font.glyphs[0xDB], fullBlock);
  EXPECT_EQ(font.glyphs[' '], (std::array<std::uint8_t, 8>{}));
  EXPECT_NE(font.glyphs['A'], font.glyphs['B']);
  EXPECT_NE(font.glyphs[0xC4], (std::array<std::uint8_t, 8>{}));
}

}  // namespace
}  // namespace klvd
