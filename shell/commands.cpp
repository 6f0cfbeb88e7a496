/*
 * Builds the bar's menus as a table that ties a code, guards and an operation to each entry, and
 * supplies most of those operations. A key or menu choice becomes a code, FindCommand turns the
 * code into a Command, CheckGuards decides whether it may run, and the caller then calls its
 * function pointer with the Program. The operations share the editor buffer and its document type,
 * the capture flag and the offline flag. Several of them rely on their guards having passed and do
 * not test again, so CheckGuards must come before the operation.
 */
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

// A std::string rather than a literal, because two literals cannot be joined with + and the
// messages below are built that way.
const std::string kQuote = "\"";

// Operations of the commands that are only a few calls.

void ShowMessage(Program& program, const std::string& text) {
  // The third argument selects the overload declared outside this file, so this is not a call to
  // itself.
  ShowMessage(program, text, 35);
}

// The check follows the editor at once, so changed text is dealt with before a caller transmits
// the buffer or changes its type.
void EditBuffer(Program& program) {
  RunEditor(program, program.branding.CompanyName, program.branding.ProductTitle);
  CheckEditorModified(program);
}

// Variables go back to the drive after editing, unless there is no drive.
void TransmitUnlessOffline(Program& program) {
  // For the commands that may also run offline, such as VARIABLES EDIT and OPEN TL. The RECEIVE
  // commands call TransmitEditor directly, because their Offline guard has already refused.
  if (!program.comm.Offline) TransmitEditor(program);
}

// What follows the editor: variables are transmitted, capture data is not.
enum class AfterEdit { Keep, Transmit };

// Both EDIT and OPEN end up here, and so does VARIABLES NEW. The transmission must come second,
// since it sends what the editor leaves in the buffer.
void EditThen(Program& program, AfterEdit after) {
  EditBuffer(program);
  if (after == AfterEdit::Transmit) TransmitUnlessOffline(program);
}

// EDIT of a menu: the editor on what the buffer holds, as type `type`.
void EditAs(Program& program, DocumentKind type, AfterEdit after) {
  // Setting the type cannot mislabel other text: both EDIT entries carry a TypeUnlessEmpty guard,
  // so the buffer is either empty or already of this type.
  SetDocumentType(program, type);
  EditThen(program, after);
  RePrompt(program);
}

// OPEN of a menu: a file of type `type` into the editor; the type stays as
// it was when nothing is loaded.
void OpenAs(Program& program, DocumentKind type, AfterEdit after) {
  // Must come before the file is opened, because loading replaces what the buffer holds.
  CheckEditorModified(program);
  // Kept before SetDocumentType overwrites it, for the case where no file is loaded.
  const DocumentKind remembered = program.editor.DocumentType;
  SetDocumentType(program, type);
  if (OpenFromDisk(program)) {
    EditThen(program, after);
  } else {
    // Example: the buffer holds capture data and VARIABLES OPEN loads nothing. The type goes from
    // CaptureData to AllVariables and back, so the type guards of CAPTURE SAVE and PRINT still
    // match the text.
    SetDocumentType(program, remembered);
  }
  RePrompt(program);
}

void RunVariablesEdit(Program& program) {
  EditAs(program, DocumentKind::AllVariables, AfterEdit::Transmit);
}

void RunVariablesNew(Program& program) {
  // NEW has no type guard, so the buffer may hold text of another type. The check has to come
  // before ClearEditor, which discards that text.
  CheckEditorModified(program);
  SetDocumentType(program, DocumentKind::AllVariables);
  ClearEditor(program.editor);
  EditThen(program, AfterEdit::Transmit);
  RePrompt(program);
}

void RunVariablesOpen(Program& program) {
  OpenAs(program, DocumentKind::AllVariables, AfterEdit::Transmit);
}

void RunVariablesReceive(Program& program) {
  CheckEditorModified(program);
  SetDocumentType(program, DocumentKind::AllVariables);
  // Editing and sending back happen only after a successful receive; the prompt is requested
  // either way.
  if (ReceiveFromDrive(program)) {
    EditBuffer(program);
    TransmitEditor(program);
  }
  RePrompt(program);
}

