// The program's own names, read by every screen, message and file name.
#pragma once

#include <string>

namespace klvd {

// The service word's value when KLVD_SERVICE_WORD is not set.
inline constexpr const char* kDefaultServiceWord = "TARNLEY";

struct Branding {
  std::string ServiceWord = kDefaultServiceWord;  // main reads KLVD_SERVICE_WORD
  std::string DriveName = "Halvex Unit";
  std::string DriveShort = "HX";
  std::string ProductTitle = "HX Kelvadrome";
  std::string ShortName = "KLVD";
  // The maker's name is held twice; the status line and about box read the
  // second.
  std::string CompanyName = "BRAXEN AUTOMATION";
  std::string CompanyName2 = "BRAXEN AUTOMATION";
  std::string VersionText = "2.10";
  std::string ReleaseDate = " DECEMBER 20, 1994";
};

}  // namespace klvd
