/*
 * Checks the selection and scrolling rules of the file dialog's two lists without drawing a
 * screen. DialogLists holds the entries and a ListWindow for each list, with its count, top entry
 * and selection, and the functions under test change that window or return an index. The tables
 * set a window directly, make one call and compare the result. Entries count from 0, and a column
 * holds nine of them.
 */
#include "screen/file_dialog_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace klvd {
namespace {

// Lists of `files` files and `dirs` subdirectories (no places), each with
// its view and selection set.
DialogLists ListsOf(int files, int dirs) {
  DirectoryListing listing;
  for (int i = 0; i < files; ++i) listing.files.push_back("f" + std::to_string(i));
  for (int i = 0; i < dirs; ++i) listing.dirs.push_back("d" + std::to_string(i));
  DialogLists lists;
  SetLists(lists, listing, {});
  return lists;
}

// One move from a given window. wantRedraw is a result of its own and not just a sign of change:
// Up at the first directory changes nothing and still asks to be drawn.
struct MoveCase {
  const char* what;
  WhichList which;
  int count;  // files, or the Dirs list's entries with ".."
  int top, selected;
  ListMove move;
  int wantTop, wantSelected;
  bool wantRedraw;
};

TEST(FileDialogListTest, EachListMakesItsOwnMoves) {
  using enum ListMove;
  // Files shows three columns of nine and scrolls by whole columns, so top stays a multiple of 9.
  // Dirs shows one column of nine and scrolls by rows.
  constexpr WhichList F = WhichList::Files, D = WhichList::Dirs;
  // End among 40 files selects entry 39, whose column starts at 36; shown as the third column,
  // that puts top at 36 - 18 = 18. Right from 12 among 20 files would be 21 and stops at 19.
  // PageDown among 12 directories stops at top 3, since 12 - 9 = 3.
  const MoveCase cases[] = {
      {"files: up at the first entry does nothing", F, 40, 0, 0, Up, 0, 0, false},
      {"files: down past the third column scrolls one column", F, 40, 0, 26, Down, 9, 27, true},
      {"files: down at the last entry does nothing", F, 40, 18, 39, Down, 18, 39, false},
      {"files: up before the first column shown scrolls back", F, 40, 9, 9, Up, 0, 8, true},
      {"files: left in the first column does nothing", F, 40, 0, 5, Left, 0, 5, false},
      {"files: left keeps the row", F, 40, 0, 14, Left, 0, 5, true},
      {"files: right keeps the row", F, 25, 0, 12, Right, 0, 21, true},
      {"files: right into a short last column takes its last entry", F, 20, 0, 12, Right, 0, 19,
       true},
      {"files: right in the last column does nothing", F, 25, 0, 20, Right, 0, 20, false},
      {"files: home", F, 40, 18, 30, Home, 0, 0, true},
      {"files: end shows the last column as the third", F, 40, 0, 0, End, 18, 39, true},
      {"files: page keys do nothing", F, 40, 0, 3, PageDown, 0, 3, false},
      {"files: the scroll bar pages by one column", F, 40, 0, 3, PageRight, 9, 12, true},
      {"files: paging near the end takes the last entry", F, 30, 0, 25, PageRight, 9, 29, true},
      {"files: no page right when the last column is shown", F, 27, 0, 3, PageRight, 0, 3, false},
      {"files: no page left from the first column", F, 40, 0, 3, PageLeft, 0, 3, false},
      {"files: page left", F, 40, 9, 12, PageLeft, 0, 3, true},
      {"files: home of no files", F, 0, 0, 0, Home, 0, 0, false},
      {"files: end of no files", F, 0, 0, 0, End, 0, 0, false},
      {"dirs: up at the first entry is drawn again", D, 12, 0, 0, Up, 0, 0, true},
      {"dirs: down past the ninth row scrolls one row", D, 12, 0, 8, Down, 1, 9, true},
      {"dirs: page down stops at the last page", D, 12, 0, 2, PageDown, 3, 11, true},
      {"dirs: page up", D, 12, 3, 5, PageUp, 0, 0, true},
      {"dirs: end", D, 12, 0, 0, End, 3, 11, true},
      {"dirs: home", D, 12, 3, 11, Home, 0, 0, true},
      {"dirs: left and right do nothing", D, 12, 0, 4, Right, 0, 4, false},
  };
  for (const MoveCase& c : cases) {
    // The Dirs list adds ".." by itself, so one subdirectory fewer gives the wanted count.
    DialogLists lists = c.which == F ? ListsOf(c.count, 0) : ListsOf(0, c.count - 1);
    // A reference into lists, so the values set here are what MoveSelection sees and its changes
    // can be read back below.
    ListWindow& window = WindowOf(lists, c.which);
    window.top = c.top;
    window.selected = c.selected;
    const bool redraw = MoveSelection(lists, c.which, c.move);
    EXPECT_EQ(window.top, c.wantTop) << c.what;
    EXPECT_EQ(window.selected, c.wantSelected) << c.what;
    EXPECT_EQ(redraw, c.wantRedraw) << c.what;
  }
}

TEST(FileDialogListTest, SelectingScrollsTheEntryIntoView) {
  struct Case {
    int columns, top, index, wantTop, wantSelected;
  };
  // The window has 100 entries. With three columns, entry 60 is in the column starting at 54, so
  // top becomes 54 - 18 = 36. Index 500 is held to 99, whose column starts at 99, and 99 - 18 =
  // 81. With one column, entry 9 needs top 9 - 8 = 1, and -3 is held to 0.
  const Case cases[] = {
      {3, 0, 26, 0, 26},   {3, 0, 27, 9, 27}, {3, 0, 60, 36, 60}, {3, 36, 2, 0, 2},
      {3, 0, 500, 81, 99}, {1, 0, 9, 1, 9},   {1, 20, 4, 4, 4},   {1, 0, -3, 0, 0},
  };
  for (const Case& c : cases) {
    ListWindow list{100, c.columns, c.top, 0};
    EXPECT_TRUE(SelectEntry(list, c.index));
    EXPECT_EQ(list.top, c.wantTop) << c.columns << " columns, entry " << c.index;
    EXPECT_EQ(list.selected, c.wantSelected) << c.columns << " columns, entry " << c.index;
  }
  // With nothing to select, the call reports false and the selection stays at 0.
  ListWindow empty{0, 3, 0, 0};
  EXPECT_FALSE(SelectEntry(empty, 5));
  EXPECT_EQ(empty.selected, 0);
}

TEST(FileDialogListTest, DirsListHoldsTheParentTheSubdirectoriesAndThePlaces) {
  DirectoryListing listing;
  listing.dirs = {"bin", "Boot"};
  DialogLists lists;
  // A place is shown by its label, the first of the pair, and not by its path: USB and not
  // /media/USB.
  SetLists(lists, listing, {{"/", "/"}, {"USB", "/media/USB"}});
  // The parent, two subdirectories and two places.
  EXPECT_EQ(lists.dirWindow.count, 5);
  const std::vector<std::string> names = {"..", "bin", "Boot", "[-/-]", "[-USB-]"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(EntryName(lists, WhichList::Dirs, i), names[i]);
}

TEST(FileDialogListTest, LettersFindTheNextNameBeginningWithThemInEitherCase) {
  DirectoryListing listing;
  listing.files = {"alpha", "Beta", "bravo", "charlie"};
  listing.dirs = {"bin"};
  DialogLists lists;
  SetLists(lists, listing, {{"/", "/"}});
  struct Case {
    WhichList which;
    int selected;
    char letter;
    int want;
  };
  // The search starts after the selection and wraps round: from bravo at 2 it passes charlie and
  // alpha and comes to Beta at 1. The Dirs list here is "..", "bin" and "[-/-]", so the bracket is
  // found at 2.
  const Case cases[] = {
      {WhichList::Files, 0, 'B', 1},  // the first one
      {WhichList::Files, 1, 'B', 2},  // from a match, the next
      {WhichList::Files, 2, 'B', 1},  // after the last, the first again
      {WhichList::Files, 3, 'B', 1},
      {WhichList::Files, 2, 'Z', 2},  // none: the selection stays
      {WhichList::Dirs, 0, 'B', 1},
      {WhichList::Dirs, 1, '[', 2},  // places are found by their bracket only
  };
  for (const Case& c : cases) {
    // Set afresh for each row, so the rows do not depend on one another.
    WindowOf(lists, c.which).selected = c.selected;
    EXPECT_EQ(NextStartingWith(lists, c.which, c.letter), c.want)
        << "from " << c.selected << " letter " << c.letter;
  }
}

}  // namespace
}  // namespace klvd
