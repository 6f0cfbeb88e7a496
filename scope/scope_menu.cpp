#include "scope/scope_menu.h"

#include "drivelink/exchange.h"
#include "drivelink/receive.h"
#include "scope/save_to_disk.h"
#include "screen/terminal_window.h"
#include "editor/editor_buffer.h"
#include "editor/editor_view.h"
#include "editor/open_file.h"
#include "scope/scope_data.h"
#include "scope/scope_plot.h"
#include "screen/dialogs.h"
#include "screen/keys.h"
#include "shell/program.h"

namespace klvd {

namespace {

const std::string kQuote = "\"";

void Plot(Program& program) { ShowScopePlot(program, program.PlotTitle, program.video.AdapterCode); }

void NewPrompt(Program& program) { SendToDrive(program, "\r"); }

// "PLOT TO THE SCREEN ?" with Y offered; true on Y.
bool WantsPlot(Program& program) {
  std::string answer = "Y";
  AskYesNo(program, "PLOT TO THE SCREEN ?", answer, program.colors.NormalAttr, program.colors.ReverseAttr, 2);
  return answer == "Y";
}

void ShowHelp(Program& program, const std::vector<std::string>& lines) {
  std::string key;
  int width = 30;
  TextBox(program, lines, key, static_cast<int>(lines.size()) - 1, width, program.colors.NormalAttr,
          program.colors.ReverseAttr, 2);
}

}  // namespace

void PlotScopeData(Program& program) {
  if (IsScopeRecording(program.editor)) {
    Plot(program);
    NewPrompt(program);
  } else {
    ReportBadScopeData(program);
    NewPrompt(program);
    program.editor.EditorModified = false;
  }
}

void ReceiveScopeData(Program& program) {
  CheckEditorModified(program);
  SetDocumentType(program, "6");
  const int ok = ReceiveFromDrive(program);
  if (ok == 1 && IsScopeRecording(program.editor)) {
    program.PlotTitle = "FROM " + program.branding.DriveShort;
    if (WantsPlot(program)) Plot(program);
    // The upload is not on disk yet.
    CheckEditorModified(program);
    NewPrompt(program);
  } else {
    ReportBadScopeData(program);
    NewPrompt(program);
    program.editor.EditorModified = false;
  }
}

void ViewScopeData(Program& program) {
  SetDocumentType(program, "6");
  RunEditor(program, program.branding.CompanyName, program.branding.ProductTitle);
  if (IsScopeRecording(program.editor)) {
    if (WantsPlot(program)) Plot(program);
    CheckEditorModified(program);
    program.editor.EditorModified = false;
  }
  NewPrompt(program);
}

void SaveScopeFile(Program& program) {
  if (IsEditorEmpty(program.editor)) {
    std::string key;
    MessageBox(program, "SORRY - THE BUFFER IS EMPTY !", key, 35, program.colors.NormalAttr,
               program.colors.ReverseAttr, 2);
    return;
  }
  SaveToDisk(program);
}

void OpenScopeFile(Program& program) {
  CheckEditorModified(program);
  SetDocumentType(program, "6");
  if (!OpenFromDisk(program)) return;
  EditorBuffer& editor = program.editor;
  if (IsScopeRecording(editor)) {
    program.PlotTitle = editor.CurrentFileName;
    TerminalWrite(program, "\r\nSTRIPPING DATA .");
    StripScopeTimeColumn(editor, [&](std::string_view dot) { TerminalWrite(program, dot); });
    TerminalWrite(program, "\r\n");
    Plot(program);
    NewPrompt(program);
  } else {
    ErrorTone(program);
    std::string key;
    MessageBox(program, "SCOPE DATA NOT VALID", key, 35, program.colors.NormalAttr, program.colors.ReverseAttr,
               2);
    NewPrompt(program);
    editor.EditorModified = false;
  }
}

std::vector<std::string> SpreadsheetHelpLines(const Branding& branding) {
  const std::string& hx = branding.DriveShort;
  return {
      "",
      "EXPORT TO A SPREADSHEET",
      "To read a " + hx + " Scope file into a spreadsheet:",
      "  1) The " + hx + " Scope file is a Comma Separated Variable (.CSV) file.",
      "  2) Most spreadsheets have a .CSV Import selection.",
      "       i.e., QUATTRO COMMAND -> /FIC (File-Import-Comma)",
      "       i.e., QUATTRO PRO COMMAND -> /TIC (Tools-Import-Comma)",
      "       i.e., SUPERCALC -> //IC (Import-CSV)",
      "       i.e., LOTUS -> /FIN (File-Import-Numbers)",
      "       i.e., EXCEL -> Alt-FO (File-Open) or use LOTUS HELP",
      "  3) After the above command string enter the Drive, Path,",
      "     Filename, and Extension (.CSV) of the " + hx + " Scope file.",
      "       i.e., C:\\" + branding.ShortName + "\\SAMPLE.CSV",
      "Press any key to continue . . .",
  };
}

std::vector<std::string> PlotPrintingHelpLines() {
  return {
      "",
      "TO PRINT A PLOT",
      "To print a plot make sure you:",
      "  1) Have run the DOS " + kQuote + "GRAPHICS" + kQuote + " program before running Kelvadrome.",
      "  2) Have a printer that is compatible with the graphics program.",
      "  3) Then while viewing the plot on the computers display . . .",
      "     Press the <Print Screen> key.",
      "Press any key to continue . . .",
  };
}

void ShowSpreadsheetHelp(Program& program) { ShowHelp(program, SpreadsheetHelpLines(program.branding)); }

void ShowPlotPrintingHelp(Program& program) { ShowHelp(program, PlotPrintingHelpLines()); }

}  // namespace klvd
