// The Scope menu's commands: upload, plot, view, save and open scope data,
// and the two help texts.
#pragma once

namespace klvd {

struct Program;

void PlotScopeData(Program& program);
void ReceiveScopeData(Program& program);
void ViewScopeData(Program& program);
void SaveScopeFile(Program& program);
void OpenScopeFile(Program& program);
void ShowSpreadsheetHelp(Program& program);
void ShowPlotPrintingHelp(Program& program);

}  // namespace klvd
