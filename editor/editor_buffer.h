// The one list of text lines shared by the editor, the transfers, capture,
// the scope tools and the open and save commands.
#pragma once

#include <string>
#include <vector>

namespace klvd {

struct EditorBuffer {
  static constexpr int EditorMaxLines = 2000;
  // Lines 0 to 2001; line 0 stays empty, text starts at line 1.
  std::vector<std::string> Lines = std::vector<std::string>(EditorMaxLines + 2);
  int EditorLineCount = 1;  // an empty editor is one empty line
  bool EditorModified = false;
  std::string CurrentFileName = "SAMPLE";
  std::string DisplayName;
  std::string DocumentType = "2";
  std::string FileExtension = "DVA";
  std::string TypeDescription;
};

}  // namespace klvd
