// The Scope menu's commands: upload, plot, view, save and open scope data,
// and the two help texts. The dispatch applies the document-type, capture
// and offline guards before these run.
#pragma once

#include <string>
#include <vector>

namespace klvd {

struct Branding;
struct Program;

void PlotScopeData(Program& program);
void ReceiveScopeData(Program& program);
void ViewScopeData(Program& program);
void SaveScopeFile(Program& program);
void OpenScopeFile(Program& program);
void ShowSpreadsheetHelp(Program& program);
void ShowPlotPrintingHelp(Program& program);

// The help texts as TextBox takes them (element 0 unused, lines 1..n).
std::vector<std::string> SpreadsheetHelpLines(const Branding& branding);
std::vector<std::string> PlotPrintingHelpLines();

}  // namespace klvd
