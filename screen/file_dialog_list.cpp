/*
 * Reads a directory into sorted names and does the scroll and selection arithmetic of the two
 * lists that show them. SetLists takes the names over and resets both windows, and EntryName turns
 * a window's index back into a name. MoveSelection looks a move up in the list's own table and
 * runs the function bound to it; most of these end in SelectEntry, which keeps the selection in
 * range and in view. The column moves rely on the Files window's top staying a multiple of
 * kListRows.
 */
#include "screen/file_dialog_list.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <span>
#include <utility>

#include "screen/file_spec.h"

namespace klvd {

namespace {

char Upper(char ch) { return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 32) : ch; }

int PageEntries(const ListWindow& list) { return kListRows * list.columns; }

// Moves of the Files list: three columns of nine, scrolled by a column.

bool FilesColumnLeft(ListWindow& list) {
  // Same row, one column back: entry 13 goes to 4. Entries 0 to 8 are in the first column and stay
  // where they are.
  return list.selected >= kListRows && SelectEntry(list, list.selected - kListRows);
}

// Same row, one column on, or the last entry when the next column is too short. With 20 entries, 7
// goes to 16, 16 would go to 25 and gets 19, and 19, already in the last column, gives false.
bool FilesColumnRight(ListWindow& list) {
  if (list.selected + kListRows < list.count) return SelectEntry(list, list.selected + kListRows);
  if (list.selected / kListRows < (list.count - 1) / kListRows)
    return SelectEntry(list, list.count - 1);
  return false;
}

bool FilesHome(ListWindow& list) {
  list.top = 0;
  return SelectEntry(list, 0);
}

// The last entry's column becomes the last one shown.
bool FilesEnd(ListWindow& list) {
  if (list.count == 0) return false;
  list.selected = list.count - 1;
  // With 50 entries the last is 49, in column 5, so column 3 is shown first and top is 27. A list
  // that fits in the window would give a negative top without the max.
  list.top = std::max(0, (list.selected / kListRows - (list.columns - 1)) * kListRows);
  return true;
}

// The page moves by one column and the selection with it.
bool FilesPageLeft(ListWindow& list) {
  if (list.top == 0) return false;
  // top is a multiple of nine and not 0 here, so it cannot go below 0, nor can the selection,
  // which is at or after it.
  list.top -= kListRows;
  return SelectEntry(list, list.selected - kListRows);
}

bool FilesPageRight(ListWindow& list) {
  // Stops once the last entry is in view. With 30 entries and top 0, entry 25 has no neighbour at
  // 34, so the selection becomes 29 and top 9.
  if (list.top + PageEntries(list) >= list.count) return false;
  list.top += kListRows;
  const int below = list.selected + kListRows;
  return SelectEntry(list, std::max(below < list.count ? below : list.count - 1, list.top));
}

// The Dirs list's page: the view and the selection move `by` entries.
bool DirsPage(ListWindow& list, int by) {
  // With 30 entries top stops at 21, so the last page stays full. std::clamp needs a count of at
  // least 1 below, which SetLists gives by counting "..".
  list.top = std::clamp(list.top + by, 0, std::max(0, list.count - kListRows));
  list.selected = std::clamp(list.selected + by, 0, list.count - 1);
  return SelectEntry(list, list.selected);
}

// Up and Down stop at the ends of the Files list without drawing it; the
// Dirs list's are kept within it.
bool PreviousFile(ListWindow& list) {
  return list.selected > 0 && SelectEntry(list, list.selected - 1);
}

bool NextFile(ListWindow& list) {
  return list.selected + 1 < list.count && SelectEntry(list, list.selected + 1);
}

// At an end SelectEntry clamps the index and still returns true, so the list is drawn again though
// nothing moved.
bool PreviousDir(ListWindow& list) { return SelectEntry(list, list.selected - 1); }
bool NextDir(ListWindow& list) { return SelectEntry(list, list.selected + 1); }
bool DirsPageUp(ListWindow& list) { return DirsPage(list, -kListRows); }
bool DirsPageDown(ListWindow& list) { return DirsPage(list, kListRows); }
bool FirstDir(ListWindow& list) { return SelectEntry(list, 0); }
bool LastDir(ListWindow& list) { return SelectEntry(list, list.count - 1); }

struct BoundMove {
  ListMove move;
  bool (*apply)(ListWindow&);
};

// A move a list has no entry for does nothing there.
constexpr std::array kFilesMoves{
    BoundMove{ListMove::Up, PreviousFile},        BoundMove{ListMove::Down, NextFile},
    BoundMove{ListMove::Left, FilesColumnLeft},   BoundMove{ListMove::Right, FilesColumnRight},
    BoundMove{ListMove::Home, FilesHome},         BoundMove{ListMove::End, FilesEnd},
    BoundMove{ListMove::PageLeft, FilesPageLeft}, BoundMove{ListMove::PageRight, FilesPageRight},
};

// Left, Right, PageLeft and PageRight have no entry, so MoveSelection returns false for them here.
constexpr std::array kDirsMoves{
    BoundMove{ListMove::Up, PreviousDir},    BoundMove{ListMove::Down, NextDir},
    BoundMove{ListMove::PageUp, DirsPageUp}, BoundMove{ListMove::PageDown, DirsPageDown},
    BoundMove{ListMove::Home, FirstDir},     BoundMove{ListMove::End, LastDir},
};

}  // namespace

