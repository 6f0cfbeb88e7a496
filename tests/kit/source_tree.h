// The checkout the tests were built from, for tests that read its files (the
// README, the manual page, the help files and sample files).
#pragma once

#include <cstdlib>
#include <filesystem>

namespace klvd::test {

// KLVD_SOURCE_DIR as ctest sets it, else the folder this header sits two
// levels below (tests/kit/).
inline std::filesystem::path SourceDir() {
  if (const char* dir = std::getenv("KLVD_SOURCE_DIR")) return dir;
  return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();
}

}  // namespace klvd::test
