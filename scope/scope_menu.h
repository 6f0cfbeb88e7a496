// The Scope menu's commands: upload, plot, view, save and open scope data,
// and the two help texts. The dispatch applies the document-type, capture
// and offline guards before these run.
#pragma once

#include <string>
#include <vector>

namespace klvd {

struct Branding;
struct Comms;
struct ScopeValues;

// Those that plot use and keep the scope's values: the plot title (set by
// an upload or an opened file) and the plot's font.
void PlotScopeData(Comms& tools, ScopeValues& scope);
void ReceiveScopeData(Comms& tools, ScopeValues& scope);
void ViewScopeData(Comms& tools, ScopeValues& scope);
void SaveScopeFile(Comms& tools);
void OpenScopeFile(Comms& tools, ScopeValues& scope);
void ShowSpreadsheetHelp(Comms& tools);
void ShowPlotPrintingHelp(Comms& tools);

// The help texts as TextBox takes them (element 0 unused, lines 1..n).
std::vector<std::string> SpreadsheetHelpLines(const Branding& branding);
std::vector<std::string> PlotPrintingHelpLines();

}  // namespace klvd
