// The Scope menu's commands: upload, plot, view, save and open scope data,
// and the two help texts. The dispatch applies the document-type, capture
// and offline guards before these run.
#pragma once

#include <string>
#include <vector>

namespace klvd {

struct Branding;
struct ScopeTools;

void PlotScopeData(ScopeTools& tools);
void ReceiveScopeData(ScopeTools& tools);
void ViewScopeData(ScopeTools& tools);
void SaveScopeFile(ScopeTools& tools);
void OpenScopeFile(ScopeTools& tools);
void ShowSpreadsheetHelp(ScopeTools& tools);
void ShowPlotPrintingHelp(ScopeTools& tools);

// The help texts as TextBox takes them (element 0 unused, lines 1..n).
std::vector<std::string> SpreadsheetHelpLines(const Branding& branding);
std::vector<std::string> PlotPrintingHelpLines();

}  // namespace klvd
