/*
 * Fills the shared buffer's type fields from a fixed table looked up by code, and resets the text
 * or tests it for emptiness.
 */
#include "editor/editor_buffer.h"

#include "editor/editing.h"

namespace klvd {

void SetDocumentType(Editing& ed, const std::string& code) {
  struct Type { const char* code; const char* extension; std::string description; };
  const Type types[] = {
      {"1", "HXP", ed.branding.DriveShort + " PROGRAM"},
      {"2", "DVA", "ALL VARIABLES"},
      {"3", "DCA", "CAPTURE DATA"},
      {"4", "DTL", "TL VARIABLES"},
      {"5", "*", "GENERAL"},
      {"6", "CSV", "SCOPE DATA"},
  };
  EditorBuffer& editor = ed.editor;
  for (const Type& type : types) {
    if (code != type.code) continue;
    editor.DocumentType = type.code;
    editor.FileExtension = type.extension;
    editor.TypeDescription = type.description;
    std::string& name = editor.CurrentFileName;
    if (code != "5" && !name.empty()) {
      // The cut is at the first dot, so "A.B.C" becomes "A".
      if (auto dot = name.find('.'); dot != std::string::npos) name.erase(dot);
    }
    return;
  }
  editor.DocumentType = "0";
}

void ClearEditor(EditorBuffer& editor) {
  // Every slot is emptied, not just those in use, so IsEditorEmpty finds Lines[0] empty and no old
  // text stays behind the count.
  editor.Lines.assign(EditorBuffer::EditorMaxLines + 2, std::string());
  editor.EditorLineCount = 1;
  editor.EditorModified = false;
  editor.DisplayName.clear();
}

bool IsEditorEmpty(const EditorBuffer& editor) {
  return editor.EditorLineCount == 1 && editor.Lines[0].empty();
}

}  // namespace klvd
