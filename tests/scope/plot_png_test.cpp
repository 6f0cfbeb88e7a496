/*
 * Checks the way from a frame buffer to a PNG file and back, and the program's plotting of a
 * recording file straight to a picture. A frame is written with WritePng and read again with
 * ReadPng, so the two are tested against each other; a stored picture then serves as the outside
 * measure for a whole rendered plot. Failures have to show in the result and the error text, and
 * may leave no file behind. The tests share only a scratch folder, which is made before and
 * removed after each one.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "kit/source_tree.h"
#include "platform/frame_buffer.h"
#include "platform/png_file.h"
#include "shell/plot_export.h"

namespace klvd {
namespace {

namespace fs = std::filesystem;

using test::SourceDir;

class PlotPng : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folder.
    dir_ = fs::temp_directory_path() / ("klvd_plot_png_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  void WriteText(const std::string& name, const std::string& text) const {
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }

  fs::path dir_;
};

TEST_F(PlotPng, WrittenPicturesReadBackAsTheColoursShown) {
  for (bool sixteen : {false, true}) {
    FrameBuffer frame;
    frame.sixteenColors = sixteen;
    frame.background = 1;
    // Colour i keeps to its own 40 columns, so 15 takes columns 600 to 639, the last of the 640.
    // The line in colour 0 then crosses all of them in row 100.
    for (int i = 0; i < 16; ++i) frame.Line(i * 40, 0, i * 40 + 39, 199, i);
    frame.Line(0, 100, 639, 100, 0);
    const std::string path = Path(sixteen ? "sixteen.png" : "two.png");
    std::string error;
    ASSERT_TRUE(WritePng(frame, path, error)) << error;
    PngPicture read;
    ASSERT_TRUE(ReadPng(path, read, error)) << error;
    ASSERT_EQ(read.width, 640);
    ASSERT_EQ(read.height, 200);
    // The frame holds colour numbers and the picture holds colours, so ShownColor translates each
    // pixel by the frame's mode and background before the two are compared.
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 640; ++x)
        ASSERT_EQ(read.At(x, y), ShownColor(frame, frame.Pixel(x, y))) << sixteen << " " << x << "," << y;
  }
}

TEST_F(PlotPng, AFailedWriteLeavesNothingBehindAndSaysWhy) {
  FrameBuffer frame;
  std::string error;
  EXPECT_FALSE(WritePng(frame, Path("no/such/folder/p.png"), error));
  EXPECT_FALSE(error.empty());
  // A folder in the file's place stays as it is.
  fs::create_directories(dir_ / "taken.png");
  error.clear();
  EXPECT_FALSE(WritePng(frame, Path("taken.png"), error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(fs::is_directory(dir_ / "taken.png"));
  int entries = 0;
  // Counts everything except the folder made above, so a partly written file under another name
  // would be noticed too.
  for (const auto& entry : fs::directory_iterator(dir_)) entries += entry.path().filename() != "taken.png";
  EXPECT_EQ(entries, 0);
}

TEST_F(PlotPng, FilesThatAreNotPicturesAreRefused) {
  FrameBuffer frame;
  std::string error;
  ASSERT_TRUE(WritePng(frame, Path("good.png"), error)) << error;
  std::ifstream in(Path("good.png"), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The first half still starts with a valid PNG signature, so the reader has to notice that the
  // rest is missing.
  WriteText("cut.png", bytes.substr(0, bytes.size() / 2));
  WriteText("text.png", "HX RECORDING\r\n");
  WriteText("empty.png", "");
  for (const char* name : {"cut.png", "text.png", "empty.png", "missing.png"}) {
    PngPicture picture;
    error.clear();
    EXPECT_FALSE(ReadPng(Path(name), picture, error)) << name;
    EXPECT_FALSE(error.empty()) << name;
  }
}

TEST_F(PlotPng, TheKnownRecordingGivesTheGoldenPicture) {
  const std::string font = "/usr/share/consolefonts/Uni2-VGA8.psf.gz";
  // The pictures are compared pixel by pixel, so text drawn in another font would count as a
  // difference.
  if (!fs::exists(font)) GTEST_SKIP() << font << " is not installed (console-setup-linux)";
  Settings settings;
  settings.font = font;
  const fs::path golden = SourceDir() / "tests/scope/golden";
  // The picture is titled with the file's name, as the Scope menu's OPEN does.
  fs::copy_file(golden / "PLOT3.CSV", dir_ / "PLOT3.CSV");
  const std::string out = Path("out.png");
  ASSERT_EQ(RenderScopeFileToPng(Path("PLOT3.CSV"), out, settings), 0);
  PngPicture made, expected;
  std::string error;
  ASSERT_TRUE(ReadPng(out, made, error)) << error;
  ASSERT_TRUE(ReadPng((golden / "PLOT3.PNG").string(), expected, error)) << error;
  // The loop below takes its bounds from `made` and uses them on `expected`, so the sizes have to
  // agree first.
  ASSERT_EQ(made.width, expected.width);
  ASSERT_EQ(made.height, expected.height);
  // Counts all differing pixels but names only the first five, so that a shifted picture does not
  // flood the output.
  int differing = 0;
  for (int y = 0; y < made.height; ++y)
    for (int x = 0; x < made.width; ++x)
      if (!(made.At(x, y) == expected.At(x, y)) && ++differing <= 5) ADD_FAILURE() << "pixel " << x << "," << y;
  EXPECT_EQ(differing, 0);
}

TEST_F(PlotPng, FilesThatCannotBePlottedEndWithStatusOne) {
  // Each file fails at a different point: a wrong first line, a sample count of 0, and no numbers
  // where the counts belong. MISSING.CSV is never written.
  WriteText("NOTREC.CSV", "SOMETHING ELSE\r\n2,1\r\n\"TIME\",\"A\"\r\n0,1\r\n.0005,2\r\n");
  WriteText("NOSAMPLES.CSV", "HX RECORDING\r\n0,4\r\n\"TIME\",\"A\"\r\n");
  WriteText("NONUMBERS.CSV", "HX RECORDING\r\nERR\r\n\"TIME\",\"A\"\r\n0,1\r\n");
  for (const char* name : {"MISSING.CSV", "NOTREC.CSV", "NOSAMPLES.CSV", "NONUMBERS.CSV"}) {
    const std::string out = Path(std::string(name) + ".png");
    EXPECT_EQ(RenderScopeFileToPng(Path(name), out, Settings{}), 1) << name;
    EXPECT_FALSE(fs::exists(out)) << name;
  }
}

}  // namespace
}  // namespace klvd
