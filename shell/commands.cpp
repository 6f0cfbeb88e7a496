#include "shell/commands.h"

#include <algorithm>

#include "drivelink/axis.h"
#include "drivelink/comm_setup.h"
#include "drivelink/exchange.h"
#include "drivelink/serial.h"
#include "drivelink/terminal_mode.h"
#include "drivelink/terminal_window.h"
#include "editor/editor_buffer.h"
#include "screen/dialogs.h"
#include "screen/keys.h"
#include "shell/configuration.h"
#include "shell/editor_commands.h"
#include "shell/main_screen.h"
#include "shell/program.h"
#include "shell/utility_screens.h"

namespace klvd {

namespace {

const std::string kQuote = "\"";

void ShowGuardMessage(Program& program, const std::string& text, int width) {
  std::string key;
  MessageBox(program, text, key, width, program.colors.NormalAttr, program.colors.ReverseAttr, 2);
}

// Operations of the commands that are only a few calls.

int ReopenVariablesMenu(Program&) { return 1; }
int ReopenCaptureMenu(Program&) { return 2; }
int ReopenScopeMenu(Program&) { return 3; }
int ReopenSetupMenu(Program&) { return 4; }

int RunDosShell(Program& program) {
  DosShell(program);
  return 0;
}

int RunConfirmExit(Program& program) {
  ExitSteps steps;
  steps.checkEditorModified = CheckEditorModified;
  steps.closeSerialPort = [](Program& p) { ComClose(p); };
  if (ConfirmExit(program, steps)) program.ExitRequested = true;
  return 0;
}

int RunViewTlFile(Program& program) {
  ViewTlFile(program);
  return 0;
}

int RunSelectAxis(Program& program) {
  SelectAxis(program);
  return 0;
}

int RunSelectCommunications(Program& program) {
  SelectCommunications(program);
  RestartNotice(program);
  RePrompt(program);
  return 0;
}

int RunSelectScreenColors(Program& program) {
  SelectScreenColors(program);
  DrawMainScreen(program);
  RestartNotice(program);
  RePrompt(program);
  return 0;
}

int RunSaveConfiguration(Program& program) {
  SaveConfiguration(program);
  RePrompt(program);
  return 0;
}

int RunDriveHelp(Program& program) {
  ViewDriveHelp(program, 1);
  return 0;
}

int RunIntroHelp(Program& program) {
  ViewIntroHelp(program, 1);
  return 0;
}

int RunRecallCommand(Program& program) {
  RecallCommand(program);
  return 0;
}

int RunErrorHistory(Program& program) {
  ShowErrorHistory(program);
  return 0;
}

}  // namespace

const std::vector<Command>& CommandTable() {
  static const std::vector<Command> table = {
      {15, {}, ReopenVariablesMenu},
      {17, {}, RunDosShell},
      {18, {}, ReopenVariablesMenu},
      {19, {}, RunConfirmExit},
      {25, {}, ReopenCaptureMenu},
      {27, {}, RunDosShell},
      {28, {}, ReopenCaptureMenu},
      {29, {}, RunConfirmExit},
      {36, {}, ReopenScopeMenu},
      {38, {}, RunDosShell},
      {39, {}, ReopenScopeMenu},
      {300, {}, RunConfirmExit},
      {45, {}, ReopenSetupMenu},
      {46, {}, RunViewTlFile},
      {50, {}, RunSelectAxis},
      {51, {}, RunSelectCommunications},
      {52, {}, RunSelectScreenColors},
      {53, {}, RunSaveConfiguration},
      {60, {}, RunDriveHelp},
      {61, {}, RunIntroHelp},
      {62, {}, RunRecallCommand},
      {63, {}, RunErrorHistory},
      {99, {}, RunConfirmExit},
  };
  return table;
}

const Command* FindCommand(int code) {
  const std::vector<Command>& table = CommandTable();
  auto found = std::find_if(table.begin(), table.end(),
                            [code](const Command& c) { return c.code == code; });
  return found == table.end() ? nullptr : &*found;
}

int CheckGuards(Program& program, const std::vector<Guard>& guards) {
  const EditorBuffer& editor = program.editor;
  for (const Guard& guard : guards) {
    switch (guard.kind) {
      case GuardKind::TypeUnlessEmpty:
      case GuardKind::TypeAlways:
        if (editor.DocumentType != guard.type &&
            (guard.kind == GuardKind::TypeAlways || !IsEditorEmpty(editor))) {
          ShowGuardMessage(program, "THE EDITOR IS CURRENTLY FILLED WITH: " + editor.TypeDescription,
                           37);
          return 1;
        }
        break;
      case GuardKind::Capture:
        if (program.CaptureActive) {
          ErrorTone(program);
          ShowGuardMessage(program,
                           "ERROR - THE CAPTURE MODE IS STILL ACTIVE. " + std::string(" FIRST SELECT ") +
                               kQuote + "CAPTURE - STOP CAPTURE" + kQuote + " TO" +
                               " END THE CURRENT CAPTURE SESSION.",
                           41);
          return 2;
        }
        break;
      case GuardKind::CaptureNotActive:
        if (!program.CaptureActive) {
          ShowGuardMessage(program, "ERROR - THE CAPTURE MODE IS NOT ACTIVE", 38);
          return 2;
        }
        break;
      case GuardKind::Offline:
        if (program.comm.Offline) {
          ErrorTone(program);
          ShowGuardMessage(program,
                           "SORRY - YOU ARE CURRENTLY OFFLINE.   " + std::string("SELECT ") + kQuote +
                               "OPTIONS-COMMUNICATIONS" + kQuote + " TO " +
                               "ENABLE COMMUNICATIONS WITH THE " + program.branding.DriveShort + ".",
                           37);
          return 5;
        }
        break;
    }
  }
  return 0;
}

void RePrompt(Program& program) { SendToDrive(program, "\r"); }

void RestartNotice(Program& program) {
  std::string second = "  CHANGE TO TAKE PLACE ON THE NEXT POWERUP  ";
  TerminalAnnounce(program, "SELECT " + kQuote + "OPTIONS-SAVE CONFIGURATION" + kQuote + " FOR THIS",
                   second);
}

}  // namespace klvd
