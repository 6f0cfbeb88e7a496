// The editor's block menu (^K) and its commands: blocks of whole lines from
// the mark line to the cursor line, in either order, copied or cut into the
// paste buffer and pasted back; a file merged in at the cursor; the whole
// text or the marked lines saved; the free text space; erasing everything.
//
// Setting or removing a mark makes the paste buffer not valid, so a block
// has to be pasted before the next one is marked. Refused commands leave the
// text, the mark and the paste buffer as they were, except that a copy or cut
// refused for memory has already emptied the paste buffer.
//
// A block save does not touch the paste buffer: the mark it ends had already
// made the buffer not valid, so a paste after it asks for a copy or a cut
// first, and nothing unseen is charged to the text store.
#pragma once

#include <string>

#include "editor/editor_keys.h"
#include "editor/editor_session.h"

namespace klvd {

struct Editing;
struct EditorBuffer;

enum class BlockCommand {
  None,
  Mark,
  Copy,
  Cut,
  Paste,
  LoadFile,
  SaveAndResume,
  SaveBlock,
  FreeMemory,
  DeleteAll,
};

// The command for the key the block menu's box returned: the letter in
// either case or its control code (B, C, F, P, R, S, V, W, Y); anything else
// chooses nothing.
BlockCommand BlockMenuCommand(const std::string& key);

// ^K: the block menu box, then the chosen command.
Redraw BlockMenu(Editing& ed, EditorView& view);

// Runs one block command as if chosen in the menu.
Redraw RunBlockCommand(Editing& ed, EditorView& view, BlockCommand command);

// Sets the mark on the cursor line, or removes the one that is set.
Redraw MarkBlock(Editing& ed, EditorView& view);

// Copies the marked lines, in text order, into the paste buffer; the mark
// goes.
Redraw CopyBlock(Editing& ed, EditorView& view);

// As CopyBlock, and the lines leave the text; the cursor goes to the line
// that followed the block, or to the new last line when the block reached
// the end.
Redraw CutBlock(Editing& ed, EditorView& view);

// Inserts the paste buffer's lines above the cursor line; the cursor is on
// the first of them. The buffer stays valid for another paste.
Redraw PasteBlock(Editing& ed, EditorView& view);

// Reads a chosen file into the text above the cursor line, its lines exactly
// as they are in the file.
Redraw LoadFileAtCursor(Editing& ed, EditorView& view);

// Saves the whole text under a chosen name; the editor stays open.
Redraw SaveAndResume(Editing& ed, EditorView& view);

// Writes the marked lines to a chosen file.
Redraw SaveMarkedBlock(Editing& ed, EditorView& view);

// Asks, then empties the text.
Redraw DeleteEntireEditor(Editing& ed, EditorView& view);

// First and last line index of the marked block (a mark left below the end
// of a text that has since shrunk counts as on the last line).
int BlockFirstLine(const EditorBuffer& editor, const EditorView& view);
int BlockLastLine(const EditorBuffer& editor, const EditorView& view);

}  // namespace klvd
