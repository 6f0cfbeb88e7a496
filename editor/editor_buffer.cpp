/*
 * Maps document kinds to codes and extensions through one table, and resets or tests the shared
 * text. The table is searched in both directions, so a kind without a row gives "0" and a code
 * without one gives Unknown. Setting a type changes extension, description and file name together;
 * clearing the text leaves those three alone, so they can be set before a load clears the buffer.
 */
#include "editor/editor_buffer.h"

#include "editor/editing.h"

namespace klvd {

namespace {

struct TypeRow {
  DocumentKind kind;
  const char* code;
  const char* extension;
};

constexpr TypeRow kTypes[] = {
    {DocumentKind::DriveProgram, "1", "HXP"}, {DocumentKind::AllVariables, "2", "DVA"},
    {DocumentKind::CaptureData, "3", "DCA"},  {DocumentKind::TlVariables, "4", "DTL"},
    {DocumentKind::General, "5", "*"},        {DocumentKind::ScopeData, "6", "CSV"},
};

// Unknown has no row, so callers must test for null.
const TypeRow* RowFor(DocumentKind kind) {
  for (const TypeRow& row : kTypes)
    if (row.kind == kind) return &row;
  return nullptr;
}

// The description names the drive for a drive program.
std::string DescriptionOf(const Editing& ed, DocumentKind kind) {
  switch (kind) {
    case DocumentKind::DriveProgram:
      return ed.branding.DriveShort + " PROGRAM";
    case DocumentKind::AllVariables:
      return "ALL VARIABLES";
    case DocumentKind::CaptureData:
      return "CAPTURE DATA";
    case DocumentKind::TlVariables:
      return "TL VARIABLES";
    case DocumentKind::General:
      return "GENERAL";
    case DocumentKind::ScopeData:
      return "SCOPE DATA";
    case DocumentKind::Unknown:
      break;
  }
  return {};
}

}  // namespace

std::string DocumentCode(DocumentKind kind) {
  const TypeRow* row = RowFor(kind);
  return row == nullptr ? "0" : row->code;
}

DocumentKind DocumentKindFromCode(std::string_view code) {
  for (const TypeRow& row : kTypes)
    if (code == row.code) return row.kind;
  return DocumentKind::Unknown;
}

void SetDocumentType(Editing& ed, DocumentKind kind) {
  EditorBuffer& editor = ed.editor;
  editor.DocumentType = kind;
  const TypeRow* row = RowFor(kind);
  if (row == nullptr) return;
  editor.FileExtension = row->extension;
  editor.TypeDescription = DescriptionOf(ed, kind);
  std::string& name = editor.CurrentFileName;
  if (kind != DocumentKind::General && !name.empty()) {
    // The cut is at the first dot: "A.B.C" becomes "A".
    if (auto dot = name.find('.'); dot != std::string::npos) name.erase(dot);
  }
}

void ClearEditor(EditorBuffer& editor) {
  // The two slots beyond EditorMaxLines let a load keep a 2001st line at index 2000 and still
  // clear index 2001 after it.
  editor.Lines.assign(EditorBuffer::EditorMaxLines + 2, std::string());
  editor.EditorLineCount = 1;
  editor.EditorModified = false;
  editor.DisplayName.clear();
}

bool IsEditorEmpty(const EditorBuffer& editor) {
  return editor.EditorLineCount == 1 && editor.Lines[0].empty();
}

}  // namespace klvd
