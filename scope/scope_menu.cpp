/*
 * Runs the scope commands on the one shared editor buffer: each fills, checks, plots or saves what
 * lies there. Commands that bring in new data first offer to save the old, then set the document
 * type, load, and test for a recording before plotting. The plot title in ScopeValues outlives a
 * command, so a later plot of the same buffer still names its source. Most paths end by sending
 * the drive a carriage return.
 */
#include "scope/scope_menu.h"

#include "drivelink/comms.h"
#include "drivelink/exchange.h"
#include "drivelink/receive.h"
#include "editor/editor_buffer.h"
#include "editor/editor_view.h"
#include "editor/open_file.h"
#include "scope/save_to_disk.h"
#include "scope/scope_data.h"
#include "scope/scope_plot.h"
#include "scope/scope_tools.h"
#include "screen/dialogs.h"
#include "screen/keys.h"
#include "screen/terminal_window.h"

namespace klvd {

namespace {

const std::string kQuote = "\"";

void Plot(Comms& tools, ScopeValues& scope) {
  ShowScopePlot(tools, scope.plotFont, scope.PlotTitle, tools.video.AdapterCode);
}

void NewPrompt(Comms& tools) { SendToDrive(tools, "\r"); }

// "PLOT TO THE SCREEN ?" with Y offered; true on Y.
bool WantsPlot(Comms& tools) {
  std::string answer = "Y";
  AskYesNo(tools, "PLOT TO THE SCREEN ?", answer, tools.colors.NormalAttr, tools.colors.ReverseAttr, 2);
  return answer == "Y";
}

// Element 0 of the list is unused, so the line count passed on is one less than its size: the 14
// elements of the spreadsheet help give 13 lines.
void ShowHelp(Comms& tools, const std::vector<std::string>& lines) {
  std::string key;
  int width = 30;
  TextBox(tools, lines, key, static_cast<int>(lines.size()) - 1, width, tools.colors.NormalAttr,
          tools.colors.ReverseAttr, 2);
}

}  // namespace

void PlotScopeData(Comms& tools, ScopeValues& scope) {
  if (IsScopeRecording(tools.editor)) {
    Plot(tools, scope);
    NewPrompt(tools);
  } else {
    ReportBadScopeData(tools);
    NewPrompt(tools);
    // Data that is no recording is marked unmodified, so the next command does not offer to save
    // it.
    tools.editor.EditorModified = false;
  }
}

void ReceiveScopeData(Comms& tools, ScopeValues& scope) {
  // The question comes before the type is changed because SaveToDisk picks the file layout by
  // DocumentType: a program still in the buffer would otherwise be saved as scope data, with a
  // time column.
  CheckEditorModified(tools);
  SetDocumentType(tools, DocumentKind::ScopeData);
  const int ok = ReceiveFromDrive(tools);
  if (ok == 1 && IsScopeRecording(tools.editor)) {
    scope.PlotTitle = "FROM " + tools.branding.DriveShort;
    if (WantsPlot(tools)) Plot(tools, scope);
    // The upload is not on disk yet.
    CheckEditorModified(tools);
    NewPrompt(tools);
  } else {
    ReportBadScopeData(tools);
    NewPrompt(tools);
    tools.editor.EditorModified = false;
  }
}

void ViewScopeData(Comms& tools, ScopeValues& scope) {
  SetDocumentType(tools, DocumentKind::ScopeData);
  RunEditor(tools, tools.branding.CompanyName, tools.branding.ProductTitle);
  if (IsScopeRecording(tools.editor)) {
    if (WantsPlot(tools)) Plot(tools, scope);
    CheckEditorModified(tools);
    tools.editor.EditorModified = false;
  }
  NewPrompt(tools);
}

void SaveScopeFile(Comms& tools) {
  if (IsEditorEmpty(tools.editor)) {
    std::string key;
    MessageBox(tools, "SORRY - THE BUFFER IS EMPTY !", key, 35, tools.colors.NormalAttr,
               tools.colors.ReverseAttr, 2);
    return;
  }
  SaveToDisk(tools);
}

void OpenScopeFile(Comms& tools, ScopeValues& scope) {
  CheckEditorModified(tools);
  SetDocumentType(tools, DocumentKind::ScopeData);
  // When no file is opened the command ends here without a new prompt, but the document type has
  // already become scope data.
  if (!OpenFromDisk(tools)) return;
  EditorBuffer& editor = tools.editor;
  if (IsScopeRecording(editor)) {
    scope.PlotTitle = editor.CurrentFileName;
    TerminalWrite(tools, "\r\nSTRIPPING DATA .");
    // The time column has to go before the plot, since the parser takes the first field as channel
    // 1. A line "0.002,15,7" becomes "15,7", and dropping "TIME" from the name line brings the
    // channel count back in step.
    StripScopeTimeColumn(editor, [&](std::string_view dot) { TerminalWrite(tools, dot); });
    TerminalWrite(tools, "\r\n");
    Plot(tools, scope);
    NewPrompt(tools);
  } else {
    ErrorTone(tools);
    std::string key;
    MessageBox(tools, "SCOPE DATA NOT VALID", key, 35, tools.colors.NormalAttr, tools.colors.ReverseAttr,
               2);
    NewPrompt(tools);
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

void ShowSpreadsheetHelp(Comms& tools) { ShowHelp(tools, SpreadsheetHelpLines(tools.branding)); }

void ShowPlotPrintingHelp(Comms& tools) { ShowHelp(tools, PlotPrintingHelpLines()); }

}  // namespace klvd
