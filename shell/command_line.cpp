/*
 * Turns the DOS-style line into the program's batch settings and builds the usage text. The tests
 * for "?" and "/L" are exact, so the line must pass through NormalizeCommandLine first.
 */
#include "shell/command_line.h"

#include <algorithm>

#include "base/text.h"

namespace klvd {

std::string NormalizeCommandLine(const std::string& raw) {
  // For an empty or all-blank line the search gives npos; min brings it down to the size, so
  // substr returns an empty string instead of throwing.
  return UpperCase(raw.substr(std::min(raw.find_first_not_of(' '), raw.size())));
}

bool WantsUsage(const std::string& commandLine) {
  return commandLine == "?" || commandLine == "/?";
}

void ApplyCommandLine(Program& program, const std::string& commandLine) {
  program.commandLine = commandLine;
  // The first "/L" counts: "/VGA /LAXIS.DVA" gives the file name "AXIS.DVA". A blank after "/L"
  // becomes part of the name.
  std::string::size_type at = commandLine.find("/L");
  program.batchMode = at != std::string::npos;
  program.batchFileName = program.batchMode ? commandLine.substr(at + 2) : "";
}

std::vector<std::string> UsageLines(const Branding& b, const VideoState& video) {
  const std::string indent(7, ' ');
  std::vector<std::string> lines = {
      "",
      b.ProductTitle + "  Version " + b.VersionText + " by " + b.CompanyName,
      "Usage: " + b.ShortName + " [/<videomode>]",
      indent + "(Detected: " + video.AdapterDescription + ")",
  };
  static const char* kSwitchLines[] = {
      "/MONO  = MDA MONOCHROME",     "/HERC  = HERCULES MONOCHROME", "/CGAM  = CGA  w/ MONOCHROME",
      "/CGA   = CGA  w/ COLOR",      "/MCGAM = MCGA w/ MONOCHROME",  "/MCGA  = MCGA w/ COLOR",
      "/EGAM  = EGA  w/ MONOCHROME", "/EGAC  = EGA  w/ CGA COLOR",   "/EGA   = EGA  w/ COLOR",
      "/VGAM  = VGA  w/ MONOCHROME", "/VGA   = VGA  w/ COLOR",
  };
  for (const char* line : kSwitchLines) lines.push_back(indent + line);
  return lines;
}

}  // namespace klvd
