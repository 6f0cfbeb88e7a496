#include "shell/commands.h"

#include <algorithm>

#include "drivelink/axis.h"
#include "drivelink/capture.h"
#include "drivelink/comm_setup.h"
#include "drivelink/exchange.h"
#include "drivelink/receive.h"
#include "drivelink/serial.h"
#include "drivelink/terminal_mode.h"
#include "drivelink/transmit.h"
#include "editor/editor_buffer.h"
#include "editor/editor_view.h"
#include "editor/listing.h"
#include "scope/save_to_disk.h"
#include "scope/scope_menu.h"
#include "screen/dialogs.h"
#include "screen/keys.h"
#include "screen/terminal_window.h"
#include "setup/drive_test.h"
#include "setup/feedback_screen.h"
#include "setup/opmode.h"
#include "setup/resolver_zero.h"
#include "shell/configuration.h"
#include "shell/editor_commands.h"
#include "shell/main_screen.h"
#include "shell/program.h"
#include "shell/utility_screens.h"

namespace klvd {

namespace {

const std::string kQuote = "\"";

// Operations of the commands that are only a few calls.

void ShowMessage(Program& program, const std::string& text) {
  ShowMessage(program, text, 35);
}

void EditBuffer(Program& program) {
  RunEditor(program, program.branding.CompanyName, program.branding.ProductTitle);
  CheckEditorModified(program);
}

// Variables go back to the drive after editing, unless there is no drive.
void TransmitUnlessOffline(Program& program) {
  if (!program.comm.Offline) TransmitEditor(program);
}

// What follows the editor: variables are transmitted, capture data is not.
enum class AfterEdit { Keep, Transmit };

void EditThen(Program& program, AfterEdit after) {
  EditBuffer(program);
  if (after == AfterEdit::Transmit) TransmitUnlessOffline(program);
}

// EDIT of a menu: the editor on what the buffer holds, as type `type`.
int EditAs(Program& program, DocumentKind type, AfterEdit after) {
  SetDocumentType(program, type);
  EditThen(program, after);
  RePrompt(program);
  return 0;
}

// OPEN of a menu: a file of type `type` into the editor; the type stays as
// it was when nothing is loaded.
int OpenAs(Program& program, DocumentKind type, AfterEdit after) {
  CheckEditorModified(program);
  const DocumentKind remembered = program.editor.DocumentType;
  SetDocumentType(program, type);
  if (OpenFromDisk(program)) {
    EditThen(program, after);
  } else {
    SetDocumentType(program, remembered);
  }
  RePrompt(program);
  return 0;
}

int RunVariablesEdit(Program& program) {
  return EditAs(program, DocumentKind::AllVariables, AfterEdit::Transmit);
}

int RunVariablesNew(Program& program) {
  CheckEditorModified(program);
  SetDocumentType(program, DocumentKind::AllVariables);
  ClearEditor(program.editor);
  EditThen(program, AfterEdit::Transmit);
  RePrompt(program);
  return 0;
}

int RunVariablesOpen(Program& program) {
  return OpenAs(program, DocumentKind::AllVariables, AfterEdit::Transmit);
}

int RunVariablesReceive(Program& program) {
  CheckEditorModified(program);
  SetDocumentType(program, DocumentKind::AllVariables);
  if (ReceiveFromDrive(program)) {
    EditBuffer(program);
    TransmitEditor(program);
  }
  RePrompt(program);
  return 0;
}

int RunCaptureStart(Program& program) {
  std::string answer = "Y";
  AskYesNo(program, "IS IT OK TO START COMMUNICATIONS CAPTURE ?", answer, program.colors.NormalAttr,
           program.colors.ReverseAttr, 2);
  if (answer == "Y") {
    CheckEditorModified(program);
    SetDocumentType(program, DocumentKind::CaptureData);
    StartCapture(program);
    RePrompt(program);
  }
  return 0;
}

int RunCaptureStop(Program& program) {
  SetDocumentType(program, DocumentKind::CaptureData);
  StopCapture(program);
  EditBuffer(program);
  RePrompt(program);
  return 0;
}

int RunCaptureSave(Program& program) {
  if (!program.CaptureActive) {
    CheckEditorModified(program);
    return 0;
  }
  SetDocumentType(program, DocumentKind::CaptureData);
  StopCapture(program);
  if (IsEditorEmpty(program.editor)) {
    ShowMessage(program, "SORRY - THE BUFFER IS EMPTY !");
  } else {
    SaveToDisk(program);
  }
  RePrompt(program);
  return 0;
}

// OPEN TL and RECEIVE TL end with an empty editor holding a drive program.
void ClearAfterTl(Program& program) {
  ClearEditor(program.editor);
  SetDocumentType(program, DocumentKind::DriveProgram);
  RePrompt(program);
}

int RunOpenTl(Program& program) {
  CheckEditorModified(program);
  SetDocumentType(program, DocumentKind::TlVariables);
  if (OpenFromDisk(program)) {
    TlEditorStep(program);
    TransmitUnlessOffline(program);
  }
  ClearAfterTl(program);
  return 0;
}

int RunReceiveTl(Program& program) {
  CheckEditorModified(program);
  SetDocumentType(program, DocumentKind::TlVariables);
  if (ReceiveFromDrive(program)) {
    TlEditorStep(program);
    TransmitEditor(program);
  }
  ClearAfterTl(program);
  return 0;
}

int RunVariablesSave(Program& program) {
  if (IsEditorEmpty(program.editor)) {
    ShowMessage(program, "SORRY - THE BUFFER IS EMPTY !");
  } else {
    SaveToDisk(program);
  }
  return 0;
}

// PRINT of a menu: the listing of what the editor holds.
int PrintBuffer(Program& program) {
  if (IsEditorEmpty(program.editor)) {
    ShowMessage(program, " SORRY - THE EDITOR IS EMPTY !");
  } else {
    PrintListing(program);
    RePrompt(program);
  }
  return 0;
}

int RunCaptureEdit(Program& program) {
  return EditAs(program, DocumentKind::CaptureData, AfterEdit::Keep);
}

int RunCaptureOpen(Program& program) {
  return OpenAs(program, DocumentKind::CaptureData, AfterEdit::Keep);
}

int ReopenVariablesMenu(Program&) { return 1; }
int ReopenCaptureMenu(Program&) { return 2; }
int ReopenScopeMenu(Program&) { return 3; }
int ReopenSetupMenu(Program&) { return 4; }

// Runs a command that leaves nothing to the dispatch.
template <auto operation>
int Run(Program& program) {
  operation(program);
  return 0;
}

template <auto operation>
int RunThenScopeMenu(Program& program) {
  operation(program);
  return 3;
}

int RunResolverZero(Program& program) {
  RunResolverZeroing(program, program.branding.ServiceWord);
  return 0;
}

int RunDriveTestInModeZero(Program& program) {
  RequireOpmodeZero(program, RunDriveTest);
  return 0;
}

int RunDriveFeedbackInModeZero(Program& program) {
  RequireOpmodeZero(program, ShowDriveFeedback);
  return 0;
}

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

int RunPrintTl(Program& program) {
  CheckEditorModified(program);
  SetDocumentType(program, DocumentKind::TlVariables);
  if (OpenFromDisk(program)) PrintListing(program);
  ClearEditor(program.editor);
  RePrompt(program);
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
  const Guard capture{GuardKind::Capture};
  const Guard offline{GuardKind::Offline};
  static const std::vector<Command> table = {
      {10, {{GuardKind::TypeUnlessEmpty, DocumentKind::AllVariables}, capture}, RunVariablesEdit},
      {11, {capture}, RunVariablesNew},
      {12, {capture}, RunVariablesOpen},
      {13, {offline, capture}, RunVariablesReceive},
      {14, {{GuardKind::TypeAlways, DocumentKind::AllVariables}}, RunVariablesSave},
      {15, {}, ReopenVariablesMenu},
      {16, {{GuardKind::TypeAlways, DocumentKind::AllVariables}}, PrintBuffer},
      {17, {}, RunDosShell},
      {18, {}, ReopenVariablesMenu},
      {19, {}, RunConfirmExit},
      {20, {{GuardKind::TypeUnlessEmpty, DocumentKind::CaptureData}, capture}, RunCaptureEdit},
      {21, {offline, capture}, RunCaptureStart},
      {22, {{GuardKind::CaptureNotActive}}, RunCaptureStop},
      {23, {}, RunCaptureOpen},
      {24, {{GuardKind::TypeAlways, DocumentKind::CaptureData}}, RunCaptureSave},
      {25, {}, ReopenCaptureMenu},
      {26, {{GuardKind::TypeAlways, DocumentKind::CaptureData}}, PrintBuffer},
      {27, {}, RunDosShell},
      {28, {}, ReopenCaptureMenu},
      {29, {}, RunConfirmExit},
      {30, {{GuardKind::TypeAlways, DocumentKind::ScopeData}}, Run<PlotScopeData>},
      {31, {capture}, Run<OpenScopeFile>},
      {32, {offline, capture}, Run<ReceiveScopeData>},
      {33, {{GuardKind::TypeAlways, DocumentKind::ScopeData}, capture}, Run<ViewScopeData>},
      {34, {{GuardKind::TypeAlways, DocumentKind::ScopeData}}, Run<SaveScopeFile>},
      {35, {}, RunThenScopeMenu<ShowSpreadsheetHelp>},
      {36, {}, ReopenScopeMenu},
      {37, {}, RunThenScopeMenu<ShowPlotPrintingHelp>},
      {38, {}, RunDosShell},
      {39, {}, ReopenScopeMenu},
      {300, {}, RunConfirmExit},
      {40, {offline}, Run<SetDriveOpmode>},
      {41, {offline}, RunResolverZero},
      {42, {offline}, Run<RunDriveTune>},
      {43, {offline}, RunDriveTestInModeZero},
      {44, {offline}, RunDriveFeedbackInModeZero},
      {45, {}, ReopenSetupMenu},
      {46, {}, RunViewTlFile},
      {47, {capture}, RunOpenTl},
      {48, {offline, capture}, RunReceiveTl},
      {49, {capture}, RunPrintTl},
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
          ShowMessage(program, "THE EDITOR IS CURRENTLY FILLED WITH: " + editor.TypeDescription,
                           37);
          return 1;
        }
        break;
      case GuardKind::Capture:
        if (program.CaptureActive) {
          ErrorTone(program);
          ShowMessage(program,
                           "ERROR - THE CAPTURE MODE IS STILL ACTIVE. " + std::string(" FIRST SELECT ") +
                               kQuote + "CAPTURE - STOP CAPTURE" + kQuote + " TO" +
                               " END THE CURRENT CAPTURE SESSION.",
                           41);
          return 2;
        }
        break;
      case GuardKind::CaptureNotActive:
        if (!program.CaptureActive) {
          ShowMessage(program, "ERROR - THE CAPTURE MODE IS NOT ACTIVE", 38);
          return 2;
        }
        break;
      case GuardKind::Offline:
        if (program.comm.Offline) {
          ErrorTone(program);
          ShowMessage(program,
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
