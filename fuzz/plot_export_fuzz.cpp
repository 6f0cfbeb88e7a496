// Arbitrary bytes as the scope file of --plot, rendered to a PNG end to end:
// the run ends with 0 and a complete PNG, or with 1 and no picture.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "fuzz/fuzz_kit.h"
#include "shell/plot_export.h"

using klvd::fuzz::Require;

namespace {

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 65536) return 0;
  // The reasons for a refused file would fill the fuzzer's log.
  static std::streambuf* const quiet = [] {
    std::cerr.rdbuf(nullptr);
    return nullptr;
  }();
  (void)quiet;
  const std::string csv = klvd::fuzz::ScratchDir() + "SCOPE.CSV";
  const std::string png = klvd::fuzz::ScratchDir() + "scope.png";
  std::remove(png.c_str());
  std::ofstream(csv, std::ios::binary)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

  const int status = klvd::RenderScopeFileToPng(csv, png, klvd::Settings{});
  Require(status == 0 || status == 1);
  const std::string picture = Contents(png);
  if (status == 0) {
    Require(picture.rfind("\x89PNG\r\n\x1a\n", 0) == 0);
    Require(picture.find("IEND") != std::string::npos);
  } else {
    Require(picture.empty());
  }
  return 0;
}
