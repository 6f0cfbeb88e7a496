// Whole files as strings, for tests that check what was written to the byte
// and for fixtures that lay a file down before the code under test reads it.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace klvd::test {

// Every byte of the file at `path`; empty when there is none or it cannot be
// read.
inline std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// `bytes`, NULs and all, as the whole of the file at `path`, made or cut short.
inline void WriteBytes(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace klvd::test
