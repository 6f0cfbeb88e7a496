#include "shell/app.h"

#include <cstdio>
#include <iostream>

#include "base/branding.h"
#include "drivelink/port_map.h"
#include "platform/serial_ports.h"
#include "platform/terminal_probe.h"
#include "platform/termination.h"
#include "shell/automation.h"
#include "shell/batch.h"
#include "shell/command_mode.h"
#include "shell/json_report.h"
#include "shell/plot_export.h"
#include "shell/scope_mode.h"
#include "shell/startup.h"
#include "shell/watch.h"

namespace klvd {

namespace {

int PrintUsageScreen(const Settings& settings) {
  Branding branding;
  VideoState video = QueryDisplay(TerminalSupportsColor(ValueOr(settings.term, "")), settings.noColor);
  for (const std::string& line : UsageLines(branding, video)) std::cout << line << '\n';
  std::cout.flush();
  return kExitOk;
}

int ListComPorts(const ModernOptions& options, const Settings& settings) {
  PortSurvey survey;
  survey.roots = SystemDeviceRoots(settings.sysfs);
  survey.lockDirectory = LockDirectorySetting(settings.lockDirectory);
  ComPortMap map = MapComPorts(settings, options.sim, survey.roots);
  const std::vector<ComPortReport> ports = SurveyComPorts(map, survey);
  if (options.json) {
    std::cout << PortsJson(ports) << '\n';
    return kExitOk;
  }
  for (const std::string& line : DescribeComPorts(ports)) std::cout << line << '\n';
  return kExitOk;
}

int RunMode(const ModernOptions& given, const Settings& environment) {
  if (!given.errors.empty()) {
    for (const std::string& error : given.errors) std::cerr << "kelvadrome: " << error << '\n';
    std::cerr << "Try 'kelvadrome --help'.\n";
    return kExitUsage;
  }
  ModernOptions options = given;
  Settings settings = environment;
  TakeDeviceOption(options, settings);
  if (options.help) {
    std::cout << ModernOptionsHelp("kelvadrome");
    return kExitOk;
  }
  if (options.version) {
    Branding branding;
    std::cout << branding.ProductTitle << " " << branding.VersionText << '\n';
    return kExitOk;
  }
  if (WantsCommands(options)) return RunCommandMode(options, settings);
  if (WantsScope(options)) return RunScopeMode(options, settings);
  if (options.listPorts) return ListComPorts(options, settings);
  if (WantsWatch(options)) return RunWatchMode(options, settings);
  if (!options.plotFile.empty())
    return RenderScopeFileToPng(options.plotFile, options.pngFile, settings);
  if (WantsAutomation(options)) return RunAutomation(options, settings);
  std::string commandLine = NormalizeCommandLine(options.dosCommandLine);
  if (WantsUsage(commandLine)) return PrintUsageScreen(settings);
  if (commandLine.find("/L") != std::string::npos && !HaveTerminal())
    return RunHeadlessBatch(options, settings, commandLine);
  return RunInteractive(options, settings, commandLine);
}

}  // namespace

int RunApplication(const ModernOptions& options, const Settings& settings) {
  // Every mode, before any thread starts: a terminate signal then gives
  // back the port and the terminal wherever the program is. Without the
  // handlers the run goes on as it can, and says so.
  if (const std::string failure = InstallTermination(); !failure.empty())
    std::cerr << "kelvadrome: " << failure << '\n';
  const int status = RunMode(options, settings);
  // An output closed after the last wait (the listing written into a
  // `head` that has gone) ends the run as the signal says, not as done.
  ActOnTerminateSignal();
  return status;
}

}  // namespace klvd
