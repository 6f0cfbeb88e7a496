// State the editor keeps: EditorSession lives as long as the program and
// survives leaving and re-entering the editor; EditorView belongs to one
// editor call and is reset at every entry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace klvd {

struct EditorSession {
  // Last file of the block read ("LOAD FILE AT CURSOR") and block write
  // ("SAVE MARKED BLOCK") commands.
  std::string BlockFileName;
  int LastGotoLine = 0;        // 0 is offered as 1
  std::string LastSearchText;  // upper case, last successful search only
  int MemorySize = 0;          // drive program memory; 0 is shown as 16000
  std::string UndeleteLine;    // last deleted line or deleted end of line
  int PrinterWidth = 0;        // listing columns; 0 is shown as 80
  bool ScreenSaved = false;    // the editor holds a copy of the caller's screen
  int SavedCursorRow = 1;
  int SavedCursorCol = 1;
};

// Lines copied or cut; discarded when the editor is left.
struct PasteBuffer {
  std::vector<std::string> Lines;
  int LineCount = 0;
  std::int32_t ByteCount = 0;  // BlockBytes of the lines
  bool Valid = false;
};

struct EditorView {
  int CursorLine = 0;        // 0 <= CursorLine < EditorLineCount
  int CursorColumn = 1;      // 1 to length + 1
  int FirstShownColumn = 1;  // 1, 50, 100, 150, ...
  bool InsertMode = true;
  bool BlockMarking = false;  // block runs from BlockMarkLine to CursorLine
  int BlockMarkLine = 0;
  PasteBuffer Paste;
};

}  // namespace klvd
