#include "shell/app.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "drivelink/port_map.h"
#include "platform/serial_ports.h"
#include "platform/terminal_probe.h"
#include "platform/termination.h"
#include "shell/plot_export.h"
#include "shell/automation.h"
#include "shell/batch.h"
#include "base/branding.h"
#include "shell/startup.h"

namespace klvd {

namespace {

bool NoColorSet() {
  const char* value = std::getenv("NO_COLOR");
  return value != nullptr && *value != '\0';
}

int PrintUsageScreen() {
  Branding branding;
  VideoState video = QueryDisplay(TerminalSupportsColor(), NoColorSet());
  for (const std::string& line : UsageLines(branding, video)) std::cout << line << '\n';
  std::cout.flush();
  return kExitOk;
}

}  // namespace

int RunApplication(const ModernOptions& options) {
  // Every mode, before any thread starts: a terminate signal then gives
  // back the port and the terminal wherever the program is.
  InstallTermination();
  if (!options.errors.empty()) {
    for (const std::string& error : options.errors) std::cerr << "kelvadrome: " << error << '\n';
    std::cerr << "Try 'kelvadrome --help'.\n";
    return kExitUsage;
  }
  if (options.help) {
    std::cout << ModernOptionsHelp("kelvadrome");
    return kExitOk;
  }
  if (options.version) {
    Branding branding;
    std::cout << branding.ProductTitle << " " << branding.VersionText << '\n';
    return kExitOk;
  }
  if (options.listPorts) {
    ComPortMap map = BuildComPortMap(options.sim, [](const char* name) { return std::getenv(name); },
                                     ListSerialDevices());
    PortSurvey survey;
    survey.lockDirectory = LockDirectorySetting();
    for (const std::string& line : DescribeComPorts(map, survey)) std::cout << line << '\n';
    return kExitOk;
  }
  if (!options.plotFile.empty()) return RenderScopeFileToPng(options.plotFile, options.pngFile);
  if (WantsAutomation(options)) return RunAutomation(options);
  std::string commandLine = NormalizeCommandLine(options.dosCommandLine);
  if (WantsUsage(commandLine)) return PrintUsageScreen();
  if (commandLine.find("/L") != std::string::npos && !HaveTerminal())
    return RunHeadlessBatch(options, commandLine);
  return RunInteractive(options, commandLine);
}

}  // namespace klvd
