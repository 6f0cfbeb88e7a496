/*
 * Draws the editor's text window and runs its key loop. The cursor line stays on one fixed row and
 * the text moves past it, so each row's line index follows from the cursor line alone. RunEditor
 * reads a key, lets ApplyEditorKey change the buffer and the view, and then draws as much as that
 * call asks for. A full redraw paints the other rows first, then the cursor line, then the block
 * colours over both.
 */
#include "editor/editor_view.h"

#include <algorithm>

#include "base/numbers.h"
#include "editor/editing.h"
#include "editor/editor_keys.h"
#include "screen/keys.h"

namespace klvd {

namespace {

constexpr int kCursorRow = 13;
constexpr int kFirstTextRow = 3;
constexpr int kLastTextRow = 23;
// Ten rows: with the cursor on line index 25, row 3 shows index 15 and row 23 shows index 35.
constexpr int kRowsAbove = kCursorRow - kFirstTextRow;
constexpr int kShownColumns = 74;
constexpr int kRowWidth = 77;  // screen columns 2 to 78

constexpr char kDoubleHorizontal = static_cast<char>(205);
constexpr char kDoubleVertical = static_cast<char>(186);

int Length(const std::string& text) { return static_cast<int>(text.size()); }

int TextAttr(const ColorSet& colors) { return MakeAttr(colors.NormalFg, colors.NormalBg); }
int CursorLineAttr(const ColorSet& colors) { return MakeAttr(colors.ReverseFg, colors.ReverseBg); }

// From column 1 a line of 74 characters fits and one of 75 goes on; from column 50 the last shown
// column is 123.
bool Continues(const std::string& line, int firstColumn) {
  return Length(line) > firstColumn + kShownColumns - 1;
}

std::string Padded(std::string text) {
  // Cuts as well as fills; the blanks wipe what the row held before.
  text.resize(kRowWidth, ' ');
  return text;
}

void DrawNumbers(Editing& ed, const EditorView& view) {
  TextScreen& screen = ed.screen;
  const int attr = ed.colors.NormalAttr;
  // The column number can outgrow its five columns on a long line; the rest
  // of the frame is erased with it so no digits are left behind.
  screen.FillRect(2, 33, 2, 37, attr, 205);
  screen.FillRect(2, 52, 2, 78, attr, 205);
  screen.PutTextAt(NumberText(view.CursorLine + 1), 2, 33, attr);
  screen.PutTextAt(NumberText(view.CursorColumn), 2, 52, attr);
}

void PlaceCursor(Editing& ed, const EditorView& view) {
  TextScreen& screen = ed.screen;
  const int h = view.FirstShownColumn;
  const int p = view.CursorColumn;
  if (view.InsertMode) {
    screen.SetCursorShape(6, 7);
  } else {
    screen.SetCursorShape(0, 7);
  }
  // Text column h stands in screen column 3, after the frame and the blank. In a view from 50,
  // column 60 lands on 13, and column 124, one past the last shown, on 77. Beyond that range, or
  // left of the view, the cursor is hidden.
  if (h == 1) {
    screen.Locate(kCursorRow, p + 2, true);
  } else if (p >= h && p <= h + kShownColumns) {
    screen.Locate(kCursorRow, p - h + 3, true);
  } else {
    screen.ShowCursor(false);
  }
}

void PaintBlock(Editing& ed, const EditorView& view) {
  if (!view.BlockMarking) return;
  const int distance = view.CursorLine - view.BlockMarkLine;
  int top = kCursorRow;
  int bottom = kCursorRow;
  if (distance > 0) top = std::max(kFirstTextRow, kCursorRow - distance);
  if (distance < 0) bottom = std::min(kLastTextRow, kCursorRow - distance);
  if (distance == 0) return;
  ed.screen.PaintRect(top, 2, bottom, 78, ed.colors.ReverseAttr);
}

}  // namespace

std::string ShownText(const std::string& line, int firstColumn) {
  const auto from = static_cast<std::size_t>(firstColumn - 1);
  // substr throws when it starts past the end, so a line that ends before the view gives an empty
  // text here.
  if (from >= line.size()) return "";
  return line.substr(from, kShownColumns);
}

void DrawEditorFrame(Editing& ed, const std::string& title1, const std::string& title2) {
  TextScreen& screen = ed.screen;
  const ColorSet& colors = ed.colors;
  const EditorBuffer& editor = ed.editor;

  const std::string help = " <F1>-" + ed.branding.DriveShort + " COMMAND HELP" +
                           std::string(41, ' ') + " <F10>-MENU-" + "\x1b\x12\x1a" + " ";
  screen.PutTextAt(help, 1, 1, colors.ReverseAttr);
  const std::string name = editor.DisplayName.empty() ? "<" + editor.TypeDescription + ">"
                                                      : "FILENAME=<" + editor.DisplayName + ">";
  // A name of 20 characters starts in column 30. A very long one would start left of the screen
  // and is held to column 1.
  const int start = 40 - static_cast<int>(RoundHalfEven(Length(name) / 2.0));
  screen.PutTextAt(name, 1, std::max(start, 1), colors.ReverseAttr);

  const std::string across(kRowWidth, kDoubleHorizontal);
  screen.PutTextAt(std::string(1, static_cast<char>(201)) + across + static_cast<char>(187), 2, 1,
                   colors.NormalAttr);
  screen.PutTextAt("LINE=", 2, 28, colors.NormalAttr);
  screen.PutTextAt("COLUMN=", 2, 45, colors.NormalAttr);
  for (int row = kFirstTextRow; row <= kLastTextRow; ++row) {
    screen.PutTextAt(std::string(1, kDoubleVertical), row, 1, colors.NormalAttr);
    screen.PutTextAt(std::string(1, kDoubleVertical), row, 79, colors.NormalAttr);
  }
  screen.PutTextAt(std::string(1, static_cast<char>(200)) + across + static_cast<char>(188), 24, 1,
                   colors.NormalAttr);

  screen.PutTextAt(std::string(80, ' '), 25, 1, colors.ReverseAttr);
  screen.PutTextAt(title1 + " - " + title2 + " EDITOR", 25, 2, colors.ReverseAttr);
  screen.PutTextAt("Press <Esc> to EXIT", 25, 61, colors.ReverseAttr);
}

void FullRedraw(Editing& ed, EditorView& view) {
  TextScreen& screen = ed.screen;
  const EditorBuffer& editor = ed.editor;
  const int attr = TextAttr(ed.colors);
  for (int row = kFirstTextRow; row <= kLastTextRow; ++row) {
    const int i = view.CursorLine - kRowsAbove + (row - kFirstTextRow);
    // The cursor line is left to LineRedraw, which draws it in its own colours.
    if (i >= 0 && i < editor.EditorLineCount && row == kCursorRow) continue;
    std::string text;
    // With the cursor on the first line, row 12 has index -1 and gets the top mark; rows further
    // out are blanked.
    if (i == -1) {
      text = " ** TOP OF EDITOR **";
    } else if (i >= 0 && i < editor.EditorLineCount) {
      const std::string& line = editor.Lines[static_cast<std::size_t>(i)];
      text = " " + ShownText(line, view.FirstShownColumn);
      if (Continues(line, view.FirstShownColumn)) text += " +";
    } else if (i == editor.EditorLineCount) {
      text = " ** END OF EDITOR **";
    }
    screen.PutTextAt(Padded(text), row, 2, attr);
  }
  LineRedraw(ed, view);
  PaintBlock(ed, view);
}

void LineRedraw(Editing& ed, EditorView& view) {
  TextScreen& screen = ed.screen;
  const std::string& line = ed.editor.Lines[static_cast<std::size_t>(view.CursorLine)];
  // The whole row is wiped in the text colours first, as the highlighted text may be shorter than
  // what stood there.
  screen.PutTextAt(std::string(kRowWidth, ' '), kCursorRow, 2, TextAttr(ed.colors));
  const std::string text = " " + ShownText(line, view.FirstShownColumn) +
                           (Continues(line, view.FirstShownColumn) ? " +" : " ");
  screen.PutTextAt(text, kCursorRow, 2, CursorLineAttr(ed.colors));
  // Has to come before the two calls below, which both use the column. After a move to a shorter
  // line it may still be past the end.
  view.CursorColumn = std::min(view.CursorColumn, Length(line) + 1);
  DrawNumbers(ed, view);
  PlaceCursor(ed, view);
}

void RunEditor(Editing& ed, const std::string& title1, const std::string& title2) {
  TextScreen& screen = ed.screen;
  EditorSession& session = ed.editor.Session;
  ColorSet& colors = ed.colors;

  // The caller's screen is saved at every entry, even when the flag is still
  // set: a call that never reached Esc (an abandoned command) left no copy
  // behind, and the screen to return to is the one there now.
  const SaveBuffer callerScreen = screen.SaveAll();
  session.ScreenSaved = true;
  session.SavedCursorRow = screen.CursorRow();
  session.SavedCursorCol = screen.CursorCol();

  screen.SetTextColors(colors.NormalFg, colors.NormalBg);
  screen.Clear();
  EditorView view;
  DrawEditorFrame(ed, title1, title2);
  FullRedraw(ed, view);

  for (;;) {
    const int key = ReadKey(ed);
    // 0 means no key is waiting; the loop then blocks in WaitForInput instead of spinning.
    if (key == 0) {
      WaitForInput(ed, kForever);
      continue;
    }
    if (EditorKeyCommand(key) == EditorCommand::Leave) break;
    switch (ApplyEditorKey(ed, view, key)) {
      case Redraw::None:
        // The text stays, but the command may have changed the insert mode or the column, which
        // decide the cursor's shape and place.
        PlaceCursor(ed, view);
        break;
      case Redraw::Line:
        LineRedraw(ed, view);
        break;
      case Redraw::Full:
        FullRedraw(ed, view);
        break;
    }
  }

  screen.SetCursorShape(7, 7);
  screen.RestoreAll(callerScreen);
  screen.Locate(session.SavedCursorRow, session.SavedCursorCol, true);
  session.ScreenSaved = false;
  screen.SetTextColors(colors.NormalFg, colors.NormalBg);
}

}  // namespace klvd