bool SelectEntry(ListWindow& list, int index) {
  if (list.count == 0) return false;
  const int step = list.columns > 1 ? kListRows : 1;
  const int shown = PageEntries(list);
  list.selected = std::clamp(index, 0, list.count - 1);
  // Scrolling back puts the selection's column, or its row in a list of one column, first.
  if (list.selected < list.top) list.top = list.selected / step * step;
  // Scrolling on puts it last. In Files, entry 30 has its column start at 27, less 27 - 9, so top
  // is 9; in Dirs, entry 9 gives 9 - (9 - 1) = 1.
  if (list.selected >= list.top + shown) list.top = list.selected / step * step - (shown - step);
  return true;
}

void SetLists(DialogLists& lists, DirectoryListing listing, std::vector<Place> places) {
  lists.files = std::move(listing.files);
  lists.dirs = std::move(listing.dirs);
  lists.places = std::move(places);
  lists.fileWindow = {static_cast<int>(lists.files.size()), 3, 0, 0};
  // The extra 1 is "..", so this list is not empty even when the directory has nothing to show.
  lists.dirWindow = {1 + static_cast<int>(lists.dirs.size() + lists.places.size()), 1, 0, 0};
}

ListWindow& WindowOf(DialogLists& lists, WhichList which) {
  return which == WhichList::Files ? lists.fileWindow : lists.dirWindow;
}

const ListWindow& WindowOf(const DialogLists& lists, WhichList which) {
  return which == WhichList::Files ? lists.fileWindow : lists.dirWindow;
}

// Needs an index below the window's count. With two subdirectories, 0 is "..", 1 and 2 are dirs[0]
// and dirs[1], and 3 is places[0].
std::string EntryName(const DialogLists& lists, WhichList which, int index) {
  if (which == WhichList::Files) return lists.files[static_cast<std::size_t>(index)];
  if (index == 0) return "..";
  const std::size_t i = static_cast<std::size_t>(index - 1);
  if (i < lists.dirs.size()) return lists.dirs[i];
  return "[-" + lists.places[i - lists.dirs.size()].label + "-]";
}

bool MoveSelection(DialogLists& lists, WhichList which, ListMove move) {
  // The tables differ in length and so in type; a span lets one loop serve both.
  const std::span<const BoundMove> moves =
      which == WhichList::Files ? std::span<const BoundMove>(kFilesMoves) : kDirsMoves;
  for (const BoundMove& bound : moves)
    if (bound.move == move) return bound.apply(WindowOf(lists, which));
  return false;
}

int NextStartingWith(const DialogLists& lists, WhichList which, char letter) {
  const ListWindow& list = WindowOf(lists, which);
  auto begins = [&](int i) {
    const std::string name = EntryName(lists, which, i);
    return !name.empty() && Upper(name[0]) == letter;
  };
  int first = -1;
  for (int i = 0; i < list.count && first < 0; ++i)
    if (begins(i)) first = i;
  if (first < 0) return list.selected;
  // Only when the selected entry itself begins with the letter does the search go on from it;
  // otherwise the first match of the whole list is taken. For a, b1, b2 the letter B goes from a
  // to b1, then b2, then b1 again.
  if (list.selected < list.count && begins(list.selected))
    for (int i = list.selected + 1; i < list.count; ++i)
      if (begins(i)) return i;
  return first;
}

DirectoryListing ReadDirectoryListing(const std::filesystem::path& directory, std::string_view mask,
                                      std::string_view allMask) {
  DirectoryListing listing;
  // readdir gives each entry's type with its name, so a directory of 100 000
  // files costs no stat per file; only links and file systems that do not
  // report types need one.
  DIR* stream = opendir(directory.c_str());
  if (stream == nullptr) {
    listing.readable = false;
    return listing;
  }
  const int dirFd = dirfd(stream);
  // readdir returns null both at the end and on an error, and only errno tells the two apart.
  errno = 0;
  while (const dirent* entry = readdir(stream)) {
    const char* name = entry->d_name;
    // Hidden names are left out, and "." and ".." with them; EntryName supplies the ".." entry
    // itself.
    if (name[0] == '.' || name[0] == '\0') continue;
    unsigned char type = entry->d_type;
    if (type == DT_LNK || type == DT_UNKNOWN) {
      struct stat target {};
      // Flag 0 follows a link, so a link to a directory is listed as a directory. DT_FIFO stands
      // for whatever is neither a directory nor a regular file and goes into no list.
      if (fstatat(dirFd, name, &target, 0) == 0) {
        type = S_ISDIR(target.st_mode) ? DT_DIR : S_ISREG(target.st_mode) ? DT_REG : DT_FIFO;
      } else {
        struct stat link {};
        // A dangling link is listed as a file; anything else unreadable is not.
        type = fstatat(dirFd, name, &link, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(link.st_mode)
                   ? DT_REG
                   : DT_UNKNOWN;
      }
    }
    if (type == DT_DIR) {
      if (MaskMatches(allMask, name)) listing.dirs.emplace_back(name);
    } else if (type == DT_REG) {
      if (MaskMatches(mask, name)) listing.files.emplace_back(name);
    }
    // The calls above may have set errno, which after the last entry would look like a failed
    // read.
    errno = 0;
  }
  // Names read before the error are kept. This comes before closedir, which may change errno.
  if (errno != 0) listing.readable = false;
  closedir(stream);
  auto less = [](const std::string& a, const std::string& b) { return NameLess(a, b); };
  std::sort(listing.files.begin(), listing.files.end(), less);
  std::sort(listing.dirs.begin(), listing.dirs.end(), less);
  return listing;
}

}  // namespace klvd
