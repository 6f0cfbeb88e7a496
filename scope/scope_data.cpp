#include "scope/scope_data.h"

#include "editor/editor_buffer.h"
#include "shell/program.h"

namespace klvd {

// Placeholder until the parser is written.
int ScopeDataSet::UsedChannels() const { return channelCount < 1 ? 1 : (channelCount > 5 ? 5 : channelCount); }

bool IsScopeRecording(const EditorBuffer& editor) {
  return editor.EditorLineCount > 0 && editor.Lines[0].find("RECORDING") != std::string::npos;
}

ScopeDataSet ParseScopeData(const EditorBuffer&, const std::function<void(std::string_view)>&) { return {}; }

ScopeDataSet ParseScopeData(Program& program) { return ParseScopeData(program.editor); }

void StripScopeTimeColumn(EditorBuffer&) {}

void ReportBadScopeData(Program&) {}

}  // namespace klvd
