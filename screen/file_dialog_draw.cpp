/*
 * Draws the parts of the file dialog at fixed screen positions; it reads no directory and waits
 * for no key. DrawDialogLayout clears the screen and so has to come first; the other functions
 * write into the frame it leaves and can be repeated when the contents change. The dialog's click
 * handling uses the same positions as plain numbers, so a box, bar or button moved here must be
 * moved there too. Names arrive in file-system form and go through ScreenName before they are
 * measured or cut.
 */
#include "screen/file_dialog_draw.h"

#include <algorithm>

#include "base/numbers.h"
#include "screen/file_dialog.h"
#include "screen/file_spec.h"
#include "screen/text_screen.h"

namespace klvd {

namespace {

constexpr int kEntryWidth = 12;
// Entries stand 14 columns apart: the Files columns start at 11, 25 and 39, and the last ends at
// 50, inside the box that reaches to 53.
constexpr int kFilesCol = 11, kDirsCol = 58, kListRow = 10;

std::string Repeat(int ch, int n) {
  return std::string(static_cast<std::size_t>(std::max(n, 0)), static_cast<char>(ch));
}

int Length(const std::string& text) { return static_cast<int>(text.size()); }

// A list entry in its 12 columns; a longer name ends in "»" where it is cut.
std::string EntryCell(const std::string& fileSystemName) {
  std::string shown = ScreenName(fileSystemName);
  // A name of 12 characters is shown whole; of a longer one 11 stay and the mark takes the twelfth
  // column.
  if (Length(shown) > kEntryWidth) {
    shown.resize(kEntryWidth - 1);
    shown += static_cast<char>(175);
  }
  // The blanks wipe out a longer entry drawn in the same cell before.
  shown.resize(kEntryWidth, ' ');
  return shown;
}

int ListColumn(WhichList which) { return which == WhichList::Files ? kFilesCol : kDirsCol; }

}  // namespace

void DrawDialogLayout(TextScreen& screen, FileDialogMode mode, const DialogColors& colors) {
  const int normal = colors.normal, reverse = colors.reverse;
  screen.Clear();
  screen.FillRect(1, 1, 24, 80, normal, 176);
  screen.FillRect(25, 1, 25, 80, normal, ' ');
  screen.PutTextAt("<Enter> to Accept Selection - <Esc> to EXIT - <Tab> to Move between Windows",
                   25, 2, normal);
  screen.DrawWindow(3, 7, 22, 73, normal, reverse);
  const char* title = mode == FileDialogMode::Save        ? " Save File "
                      : mode == FileDialogMode::ChangeDir ? " Change Dir "
                                                          : " Load File ";
  screen.PutTextAt(title, 3, 35, reverse);
  screen.PutTextAt("FileName:", 5, 9, reverse);
  screen.DrawBox(4, 19, 6, 71, kSingleBox, reverse);
  screen.PaintRect(kFieldRow, kFieldCol, kFieldRow, kFieldCol + kFieldLength, reverse);
  screen.PutTextAt("Files", 8, 29, reverse);
  screen.PutTextAt("Dirs/Drives", 8, 58, reverse);
  screen.DrawBox(9, 9, 19, 53, kSingleBox, reverse);
  // The bar covers columns 10 to 52 of the box's bottom edge, so it has to follow DrawBox. Its
  // middle cell comes after 1 + 1 + 19 others, at column 31, and does not move with the list.
  screen.PutTextAt("H" + Repeat(27, 1) + Repeat(176, 19) + Repeat(219, 1) + Repeat(176, 19) +
                       Repeat(26, 1) + "E",
                   19, 10, reverse);
  screen.DrawBox(9, 56, 19, 71, kSingleBox, reverse);
  // Nine cells for rows 10 to 18, the middle one at row 14, written over the box's right edge.
  const std::string bar =
      Repeat(24, 1) + Repeat(176, 3) + Repeat(219, 1) + Repeat(176, 3) + Repeat(25, 1);
  for (int i = 0; i < 9; ++i)
    screen.PutTextAt(bar.substr(static_cast<std::size_t>(i), 1), 10 + i, 71, reverse);
  screen.PutTextAt(Repeat(199, 1) + Repeat(196, 65) + Repeat(182, 1), 20, 7, reverse);
  screen.PutTextAt("  < Cancel >   < Help >-<F1>   < Info >-<F2>   < Delete >-<F10>  ", 21, 8,
                   reverse);
}

void DrawNameField(TextScreen& screen, const std::string& name, const DialogColors& colors) {
  screen.PaintRect(kFieldRow, kFieldCol, kFieldRow, kFieldCol + kFieldLength, colors.reverse);
  // The field is kFieldLength + 1 cells wide. A long name is cut to kFieldLength, and the padding
  // erases what an earlier, longer name left.
  std::string shown = ScreenName(name).substr(0, kFieldLength);
  shown.resize(kFieldLength + 1, ' ');
  screen.PutTextAt(shown, kFieldRow, kFieldCol, -1);
}

void DrawPath(TextScreen& screen, const std::filesystem::path& path, const DialogColors& colors) {
  screen.FillRect(7, 9, 7, 72, colors.reverse, ' ');
  std::string shown = ScreenName(path.string());
  // The row has 64 cells, columns 9 to 72. Of a longer path the end is kept, with the current
  // directory's own name: 3 dots and 61 characters.
  if (Length(shown) > 64) shown = "..." + shown.substr(shown.size() - 61);
  screen.PutTextAt(shown, 7, 9, colors.reverse);
}

void DrawHeader(TextScreen& screen, int fileCount, const std::string& mask, long long freeBytes,
                const DialogColors& colors) {
  std::string found = NumberText(fileCount) + " " + ScreenName(mask) + " Files found";
  // Filling the window's 67 columns, 7 to 73, wipes out the old header, so the free bytes must be
  // written after this.
  found.resize(67, ' ');
  screen.PutTextAt(found, 1, 7, colors.reverse);
  const std::string bytes = NumberText(freeBytes) + " Bytes Free";
  // The text ends at column 72: one of 20 characters starts at 53.
  screen.PutTextAt(bytes, 1, 72 - Length(bytes) + 1, colors.reverse);
}

void DrawList(TextScreen& screen, const DialogLists& lists, WhichList which,
              const DialogColors& colors) {
  const ListWindow& list = WindowOf(lists, which);
  for (int column = 0; column < list.columns; ++column) {
    for (int row = 0; row < kListRows; ++row) {
      // Entries run down one column and on into the next. With top 0, column 1 and row 2 give
      // entry 9 + 2 = 11, drawn at row 12, column 25 in the Files list.
      const int index = list.top + column * kListRows + row;
      // Cells past the end are filled with blanks to remove old entries, and this test also keeps
      // them from being highlighted.
      const bool present = index < list.count;
      screen.PutTextAt(
          present ? EntryCell(EntryName(lists, which, index)) : Repeat(' ', kEntryWidth),
          kListRow + row, ListColumn(which) + 14 * column,
          present && index == list.selected ? colors.selected : colors.reverse);
    }
  }
  if (which == WhichList::Files && list.count == 0)
    screen.PutTextAt("< No Files >", kListRow, kFilesCol, colors.reverse);
}

void DrawLoading(TextScreen& screen, WhichList which, const DialogColors& colors) {
  const int col = ListColumn(which);
  // All nine rows are cleared, so no old entry stays beside the notice; DrawList later writes over
  // it.
  screen.FillRect(kListRow, col, kListRow + 8, col + (which == WhichList::Files ? 40 : 11),
                  colors.reverse, ' ');
  screen.PutTextAt("< Loading > ", kListRow, col, colors.reverse);
}

void DrawHelpOverlay(TextScreen& screen, const DialogColors& colors) {
  // These texts use the normal colour to stand out from the dialog, which is in reverse. They are
  // placed over the drawn dialog, so the caller has to save the screen before and restore it
  // after.
  auto put = [&](const std::string& text, int row, int col) {
    screen.PutTextAt(text, row, col, colors.normal);
  };
  put(" TYPE IN A NEW FILENAME HERE  (50 CHARACTERS MAX)  ", 5, 20);
  put(" <This is your current Directory Path> ", 7, 9);
  put(Repeat(' ', 43), 13, 10);
  put("   SELECT AN EXISTING FILENAME FROM HERE   ", 14, 10);
  put(Repeat(' ', 43), 15, 10);
  const char* const dirsLabels[] = {" .. =<move up>", " <name>=SubDir", " [-/-]=Root   ",
                                    " [-~-]=Home   "};
  for (int i = 0; i < 4; ++i) put(dirsLabels[i], 10 + i, 57);
  screen.PutTextAt(Repeat(' ', 14), 14, 57, colors.reverse);
  const char* const dirsHint[] = {"SELECT A DRIVE", "      OR      ", " SUBDIRECTORY ",
                                  "  FROM HERE   "};
  for (int i = 0; i < 4; ++i) put(dirsHint[i], 15 + i, 57);
  put(" Page Left ", 19, 16);
  put(" Page Right ", 19, 35);
  put("U", 10, 72);
  put("P", 11, 72);
  // One letter per row spells the word downwards beside the lower half of the bar, rows 15 to 18.
  for (int i = 0; i < 4; ++i) put(std::string(1, "DOWN"[i]), 15 + i, 72);
  for (int i = 0; i < 4; ++i) put(std::string(1, "Home"[i]), 19 + i, 10);
  for (int i = 0; i < 3; ++i) put(std::string(1, "End"[i]), 19 + i, 52);
  put("To EXIT", 21, 12);
  put(" File Info ", 21, 40);
  put(" Delete a File", 21, 56);
  screen.PaintRect(25, 1, 25, 80, colors.reverse);
}

}  // namespace klvd
