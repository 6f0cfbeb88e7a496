// The editor's pull-down menu (F9, F10): five menus of the editor's own
// commands and a help menu. An entry does nothing itself: it puts the keys
// of its command into the keyboard buffer, and the editor's main loop reads
// them as if they had been typed.
#pragma once

#include <string>
#include <vector>

#include "editor/editor_keys.h"
#include "editor/editor_session.h"
#include "screen/menus.h"

namespace klvd {

struct Editing;

// The menus with their entries, each entry's code naming its key sequence
// for EditorMenuKeys.
MenuSet EditorMenuSet(const Editing& ed);

// The keys (ReadKey's form) an entry's code replays; none for a code no
// entry has (Esc and Alt-X in the menu).
std::vector<int> EditorMenuKeys(const std::string& code);

// Runs the menu from its first title and entry and queues the chosen
// entry's keys.
Redraw EditorMenu(Editing& ed, EditorView& view);

}  // namespace klvd
