#include "shell/app.h"

#include <iostream>
#include <string>
#include <vector>

#include "base/branding.h"
#include "drivelink/port_map.h"
#include "platform/serial_ports.h"
#include "platform/terminal_probe.h"
#include "platform/termination.h"
#include "screen/video.h"
#include "shell/automation.h"
#include "shell/batch.h"
#include "shell/command_line.h"
#include "shell/command_mode.h"
#include "shell/exit_status.h"
#include "shell/interactive.h"
#include "shell/json_report.h"
#include "shell/plot_export.h"
#include "shell/scope_mode.h"
#include "shell/session.h"
#include "shell/watch.h"

namespace klvd {

namespace {

int PrintHelp(const ModernOptions&, const Settings&) {
  std::cout << ModernOptionsHelp("kelvadrome");
  return kExitOk;
}

int PrintVersion(const ModernOptions&, const Settings&) {
  Branding branding;
  std::cout << branding.ProductTitle << " " << branding.VersionText << '\n';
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

int ExportPlot(const ModernOptions& options, const Settings& settings) {
  return RenderScopeFileToPng(options.plotFile, options.pngFile, settings);
}

bool WantsUsageScreen(const ModernOptions& options) {
  return WantsUsage(NormalizeCommandLine(options.dosCommandLine));
}

int PrintUsageScreen(const ModernOptions&, const Settings& settings) {
  Branding branding;
  VideoState video =
      QueryDisplay(TerminalSupportsColor(ValueOr(settings.term, "")), settings.noColor);
  for (const std::string& line : UsageLines(branding, video)) std::cout << line << '\n';
  std::cout.flush();
  return kExitOk;
}

struct Mode {
  bool (*wanted)(const ModernOptions& options);
  int (*run)(const ModernOptions& options, const Settings& settings);
};

// The modes in the order they are chosen: the first one the options ask for
// is the run's; the full screen when none is.
constexpr Mode kModes[] = {
    {[](const ModernOptions& o) { return o.help; }, PrintHelp},
    {[](const ModernOptions& o) { return o.version; }, PrintVersion},
    {WantsCommands, RunCommandMode},
    {WantsScope, RunScopeMode},
    {[](const ModernOptions& o) { return o.listPorts; }, ListComPorts},
    {WantsWatch, RunWatchMode},
    {[](const ModernOptions& o) { return !o.plotFile.empty(); }, ExportPlot},
    {WantsAutomation, RunAutomation},
    {WantsUsageScreen, PrintUsageScreen},
    {WantsHeadlessBatch, RunHeadlessBatch},
};

int RunMode(const ModernOptions& options, const Settings& environment) {
  // Options that could not be taken end the run before anything is opened.
  if (!OptionsTaken(options, std::cerr)) {
    std::cerr << "Try 'kelvadrome --help'.\n";
    return kExitUsage;
  }
  // The device of the command line stands as COM1 of this run only.
  Settings settings = environment;
  UseDeviceAsCom1(options.line, settings);
  for (const Mode& mode : kModes)
    if (mode.wanted(options)) return mode.run(options, settings);
  return RunInteractive(options, settings);
}

}  // namespace

int RunApplication(const ModernOptions& options, const Settings& settings) {
  // Every mode, before any thread starts: a terminate signal then gives
  // back the port and the terminal wherever the program is. Without the
  // handlers the run goes on as it can, and says so.
  if (const std::string failure = InstallTermination(); !failure.empty())
    std::cerr << "kelvadrome: " << failure << '\n';
  // The one mode the options ask for.
  const int status = RunMode(options, settings);
  // An output closed after the last wait (the listing written into a
  // `head` that has gone) ends the run as the signal says, not as done.
  ActOnTerminateSignal();
  return status;
}

}  // namespace klvd
