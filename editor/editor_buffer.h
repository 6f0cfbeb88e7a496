// The one list of text lines shared by the editor, the transfers, capture,
// the scope tools and the open and save commands, and what it holds.
#pragma once

#include <string>
#include <vector>

#include "editor/editor_session.h"

namespace klvd {

struct Editing;

struct EditorBuffer {
  static constexpr int EditorMaxLines = 2000;
  // Storage for indexes 0 to 2001; line 1 of the text is element 0. Lines
  // at EditorLineCount and beyond are not part of the text.
  std::vector<std::string> Lines = std::vector<std::string>(EditorMaxLines + 2);
  int EditorLineCount = 1;  // an empty editor is one empty line
  bool EditorModified = false;
  std::string CurrentFileName = "SAMPLE";
  std::string DisplayName;
  // "1" drive program, "2" all variables, "3" capture data, "4" TL
  // variables, "5" general, "6" scope data; "0" after an unknown code.
  std::string DocumentType = "2";
  std::string FileExtension = "DVA";
  std::string TypeDescription = "ALL VARIABLES";
  // The editor's lasting state; ClearEditor leaves it alone.
  EditorSession Session;
};

// Sets the document type and derives the file extension and description;
// for every type but "5" an extension is stripped from CurrentFileName.
// An unknown code becomes "0" and leaves extension and description alone.
void SetDocumentType(Editing& ed, const std::string& code);

// Empty storage, one empty line, not modified, no display name.
void ClearEditor(EditorBuffer& editor);

// One line, and it is empty.
bool IsEditorEmpty(const EditorBuffer& editor);

}  // namespace klvd