void RunCaptureStart(Program& program) {
  // Preset to "Y", and AskYesNo puts the user's choice in the same variable. With another answer
  // nothing is touched: no check, no type change, no prompt.
  std::string answer = "Y";
  AskYesNo(program, "IS IT OK TO START COMMUNICATIONS CAPTURE ?", answer, program.colors.NormalAttr,
           program.colors.ReverseAttr, 2);
  if (answer == "Y") {
    CheckEditorModified(program);
    SetDocumentType(program, DocumentKind::CaptureData);
    // The buffer has been checked and given its type by now, so capture starts on a buffer already
    // marked as capture data. The carriage return goes to the drive only after that.
    StartCapture(program);
    RePrompt(program);
  }
}

// Reached only with capture running, as the entry's CaptureNotActive guard refuses otherwise.
// Capture is stopped before the editor opens, so the user does not edit a buffer that is still
// being filled.
void RunCaptureStop(Program& program) {
  SetDocumentType(program, DocumentKind::CaptureData);
  StopCapture(program);
  EditBuffer(program);
  RePrompt(program);
}

void RunCaptureSave(Program& program) {
  if (!program.CaptureActive) {
    CheckEditorModified(program);
    return;
  }
  SetDocumentType(program, DocumentKind::CaptureData);
  // Stopped before the test for an empty buffer, so that both the test and the save see the final
  // contents.
  StopCapture(program);
  if (IsEditorEmpty(program.editor)) {
    ShowMessage(program, "SORRY - THE BUFFER IS EMPTY !");
  } else {
    SaveToDisk(program);
  }
  RePrompt(program);
}

// OPEN TL and RECEIVE TL end with an empty editor holding a drive program.
void ClearAfterTl(Program& program) {
  // Runs whether or not the file or the receive succeeded. With the type now DriveProgram,
  // VARIABLES SAVE and PRINT are refused by their TypeAlways guard, while VARIABLES EDIT is let
  // through because the buffer is empty.
  ClearEditor(program.editor);
  SetDocumentType(program, DocumentKind::DriveProgram);
  RePrompt(program);
}

void RunOpenTl(Program& program) {
  CheckEditorModified(program);
  SetDocumentType(program, DocumentKind::TlVariables);
  if (OpenFromDisk(program)) {
    TlEditorStep(program);
    // OPEN TL has no Offline guard, so a file can be opened and stepped through without a drive;
    // only the sending is left out then.
    TransmitUnlessOffline(program);
  }
  ClearAfterTl(program);
}

void RunReceiveTl(Program& program) {
  CheckEditorModified(program);
  SetDocumentType(program, DocumentKind::TlVariables);
  // The Offline guard has passed here, so the edited values are transmitted without another test.
  if (ReceiveFromDrive(program)) {
    TlEditorStep(program);
    TransmitEditor(program);
  }
  ClearAfterTl(program);
}

void RunVariablesSave(Program& program) {
  // The entry's TypeAlways guard compares the type alone and lets an empty buffer of the right
  // type through, so emptiness is tested here.
  if (IsEditorEmpty(program.editor)) {
    ShowMessage(program, "SORRY - THE BUFFER IS EMPTY !");
  } else {
    SaveToDisk(program);
  }
}

// PRINT of a menu: the listing of what the editor holds.
void PrintBuffer(Program& program) {
  // Shared by the PRINT entries of VARIABLES and CAPTURE; the type each one accepts is set by its
  // guard in the table, not here. No prompt is requested when there was nothing to print.
  if (IsEditorEmpty(program.editor)) {
    ShowMessage(program, " SORRY - THE EDITOR IS EMPTY !");
  } else {
    PrintListing(program);
    RePrompt(program);
  }
}

void RunCaptureEdit(Program& program) {
  EditAs(program, DocumentKind::CaptureData, AfterEdit::Keep);
}

void RunCaptureOpen(Program& program) {
  OpenAs(program, DocumentKind::CaptureData, AfterEdit::Keep);
}

