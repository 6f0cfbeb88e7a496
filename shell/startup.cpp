/*
 * Takes a Program from its defaults to running communications in two stages. PrepareProgram works
 * without the configuration file: command line, defaults, adapter, colours and port map.
 * RunStartupSequence then reads the configuration and starts the link. The serial codes in
 * program.comm are overwritten in turn by the defaults, the configuration, the command line's
 * overrides and the start-up screen's choice, and only then mapped to real settings.
 * TakePortOptions only stores its overrides, so it has to run before RunStartupSequence.
 */
#include "shell/startup.h"

#include <unistd.h>

#include <climits>
#include <filesystem>
#include <iostream>

#include "base/text.h"
#include "drivelink/comm_setup.h"
#include "screen/mouse.h"
#include "screen/runtime_error.h"
#include "screen/terminal_window.h"
#include "shell/configuration.h"
#include "shell/main_screen.h"
#include "shell/program.h"
#include "shell/rescue.h"
#include "shell/startup_screen.h"

namespace klvd {

std::string NormalizeCommandLine(const std::string& raw) {
  // For a line of blanks only, the search gives npos; the minimum turns that into the length,
  // which substr accepts, and the result is empty.
  std::string text = raw.substr(std::min(raw.find_first_not_of(' '), raw.size()));
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

bool WantsUsage(const std::string& commandLine) {
  return commandLine == "?" || commandLine == "/?";
}

void ApplyCommandLine(Program& program, const std::string& commandLine) {
  program.commandLine = commandLine;
  // For "/VGA/LTEST.TXT" the search gives 4 and the file name is "TEST.TXT". Only a capital L
  // matches, so the line should have been through NormalizeCommandLine. A "/L" at the very end
  // starts batch mode with an empty name.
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
  // These 11 lines and the 4 above make the 15 that the header states; a switch added here changes
  // that number.
  static const char* kSwitchLines[] = {
      "/MONO  = MDA MONOCHROME",    "/HERC  = HERCULES MONOCHROME",
      "/CGAM  = CGA  w/ MONOCHROME", "/CGA   = CGA  w/ COLOR",
      "/MCGAM = MCGA w/ MONOCHROME", "/MCGA  = MCGA w/ COLOR",
      "/EGAM  = EGA  w/ MONOCHROME", "/EGAC  = EGA  w/ CGA COLOR",
      "/EGA   = EGA  w/ COLOR",      "/VGAM  = VGA  w/ MONOCHROME",
      "/VGA   = VGA  w/ COLOR",
  };
  for (const char* line : kSwitchLines) lines.push_back(indent + line);
  return lines;
}

std::string LoadServiceWord(const char* setting) {
  // Only null brings the default; a setting that is present but empty is kept as it is.
  return setting != nullptr ? std::string(setting) : std::string(kDefaultServiceWord);
}

std::string CurrentHomeDir() {
  std::error_code error;
  // The error_code form reports failure without throwing, for instance when the directory has been
  // removed; the root then stands in, and the slash is not doubled.
  std::string dir = std::filesystem::current_path(error).string();
  if (error) dir = "/";
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

void SetStartupDefaults(Program& program, const std::string& currentDir) {
  program.history = CommandHistory{};

  program.colors = ColorSet{};
  program.screen.SetTextColors(program.colors.NormalFg, program.colors.NormalBg);
  program.screen.Clear();

  program.screen.ShowCursor(true);
  program.screen.SetCursorShape(6, 7);

  program.HomeDir = currentDir;
  if (program.HomeDir.empty() || program.HomeDir.back() != '/') program.HomeDir += '/';

  MouseControl(program, 2);

  // Replaces the whole buffer, so the name, the type and the modified flag have to be set after
  // this line.
  program.editor = EditorBuffer{};
  program.editor.CurrentFileName = "SAMPLE";
  program.editor.DisplayName.clear();
  program.editor.DocumentType = "2";

  program.comm.BaudCode = "2";
  program.comm.ComPortCode = "1";
  program.comm.OfflinePrompt = "Offline>";
  program.CaptureActive = false;
  program.CaptureWrapped = false;
  program.editor.EditorModified = false;
}

void SetVideoDefaultColors(Program& program) {
  ColorSet& colors = program.colors;
  colors.NormalFg = 15;
  // Reads the adapter code, so DetectVideo must have run. ComputeAttributes has to follow before
  // the new colours count in the screen's attributes.
  colors.NormalBg = IsColorAdapter(program.video.AdapterCode) ? 1 : 0;
  colors.ReverseFg = 0;
  colors.ReverseBg = 7;
}

namespace {

// The start-up choice's serial settings.
void ApplyStartupChoice(Program& program, int choice) {
  CommSettings& comm = program.comm;
  // Only the codes change here; RunStartupSequence maps them afterwards. The offline choice leaves
  // the port code as configured.
  switch (choice) {
    case kStartCom1At9600:
    case kStartCom2At9600:
      comm.BaudCode = "2";
      comm.ComPortCode = choice == kStartCom1At9600 ? "1" : "2";
      comm.SkipAutobaudOnce = true;
      break;
    case kStartOffline:
      comm.BaudCode = "L";
      break;
    default:
      break;  // the configured values
  }
}

}  // namespace

// The lookup answers KLVD_COM1 from comDevices[0] and so on up the list, and gives null for a name
// past its end. ListSerialDevices supplies the machine's own devices for the map.
ComPortMap MapComPorts(const Settings& settings, bool simulateAll, const DeviceRoots& roots) {
  auto lookup = [&settings](const char* name) -> const char* {
    for (std::size_t i = 0; i < settings.comDevices.size(); ++i)
      if (name == "KLVD_COM" + std::to_string(i + 1)) return CString(settings.comDevices[i]);
    return nullptr;
  };
  return BuildComPortMap(simulateAll, lookup, ListSerialDevices(roots));
}

// The members are built in the order they are declared: machine ports, simulated ports over them,
// the log over both, then the platform that hands the logged ports to the Program. Reordering them
// in the class would use a layer before it exists.
MadeProgram::MadeProgram(Display& display, Keyboard& keyboard, MouseDevice& mouse, RealClock& clock,
                         const Settings& settings, SerialLog* log)
    : machinePorts_(clock, LockDirectorySetting(settings.lockDirectory),
                    SystemDeviceRoots(settings.sysfs)),
      ports_(clock, machinePorts_, SimulatedDriveConfig(settings.serviceWord)),
      loggedPorts_(ports_, log),
      platform_{display, keyboard, mouse, clock, loggedPorts_, settings},
      program_(platform_) {}

// Keep the order: the video switch is taken from the command line, the colours depend on the
// adapter found, and MapComPorts is given the device roots stored just before it.
void PrepareProgram(Program& program, const Settings& settings, bool simulateAll,
                    const std::string& commandLine) {
  program.branding.ServiceWord = LoadServiceWord(CString(settings.serviceWord));
  ApplyCommandLine(program, commandLine);
  SetStartupDefaults(program, CurrentHomeDir());
  DetectVideo(program, settings.noColor);
  SetVideoDefaultColors(program);
  ComputeAttributes(program.colors, program.screen);
  program.config.Devices = SystemDeviceRoots(settings.sysfs);
  program.config.ComPorts = MapComPorts(settings, simulateAll, program.config.Devices);
}

void TakeDeviceOption(ModernOptions& options, Settings& settings) {
  if (options.device.empty()) return;
  settings.comDevices[0] = options.device;
  // Replaces a port named in the options, so call this before TakePortOptions, which turns
  // options.port into the override.
  options.port = "COM1";
}

// An empty port or baud override means none: RunStartupSequence then keeps the configured code.
void TakePortOptions(Program& program, const ModernOptions& options) {
  program.PortCodeOverride = PortCodeForName(options.port);
  program.BaudCodeOverride = BaudCodeForRate(options.baud);
  program.AxisOverride = UpperCase(options.axis);
}

bool RunStartupSequence(Program& program) {
  ReadConfiguration(program);
  // Headless runs get the problem here as plain text; the others get it through
  // AnnounceConfigurationProblem once the main screen is drawn.
  if (program.config.ProblemsToStandardError && !program.config.UnreadableFile.empty())
    std::cerr << "kelvadrome: " << ConfigurationProblemText(program.config) << '\n';
  // Must follow ReadConfiguration, whose values these replace, and come before the start-up
  // screen, whose COM1 and COM2 choices replace both codes again.
  if (!program.PortCodeOverride.empty()) program.comm.ComPortCode = program.PortCodeOverride;
  if (!program.BaudCodeOverride.empty()) program.comm.BaudCode = program.BaudCodeOverride;
  TerminalReset(program);
  ComputeAttributes(program.colors, program.screen);
  program.screen.Clear();
  program.editor.CurrentFileName = "SAMPLE";
  SetDocumentType(program, "2");

  if (!program.batchMode) {
    int choice = ShowStartupScreen(program);
    // Quitting returns before the main screen is drawn and before communications start.
    if (choice == kStartQuit) return false;
    ApplyStartupChoice(program, choice);
  }

  MapBaudCode(program.comm.BaudCode, program.comm);
  // A copy is passed so that the argument is not the same string as program.comm.ComPortCode,
  // which MapPortCode can reach through program.
  std::string portCode = program.comm.ComPortCode;
  MapPortCode(program, portCode);
  DrawMainScreen(program);
  AnnounceRescueFiles(program);
  if (!program.config.ProblemsToStandardError) AnnounceConfigurationProblem(program);
  // The way out, among the opening notices: above the offline prompt, below
  // the port's notices (the drive's prompts follow).
  const bool showKeys = !program.batchMode;
  if (showKeys && program.comm.Offline) TerminalWrite(program, std::string("\r\n") + kWayOutNotice);
  StartCommunications(program, false);
  if (showKeys && !program.comm.Offline)
    TerminalWrite(program, kWayOutNotice + std::string("\r\n"));
  return true;
}

TakenTerminal::TakenTerminal(const Settings& settings) {
  std::string error;
  terminal_ = Terminal::Open(TerminalSettingsOf(settings), &error);
  // On failure the object still exists, but terminal() must not be used: it dereferences the null
  // pointer. Callers ask Taken() first.
  if (terminal_ == nullptr) {
    std::cerr << "kelvadrome: " << error << '\n';
    return;
  }
  clock_.AddWakeSource(terminal_.get());
  clock_.AddWakeSource(&terminal_->ResizeSource());
}

TakenTerminal::~TakenTerminal() { GiveBack(); }

void TakenTerminal::GiveBack() {
  // The destructor calls this again after an early give-back, and the null pointer ends that
  // second call. The clock outlives the terminal here, so its two wake sources are taken out
  // before the terminal is destroyed.
  if (terminal_ == nullptr) return;
  clock_.RemoveWakeSource(&terminal_->ResizeSource());
  clock_.RemoveWakeSource(terminal_.get());
  terminal_.reset();
}

}  // namespace klvd
