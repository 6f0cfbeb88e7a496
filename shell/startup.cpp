#include "shell/startup.h"

#include <filesystem>
#include <iostream>

#include "drivelink/comm_setup.h"
#include "screen/mouse.h"
#include "screen/terminal_window.h"
#include "shell/configuration.h"
#include "shell/main_screen.h"
#include "shell/program.h"
#include "shell/rescue.h"
#include "shell/startup_screen.h"

namespace klvd {

std::string LoadServiceWord(const char* setting) {
  return setting != nullptr ? std::string(setting) : std::string(kDefaultServiceWord);
}

std::string CurrentHomeDir() {
  std::error_code error;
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

  program.editor = EditorBuffer{};
  program.editor.CurrentFileName = "SAMPLE";
  program.editor.DisplayName.clear();
  program.editor.DocumentType = DocumentKind::AllVariables;

  program.comm.BaudCode = BaudRate::Rate9600;
  program.comm.ComPortCode = ComPort::Com1;
  program.comm.OfflinePrompt = "Offline>";
  program.CaptureActive = false;
  program.CaptureWrapped = false;
  program.editor.EditorModified = false;
}

void SetVideoDefaultColors(Program& program) {
  ColorSet& colors = program.colors;
  colors.NormalFg = 15;
  colors.NormalBg = IsColorAdapter(program.video.AdapterCode) ? 1 : 0;
  colors.ReverseFg = 0;
  colors.ReverseBg = 7;
}

namespace {

// The start-up choice's serial settings.
void ApplyStartupChoice(Program& program, int choice) {
  CommSettings& comm = program.comm;
  switch (choice) {
    case kStartCom1At9600:
    case kStartCom2At9600:
      comm.BaudCode = BaudRate::Rate9600;
      comm.ComPortCode = choice == kStartCom1At9600 ? ComPort::Com1 : ComPort::Com2;
      comm.SkipAutobaudOnce = true;
      break;
    case kStartOffline:
      comm.BaudCode = BaudRate::Offline;
      break;
    default:
      break;  // the configured values
  }
}

}  // namespace

bool RunStartupSequence(Program& program, const LineOptions& line) {
  // The configuration file, its problem said at once when nothing shows it.
  ReadConfiguration(program);
  if (program.config.ProblemsToStandardError && !program.config.UnreadableFile.empty())
    std::cerr << "kelvadrome: " << ConfigurationProblemText(program.config) << '\n';
  // The command line's port and rate win over the configured ones.
  if (line.portCode) program.comm.ComPortCode = *line.portCode;
  if (line.baudCode) program.comm.BaudCode = *line.baudCode;
  // The terminal window and the colours the configuration gave.
  TerminalReset(program);
  ComputeAttributes(program.colors, program.screen);
  program.screen.Clear();
  // The editor starts on the sample file, a file of variables.
  program.editor.CurrentFileName = "SAMPLE";
  SetDocumentType(program, DocumentKind::AllVariables);

  // The start-up screen's choice of port and rate (batch mode asks nothing).
  if (!program.batchMode) {
    int choice = ShowStartupScreen(program);
    if (choice == kStartQuit) return false;
    ApplyStartupChoice(program, choice);
  }

  // The serial settings the codes stand for.
  MapBaudCode(program.comm.BaudCode, program.comm);
  MapPortCode(program, program.comm.ComPortCode);
  // The main screen and the notices of what an earlier run left behind.
  DrawMainScreen(program);
  AnnounceRescueFiles(program);
  if (!program.config.ProblemsToStandardError) AnnounceConfigurationProblem(program);
  // The way out, among the opening notices: above the offline prompt, below
  // the port's notices (the drive's prompts follow).
  const bool showKeys = !program.batchMode;
  if (showKeys && program.comm.Offline) TerminalWrite(program, std::string("\r\n") + kWayOutNotice);
  // The port opened and the drive woken.
  StartCommunications(program, false);
  if (showKeys && !program.comm.Offline)
    TerminalWrite(program, kWayOutNotice + std::string("\r\n"));
  return true;
}

}  // namespace klvd