// A command whose operation takes a lower layer's record.
template <auto operation>
void Run(Program& program) {
  // Each instantiation, such as Run<SetDriveOpmode>, is a plain function taking a Program&, so its
  // address fits CommandOperation although the operation's own parameter type differs. A return
  // value is dropped.
  operation(program);
}

// The same for a Scope menu command, which also takes the scope's values.
template <auto operation>
void RunScope(Program& program) {
  operation(program, program.scope);
}

void RunResolverZero(Program& program) {
  RunResolverZeroing(program, program.setup.ZeroingCurrent, program.branding.ServiceWord);
}

void RunDriveTuning(Program& program) { RunDriveTune(program, program.setup.Bandwidth); }

void RunDriveTestInModeZero(Program& program) {
  // The test is handed over as a lambda, so RequireOpmodeZero decides whether and when it runs.
  // DRIVE FEEDBACK works the same way.
  RequireOpmodeZero(program, [&program] { RunDriveTest(program); });
}

void RunDriveFeedbackInModeZero(Program& program) {
  RequireOpmodeZero(program, [&program] { ShowDriveFeedback(program, program.setup.JogSpeed); });
}

void RunDosShell(Program& program) { DosShell(program); }

// Used by the three EXIT entries and by Alt-X. It does not end the program itself: it sets
// ExitRequested once ConfirmExit agrees and then returns like any other command. The check of the
// editor and the closing of the port are passed in as steps.
void RunConfirmExit(Program& program) {
  ExitSteps steps;
  steps.checkEditorModified = CheckEditorModified;
  steps.closeSerialPort = [](Program& p) { ComClose(p); };
  if (ConfirmExit(program, steps)) program.ExitRequested = true;
}

// The file goes through the editor buffer just to be listed. Hence the check for changed text at
// the start, and the buffer is cleared at the end even when no file was opened.
void RunPrintTl(Program& program) {
  CheckEditorModified(program);
  SetDocumentType(program, DocumentKind::TlVariables);
  if (OpenFromDisk(program)) PrintListing(program);
  ClearEditor(program.editor);
  RePrompt(program);
}

void RunViewTlFile(Program& program) { ViewTlFile(program); }

void RunSelectAxis(Program& program) { SelectAxis(program); }

void RunSelectCommunications(Program& program) {
  SelectCommunications(program);
  RestartNotice(program);
  RePrompt(program);
}

void RunSelectScreenColors(Program& program) {
  SelectScreenColors(program);
  // The new colours need a full redraw, and it comes before the notice so that it cannot paint
  // over it.
  DrawMainScreen(program);
  RestartNotice(program);
  RePrompt(program);
}

// A wrapper of its own instead of Run<SaveConfiguration>: default arguments are lost when a
// function is called through a template argument or pointer, and SaveConfiguration has a second
// parameter for the path.
void RunSaveConfiguration(Program& program) {
  SaveConfiguration(program);
  RePrompt(program);
}

void RunDriveHelp(Program& program) { ViewDriveHelp(program, 1); }

void RunIntroHelp(Program& program) { ViewIntroHelp(program, 1); }

void RunRecallCommand(Program& program) { RecallCommand(program); }

void RunErrorHistory(Program& program) { ShowErrorHistory(program); }

// The help menu's first entry, padded to the menu's width for the usual
// short names.
std::string DriveHelpEntry(const std::string& driveShort) {
  // A two-letter name gets 11 - 2 = 9 blanks, so the entry is 7 + 9 + 4 = 20 characters, as wide
  // as "RECALL COMMANDS <F3>". The size is cast to int so that a name longer than 11 gives a
  // negative number, which max turns into 0, and not a huge unsigned one.
  const int pad = std::max(11 - static_cast<int>(driveShort.size()), 0);
  return driveShort + " HELP" + std::string(static_cast<std::size_t>(pad), ' ') + "<F1>";
}

// Leaving the program from anywhere in the menus (Alt-X), outside any menu.
const Command kAltXCommand{kAltXCode, {}, RunConfirmExit};

}  // namespace

