#include "scope/scope_menu.h"

namespace klvd {

// Placeholders until the commands are written.
void PlotScopeData(Program&) {}
void ReceiveScopeData(Program&) {}
void ViewScopeData(Program&) {}
void SaveScopeFile(Program&) {}
void OpenScopeFile(Program&) {}
void ShowSpreadsheetHelp(Program&) {}
void ShowPlotPrintingHelp(Program&) {}

}  // namespace klvd
