// The one list of text lines shared by the editor, the transfers, capture,
// the scope tools and the open and save commands, and what it holds.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "editor/editor_session.h"

namespace klvd {

struct Editing;

// What the editor holds. It picks the file extension, the listing the drive
// is asked for and the rules of a transfer. Files, menus and the screen know
// it by a one-character code, "1" to "6"; "0" is what an unknown code left.
enum class DocumentKind {
  Unknown,       // "0"
  DriveProgram,  // "1"
  AllVariables,  // "2"
  CaptureData,   // "3"
  TlVariables,   // "4"
  General,       // "5"
  ScopeData,     // "6"
};

// The one-character code of `kind`, "0" to "6".
std::string DocumentCode(DocumentKind kind);

// The kind that `code` names; Unknown for anything but "1" to "6".
DocumentKind DocumentKindFromCode(std::string_view code);

struct EditorBuffer {
  static constexpr int EditorMaxLines = 2000;
  // Storage for indexes 0 to 2001; line 1 of the text is element 0. Lines
  // at EditorLineCount and beyond are not part of the text.
  std::vector<std::string> Lines = std::vector<std::string>(EditorMaxLines + 2);
  int EditorLineCount = 1;  // an empty editor is one empty line
  bool EditorModified = false;
  std::string CurrentFileName = "SAMPLE";
  std::string DisplayName;
  DocumentKind DocumentType = DocumentKind::AllVariables;
  std::string FileExtension = "DVA";
  std::string TypeDescription = "ALL VARIABLES";
  // The editor's lasting state; ClearEditor leaves it alone.
  EditorSession Session;
};

// Sets the document type and derives the file extension and description;
// for every type but General an extension is stripped from CurrentFileName.
// Unknown leaves extension, description and name alone.
void SetDocumentType(Editing& ed, DocumentKind kind);

// Empty storage, one empty line, not modified, no display name.
void ClearEditor(EditorBuffer& editor);

// One line, and it is empty.
bool IsEditorEmpty(const EditorBuffer& editor);

}  // namespace klvd