// The codes must be unique, since FindCommand returns the first match. Their tens digit is the
// menu's place on the bar and the last digit the entry's place in the menu, counted from 0. SCOPE
// has eleven entries, so its last one takes 300, because 40 already belongs to SETUP.
std::vector<MainMenuColumn> MainMenuTable(const std::string& driveShort) {
  const Guard capture{GuardKind::Capture};
  const Guard offline{GuardKind::Offline};
  // 9 + 4 + 9 = 22 characters, the width of the other SETUP entries. It has text but no operation,
  // so it acts as a separator with a caption.
  const std::string tl = std::string(9, '\xC4') + " TL " + std::string(9, '\xC4');
  return {
      {"VARIABLES",
       {{"EDIT                ",
         {10,
          {{GuardKind::TypeUnlessEmpty, DocumentKind::AllVariables}, capture},
          RunVariablesEdit}},
        {"NEW     (Clr Editor)", {11, {capture}, RunVariablesNew}},
        {"OPEN    (From Disk) ", {12, {capture}, RunVariablesOpen}},
        {"RECEIVE (From HX)   ", {13, {offline, capture}, RunVariablesReceive}},
        {"SAVE    (To Disk)   ",
         {14, {{GuardKind::TypeAlways, DocumentKind::AllVariables}}, RunVariablesSave}},
        {"", {15, {}, nullptr, BarMenu::Variables}},
        {"PRINT               ",
         {16, {{GuardKind::TypeAlways, DocumentKind::AllVariables}}, PrintBuffer}},
        {"DOS SHELL           ", {17, {}, RunDosShell}},
        {"", {18, {}, nullptr, BarMenu::Variables}},
        {"EXIT                ", {19, {}, RunConfirmExit}}}},
      {"CAPTURE",
       {{"EDIT            ",
         {20, {{GuardKind::TypeUnlessEmpty, DocumentKind::CaptureData}, capture}, RunCaptureEdit}},
        {"START           ", {21, {offline, capture}, RunCaptureStart}},
        {"STOP            ", {22, {{GuardKind::CaptureNotActive}}, RunCaptureStop}},
        {"OPEN (From Disk)", {23, {}, RunCaptureOpen}},
        {"SAVE (To Disk)  ",
         {24, {{GuardKind::TypeAlways, DocumentKind::CaptureData}}, RunCaptureSave}},
        {"", {25, {}, nullptr, BarMenu::Capture}},
        {"PRINT           ",
         {26, {{GuardKind::TypeAlways, DocumentKind::CaptureData}}, PrintBuffer}},
        {"DOS SHELL       ", {27, {}, RunDosShell}},
        {"", {28, {}, nullptr, BarMenu::Capture}},
        {"EXIT            ", {29, {}, RunConfirmExit}}}},
      {"SCOPE",
       {{"PLOT     (To Screen)  ",
         {30, {{GuardKind::TypeAlways, DocumentKind::ScopeData}}, RunScope<PlotScopeData>}},
        {"OPEN     (From Disk)  ", {31, {capture}, RunScope<OpenScopeFile>}},
        {"RECEIVE  (From HX)    ", {32, {offline, capture}, RunScope<ReceiveScopeData>}},
        {"VIEW DATA             ",
         {33,
          {{GuardKind::TypeAlways, DocumentKind::ScopeData}, capture},
          RunScope<ViewScopeData>}},
        {"SAVE     (To Disk)    ",
         {34, {{GuardKind::TypeAlways, DocumentKind::ScopeData}}, Run<SaveScopeFile>}},
        {"EXPORT   (Spreadsheet)", {35, {}, Run<ShowSpreadsheetHelp>, BarMenu::Scope}},
        {"", {36, {}, nullptr, BarMenu::Scope}},
        {"PRINT                 ", {37, {}, Run<ShowPlotPrintingHelp>, BarMenu::Scope}},
        {"DOS SHELL             ", {38, {}, RunDosShell}},
        {"", {39, {}, nullptr, BarMenu::Scope}},
        {"EXIT                  ", {300, {}, RunConfirmExit}}}},
      {"SETUP",
       {{"DRIVE OPMODE          ", {40, {offline}, Run<SetDriveOpmode>}},
        {"RESOLVER ZERO         ", {41, {offline}, RunResolverZero}},
        {"DRIVE TUNE            ", {42, {offline}, RunDriveTuning}},
        {"DRIVE TEST            ", {43, {offline}, RunDriveTestInModeZero}},
        {"DRIVE FEEDBACK        ", {44, {offline}, RunDriveFeedbackInModeZero}},
        {tl, {45, {}, nullptr, BarMenu::Setup}},
        {"VIEW TL               ", {46, {}, RunViewTlFile}},
        {"OPEN TL    (From Disk)", {47, {capture}, RunOpenTl}},
        {"RECEIVE TL (From HX)  ", {48, {offline, capture}, RunReceiveTl}},
        {"PRINT TL              ", {49, {capture}, RunPrintTl}}}},
      {"OPTIONS",
       {{"SELECT AXIS       ", {50, {}, RunSelectAxis}},
        {"COMMUNICATIONS    ", {51, {}, RunSelectCommunications}},
        {"SCREEN COLORS     ", {52, {}, RunSelectScreenColors}},
        {"SAVE CONFIGURATION", {53, {}, RunSaveConfiguration}}}},
      {"HELP",
       {{DriveHelpEntry(driveShort), {kDriveHelpCode, {}, RunDriveHelp}},
        {"INTRO HELP          ", {61, {}, RunIntroHelp}},
        {"RECALL COMMANDS <F3>", {62, {}, RunRecallCommand}},
        {"ERROR HISTORY       ", {63, {}, RunErrorHistory}}}},
  };
}

