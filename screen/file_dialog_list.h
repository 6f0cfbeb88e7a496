// The file dialog's two lists as a model: the files and the directories and
// places of the current directory, how far each list is scrolled and which
// entry is selected. Nothing here draws; the moves say whether the list is to
// be drawn again.
#pragma once

#include <string>
#include <vector>

#include "screen/file_dialog.h"

namespace klvd {

inline constexpr int kListRows = 9;

// A list as the dialog shows it: `count` entries, nine to a column in
// `columns` columns, from entry `top`, with entry `selected` highlighted.
// A list of several columns scrolls by a whole column, a list of one by a
// row.
struct ListWindow {
  int count = 0;
  int columns = 1;
  int top = 0;
  int selected = 0;
};

// Selects entry `index` (kept within the list) and scrolls it into view.
// False, changing nothing, when the list is empty.
bool SelectEntry(ListWindow& list, int index);

enum class WhichList { Files, Dirs };

// What the moving keys and the scroll bars ask of a list; each list makes
// its own moves of them. The Files list moves by a column with Left and
// Right; only its scroll bar pages it (PageLeft, PageRight: the view and the
// selection by one column). The Dirs list pages with PageUp and PageDown.
enum class ListMove { Up, Down, Left, Right, PageUp, PageDown, PageLeft, PageRight, Home, End };

// The lists of one directory. The Dirs list is ".." first, then the
// subdirectories, then the places.
struct DialogLists {
  std::vector<std::string> files;
  std::vector<std::string> dirs;
  std::vector<Place> places;
  ListWindow fileWindow{0, 3, 0, 0};
  ListWindow dirWindow{1, 1, 0, 0};
};

// Takes a directory's listing and the places, both lists at their first
// entry.
void SetLists(DialogLists& lists, DirectoryListing listing, std::vector<Place> places);

ListWindow& WindowOf(DialogLists& lists, WhichList which);
const ListWindow& WindowOf(const DialogLists& lists, WhichList which);

// Entry `index` of a list as it is named there: a file name, "..", a
// subdirectory's name, or a place as "[-label-]".
std::string EntryName(const DialogLists& lists, WhichList which, int index);

// Makes `move` in the list; whether it is to be drawn again.
bool MoveSelection(DialogLists& lists, WhichList which, ListMove move);

// The next entry after the selected one whose name begins with `letter` (a
// capital; names in either case), from the first such entry again after the
// last; the selected entry when none does.
int NextStartingWith(const DialogLists& lists, WhichList which, char letter);

}  // namespace klvd