// The table is static, so the returned pointer stays valid after the call; it is built once, on
// the first lookup that needs it. Callers must expect null for an unknown code, and a null `run`
// for a separator such as 15.
const Command* FindCommand(int code) {
  if (code == kAltXCommand.code) return &kAltXCommand;
  // The commands do not depend on the drive's name, only the help entry's
  // text does.
  static const std::vector<MainMenuColumn> table = MainMenuTable("");
  for (const MainMenuColumn& menu : table)
    for (const MainMenuEntry& entry : menu.entries)
      if (entry.command.code == code) return &entry.command;
  return nullptr;
}

// Order matters because only the first refusal is shown. For VARIABLES RECEIVE, with the drive
// offline and capture active, the user gets the offline message and the OPTIONS menu, and the
// capture guard is not reached.
BarMenu CheckGuards(Program& program, const std::vector<Guard>& guards) {
  const EditorBuffer& editor = program.editor;
  for (const Guard& guard : guards) {
    switch (guard.kind) {
      case GuardKind::TypeUnlessEmpty:
      case GuardKind::TypeAlways:
        // With scope data in the editor, both type guards refuse a guard type of AllVariables.
        // Once the buffer is empty, TypeUnlessEmpty lets the command run, but TypeAlways still
        // refuses.
        if (editor.DocumentType != guard.type &&
            (guard.kind == GuardKind::TypeAlways || !IsEditorEmpty(editor))) {
          ShowMessage(program, "THE EDITOR IS CURRENTLY FILLED WITH: " + editor.TypeDescription,
                           37);
          // Returned whichever menu the command came from: a refused CAPTURE EDIT also leads to
          // VARIABLES.
          return BarMenu::Variables;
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
          return BarMenu::Capture;
        }
        break;
      case GuardKind::CaptureNotActive:
        if (!program.CaptureActive) {
          ShowMessage(program, "ERROR - THE CAPTURE MODE IS NOT ACTIVE", 38);
          return BarMenu::Capture;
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
          return BarMenu::Options;
        }
        break;
    }
  }
  return BarMenu::None;
}

void RePrompt(Program& program) { SendToDrive(program, "\r"); }

// Only tells the user; nothing is saved here. Its two callers show it after the selection without
// testing whether a setting really changed.
void RestartNotice(Program& program) {
  std::string second = "  CHANGE TO TAKE PLACE ON THE NEXT POWERUP  ";
  TerminalAnnounce(program, "SELECT " + kQuote + "OPTIONS-SAVE CONFIGURATION" + kQuote + " FOR THIS",
                   second);
}

}  // namespace klvd
