/*
 * Tests the editor's block commands against a scripted keyboard and screen: marking, copying,
 * cutting, pasting, merging a file at the cursor, saving and erasing. A case sets the text with
 * SetLines, places the mark and cursor, queues the keys that dialogs and refusal boxes will read,
 * and then calls the command. Keys have to be queued before the call, because the command reads
 * them before it returns. The results are read from the editor buffer, the view with its paste
 * buffer, the scratch directory and the counts of watched boxes.
 */
#include "editor/blocks.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "editor/editor_buffer.h"
#include "editor/editor_files.h"
#include "editor/editor_view.h"
#include "kit/file_bytes.h"
#include "kit/test_platform.h"
#include "screen/keys.h"

namespace klvd {
namespace {

namespace fs = std::filesystem;

constexpr int kEsc = 27;
constexpr int kEnter = 13;
// Holds for capital letters: 'K' is 75, so ^K is 11.
constexpr int Ctrl(char letter) { return letter - 64; }

// The first row of each refusal as the 35-column box wraps it.
constexpr const char* kMarkFirst = "SORRY - YOU MUST FIRST MARK A BLOCK";
constexpr const char* kCopyFirst = "SORRY - YOU MUST FIRST COPY OR CUT";
constexpr const char* kNoMemory = "SORRY - THERE IS NOT ENOUGH PROGRAM";
constexpr const char* kNoLines = "SORRY - THERE ARE NOT ENOUGH";

std::vector<std::string> Numbered(int count) {
  std::vector<std::string> lines;
  for (int i = 1; i <= count; ++i) lines.push_back("L" + std::to_string(i));
  return lines;
}

// Both ends are included and count from 1, while the view counts lines from 0: Range(3, 5) is what
// line indexes 2 to 4 of Numbered hold.
std::vector<std::string> Range(int first, int last) {
  std::vector<std::string> lines;
  for (int i = first; i <= last; ++i) lines.push_back("L" + std::to_string(i));
  return lines;
}

std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A bench in a scratch current directory, an editor view and the refusal
// boxes watched.
class Blocks : public ::testing::Test {
 protected:
  // The process id in the name keeps test processes that run at the same time apart. The old
  // directory is read in the initialiser, before the body moves to the scratch one.
  Blocks()
      : dir(fs::temp_directory_path() / ("klvd-blocks-" + std::to_string(getpid()))),
        old(fs::current_path()) {
    fs::create_directories(dir);
    // Block dialogs offer bare names such as PART.DVA, which resolve against the current
    // directory, so this is where the tests find the files.
    fs::current_path(dir);
    SetDocumentType(p, DocumentKind::AllVariables);
    ColorSet& colors = p.colors;
    colors.NormalFg = 7;
    colors.NormalBg = 1;
    colors.ReverseFg = 1;
    colors.ReverseBg = 7;
    colors.NormalAttr = MakeAttr(7, 1);
    colors.ReverseAttr = MakeAttr(1, 7);
    for (const char* text : {kMarkFirst, kCopyFirst, kNoMemory, kNoLines})
      bench.display.Watch(text);
  }
  ~Blocks() override {
    // Leave the directory before it is deleted; otherwise the next fixture's fs::current_path()
    // would throw for a directory that is gone.
    fs::current_path(old);
    fs::remove_all(dir);
  }

  void SetLines(const std::vector<std::string>& lines) {
    // Clearing first empties lines left by a longer text, which TailEmpty() would find, and resets
    // EditorModified, so a later true comes from the command under test.
    ClearEditor(p.editor);
    for (std::size_t i = 0; i < lines.size(); ++i) p.editor.Lines[i] = lines[i];
    p.editor.EditorLineCount = static_cast<int>(lines.size());
  }
  std::vector<std::string> Text() const {
    return {p.editor.Lines.begin(), p.editor.Lines.begin() + p.editor.EditorLineCount};
  }
  // Lines past the text must be empty: they are not part of it.
  bool TailEmpty() const {
    for (std::size_t i = static_cast<std::size_t>(p.editor.EditorLineCount);
         i < p.editor.Lines.size(); ++i)
      if (!p.editor.Lines[i].empty()) return false;
    return true;
  }
  // Marks line index `mark` and puts the cursor on `cursor`.
  void Mark(int mark, int cursor) {
    // MarkBlock marks the line the cursor is on, so the cursor goes there first. It is a toggle:
    // with a mark already set this call would remove it.
    view.CursorLine = mark;
    MarkBlock(p, view);
    view.CursorLine = cursor;
  }
  int Times(const char* text) const { return bench.display.TimesShown(text); }
  static std::string Read(const fs::path& path) { return test::ReadBytes(path); }
  static void Write(const fs::path& path, const std::string& bytes) {
    test::WriteBytes(path, bytes);
  }

  test::TestBench bench;
  Program& p = bench.program;
  EditorView view;
  fs::path dir;
  fs::path old;
};

TEST(BlockMenuKeys, LetterInEitherCaseOrItsControlCode) {
  struct Case {
    char letter;
    BlockCommand command;
  };
  const Case cases[] = {
      {'B', BlockCommand::Mark},       {'C', BlockCommand::Copy},
      {'F', BlockCommand::FreeMemory}, {'P', BlockCommand::Paste},
      {'R', BlockCommand::LoadFile},   {'S', BlockCommand::SaveAndResume},
      {'V', BlockCommand::Cut},        {'W', BlockCommand::SaveBlock},
      {'Y', BlockCommand::DeleteAll},
  };
  for (const Case& c : cases) {
    // In ASCII the lower-case letter is 32 above the capital and the control code 64 below: 'B' is
    // 66, 'b' 98 and ^B 2.
    for (char key : {c.letter, static_cast<char>(c.letter + 32), static_cast<char>(c.letter - 64)})
      EXPECT_EQ(BlockMenuCommand(std::string(1, key)), c.command) << "key code " << int(key);
  }
  for (const std::string& key : {std::string("A"), std::string("\x1b"), std::string("\r"),
                                 std::string(), ExtendedKey(scan::AltB), std::string("BB")})
    EXPECT_EQ(BlockMenuCommand(key), BlockCommand::None) << key;
}

// The removed lines close up, so the cursor keeps the index of the block's top line unless that is
// now past the end. Cutting indexes 7 to 9 of ten lines leaves seven, and the cursor goes to 6.
// Cutting everything leaves one empty line, not zero lines.
TEST_F(Blocks, CutTakesTheLinesAndPutsTheCursorOnTheLineAfterOrTheNewLast) {
  struct Case {
    const char* name;
    int mark, cursor;  // line indexes, either order
    std::vector<std::string> left;
    std::vector<std::string> cut;
    int cursorAfter;
  };
  const Case cases[] = {
      {"all lines", 0, 9, {""}, Numbered(10), 0},
      {"all lines, mark below", 9, 0, {""}, Numbered(10), 0},
      {"lines 3 to 5", 2, 4, Joined(Range(1, 2), Range(6, 10)), Range(3, 5), 2},
      {"lines 8 to 10, cursor on 8", 9, 7, Range(1, 7), Range(8, 10), 6},
      {"only the last line", 9, 9, Range(1, 9), Range(10, 10), 8},
      {"only the first line", 0, 0, Range(2, 10), Range(1, 1), 0},
  };
  for (const Case& c : cases) {
    SetLines(Numbered(10));
    view = EditorView{};
    Mark(c.mark, c.cursor);
    view.CursorColumn = 2;
    EXPECT_EQ(CutBlock(p, view), Redraw::Full) << c.name;
    EXPECT_EQ(Text(), c.left) << c.name;
    EXPECT_TRUE(TailEmpty()) << c.name;
    EXPECT_EQ(view.CursorLine, c.cursorAfter) << c.name;
    EXPECT_EQ(view.CursorColumn, 1) << c.name;
    EXPECT_FALSE(view.BlockMarking) << c.name;
    EXPECT_TRUE(view.Paste.Valid) << c.name;
    EXPECT_EQ(view.Paste.Lines, c.cut) << c.name;
    EXPECT_EQ(view.Paste.LineCount, static_cast<int>(c.cut.size())) << c.name;
    EXPECT_TRUE(p.editor.EditorModified) << c.name;
  }
}

// Mark index 8 and cursor index 3 give the block 3 to 8, six lines from L4 to L9. Copying ends the
// mark but leaves text, cursor and modified flag alone.
TEST_F(Blocks, CopyTakesTheLinesInTextOrderWhenTheMarkIsBelowTheCursor) {
  SetLines(Numbered(12));
  Mark(8, 3);  // mark on line 9, cursor on line 4
  EXPECT_EQ(CopyBlock(p, view), Redraw::Full);
  EXPECT_EQ(view.Paste.Lines, Range(4, 9));
  EXPECT_EQ(view.Paste.LineCount, 6);
  EXPECT_EQ(view.Paste.ByteCount, BlockBytes(p.editor, 3, 8));
  EXPECT_TRUE(view.Paste.Valid);
  EXPECT_FALSE(view.BlockMarking);
  EXPECT_EQ(Text(), Numbered(12));
  EXPECT_EQ(view.CursorLine, 3);
  EXPECT_FALSE(p.editor.EditorModified);
}

TEST_F(Blocks, CopyAndCutWithoutAMarkAreRefused) {
  SetLines(Numbered(3));
  bench.Keys({kEnter, kEnter});
  CopyBlock(p, view);
  CutBlock(p, view);
  EXPECT_EQ(Times(kMarkFirst), 2);
  EXPECT_EQ(Text(), Numbered(3));
  EXPECT_FALSE(view.Paste.Valid);
  EXPECT_FALSE(p.editor.EditorModified);
}

TEST_F(Blocks, CopyOfABlockAsLargeAsTheFreeSpaceIsRefusedAndKeepsTheMark) {
  // The copy is charged to the same store as the text, so the 600000-byte line would have to fit a
  // second time. Cut needs that room as well and is refused before it removes a line.
  SetLines({std::string(600000, 'x'), "short"});
  Mark(0, 0);
  bench.Keys({kEnter, kEnter});
  CopyBlock(p, view);
  CutBlock(p, view);
  EXPECT_EQ(Times(kNoMemory), 2);
  EXPECT_TRUE(view.BlockMarking);
  EXPECT_FALSE(view.Paste.Valid);
  EXPECT_EQ(p.editor.EditorLineCount, 2);
  EXPECT_FALSE(p.editor.EditorModified);
}

TEST_F(Blocks, PasteInsertsAboveTheCursorLineAndCanBeRepeated) {
  SetLines({"A", "B", "C"});
  Mark(0, 1);
  CopyBlock(p, view);
  // The cursor is on "C". The pasted lines take its index, so the cursor stays at 2, now on the
  // first pasted "A", and a second paste goes in above the first.
  view.CursorLine = 2;
  view.CursorColumn = 2;
  EXPECT_EQ(PasteBlock(p, view), Redraw::Full);
  EXPECT_EQ(Text(), (std::vector<std::string>{"A", "B", "A", "B", "C"}));
  EXPECT_EQ(view.CursorLine, 2);  // the first pasted line
  EXPECT_EQ(view.CursorColumn, 1);
  EXPECT_TRUE(p.editor.EditorModified);
  EXPECT_TRUE(view.Paste.Valid);

  PasteBlock(p, view);
  EXPECT_EQ(Text(), (std::vector<std::string>{"A", "B", "A", "B", "A", "B", "C"}));
  EXPECT_EQ(view.CursorLine, 2);
}

// The sum has to stay below 2000: 1995 + 5 is refused, 1994 + 5 = 1999 goes in. A refusal keeps
// the paste buffer for another try.
TEST_F(Blocks, PasteNeedsRoomBelowTheLineLimit) {
  struct Case {
    int lines;
    bool pasted;
  };
  for (const Case c : {Case{1995, false}, Case{1994, true}}) {
    SetLines(Numbered(c.lines));
    view = EditorView{};
    view.Paste = PasteBuffer{Numbered(5), 5, BlockBytes(p.editor, 0, 4), true};
    view.CursorLine = 10;
    const int refusalsBefore = Times(kNoLines);
    if (!c.pasted) bench.Key(kEnter);
    PasteBlock(p, view);
    EXPECT_EQ(p.editor.EditorLineCount, c.pasted ? c.lines + 5 : c.lines) << c.lines;
    EXPECT_EQ(Times(kNoLines) - refusalsBefore, c.pasted ? 0 : 1) << c.lines;
    EXPECT_EQ(p.editor.EditorModified, c.pasted) << c.lines;
    EXPECT_TRUE(view.Paste.Valid) << c.lines;
  }
}

TEST_F(Blocks, PasteOfMoreBytesThanAreFreeIsRefused) {
  SetLines({std::string(700000, 'x')});
  view.Paste = PasteBuffer{{std::string(300000, 'y')}, 1, 300001, true};
  bench.Key(kEnter);
  PasteBlock(p, view);
  EXPECT_EQ(Times(kNoMemory), 1);
  EXPECT_EQ(p.editor.EditorLineCount, 1);
}

// MarkBlock sets a mark where there is none and removes one that stands. Setting a mark also
// invalidates the paste buffer, so after mark and unmark a paste is refused.
TEST_F(Blocks, MarkingAgainRemovesTheMarkAndNothingIsLeftToPaste) {
  SetLines(Numbered(5));
  Mark(1, 2);
  CopyBlock(p, view);
  ASSERT_TRUE(view.Paste.Valid);

  EXPECT_EQ(MarkBlock(p, view), Redraw::None);  // set: shown at the next full redraw
  EXPECT_TRUE(view.BlockMarking);
  EXPECT_EQ(view.BlockMarkLine, 2);
  EXPECT_FALSE(view.Paste.Valid);
  EXPECT_EQ(MarkBlock(p, view), Redraw::Full);  // removed
  EXPECT_FALSE(view.BlockMarking);

  bench.Key(kEnter);
  PasteBlock(p, view);
  EXPECT_EQ(Times(kCopyFirst), 1);
  EXPECT_EQ(Text(), Numbered(5));
  EXPECT_FALSE(p.editor.EditorModified);
}

// The mark at index 9 counts as index 5 once six lines are left. With the cursor at 4 the cut
// takes L5 and L6, and the cursor, past the four remaining lines, moves up to 3.
TEST_F(Blocks, AMarkLeftBelowAShrunkTextCountsAsOnTheLastLine) {
  SetLines(Numbered(10));
  Mark(9, 9);
  p.editor.EditorLineCount = 6;  // lines deleted after marking
  for (int i = 6; i < 10; ++i) p.editor.Lines[static_cast<std::size_t>(i)].clear();
  view.CursorLine = 4;
  CutBlock(p, view);
  EXPECT_EQ(Text(), Range(1, 4));
  EXPECT_EQ(view.Paste.Lines, Range(5, 6));
  EXPECT_EQ(view.CursorLine, 3);
}

// Unlike LoadEditorFile, a merge keeps tabs and trailing blanks and reads on past EXIT. CR LF and
// a lone LF both end a line, and the last line counts without an end, so four lines go in above
// "two".
TEST_F(Blocks, MergeReadsTheFileAboveTheCursorLineExactlyAsItIs) {
  Write(dir / "PART.DVA", "a\tb  \r\nEXIT\n\r\nlast");
  SetLines({"one", "two"});
  p.editor.Session.BlockFileName = "PART.OLD";
  view.CursorLine = 1;
  const CellGrid before = p.screen.Cells();
  bench.Key(kEnter);  // the offered name, PART with the type's extension
  EXPECT_EQ(LoadFileAtCursor(p, view), Redraw::Full);
  EXPECT_EQ(Text(), (std::vector<std::string>{"one", "a\tb  ", "EXIT", "", "last", "two"}));
  EXPECT_TRUE(TailEmpty());
  EXPECT_EQ(view.CursorLine, 1);
  EXPECT_TRUE(p.editor.EditorModified);
  EXPECT_EQ(p.editor.Session.BlockFileName, "PART.DVA");
  EXPECT_EQ(p.editor.CurrentFileName, "SAMPLE");
  EXPECT_EQ(p.screen.Cells(), before);
}

TEST_F(Blocks, MergeCountsTheFileOnAProgressScreen) {
  Write(dir / "PART.DVA", "x\r\ny\r\n");
  p.editor.Session.BlockFileName = "PART";
  // 1998 + 2 reaches 2000, which is refused, so a box holds the progress screen in view. The first
  // Enter accepts the name, the second closes the box.
  SetLines(Numbered(1998));
  // The refusal box waits over the progress screen, which shows left of it.
  bench.Keys({kEnter, kEnter});
  LoadFileAtCursor(p, view);
  EXPECT_EQ(Times(kNoLines), 1);
  EXPECT_EQ(bench.Shown(14, 1, 20), "** DETERMING LENGTH ");
  EXPECT_EQ(bench.ShownAttr(14, 1), p.colors.ReverseAttr);
  EXPECT_EQ(bench.Shown(15, 1, 3), ".. ");
}

TEST_F(Blocks, MergeLimitsOnLinesAndBytesAndAnEmptyFile) {
  struct Case {
    const char* name;
    int lines;         // text before the merge
    std::string file;  // bytes of PART.DVA
    int linesAfter;
    const char* refusal;
    // Refused merges are expected to set the flag too; the empty file, which adds nothing, leaves
    // it false.
    bool modified;
  };
  std::string tenLines;
  for (int i = 0; i < 10; ++i) tenLines += "M\r\n";
  // The total must stay below 2000 as for a paste: 1990 + 10 is refused, 1989 + 10 = 1999 fits.
  // The file of kTextStoreBytes is refused for bytes, since the text and names already take part
  // of the store.
  const Case cases[] = {
      {"1990 + 10 lines", 1990, tenLines, 1990, kNoLines, true},
      {"1989 + 10 lines", 1989, tenLines, 1999, nullptr, true},
      {"as many bytes as are free", 1, std::string(kTextStoreBytes, 'z'), 1, kNoMemory, true},
      {"empty file", 3, "", 3, nullptr, false},
  };
  for (const Case& c : cases) {
    Write(dir / "PART.DVA", c.file);
    p.editor.Session.BlockFileName = "PART";
    SetLines(Numbered(c.lines));
    view = EditorView{};
    const int linesBefore = Times(kNoLines), memoryBefore = Times(kNoMemory);
    bench.Key(kEnter);
    if (c.refusal) bench.Key(kEnter);
    LoadFileAtCursor(p, view);
    EXPECT_EQ(p.editor.EditorLineCount, c.linesAfter) << c.name;
    EXPECT_EQ(p.editor.EditorModified, c.modified) << c.name;
    // Compares pointers, not characters, which works because the cases use the constants
    // themselves.
    EXPECT_EQ(Times(kNoLines) - linesBefore, c.refusal == kNoLines ? 1 : 0) << c.name;
    EXPECT_EQ(Times(kNoMemory) - memoryBefore, c.refusal == kNoMemory ? 1 : 0) << c.name;
    EXPECT_EQ(bench.keyboard.Remaining(), 0u) << c.name;
  }
}

TEST_F(Blocks, CancelledDialogsChangeNothing) {
  SetLines(Numbered(4));
  // SaveMarkedBlock refuses without a mark before it gets to its dialog, so one is set.
  Mark(0, 2);
  p.editor.EditorModified = true;
  p.editor.Session.BlockFileName = "PART";
  const CellGrid before = p.screen.Cells();
  const CursorState cursor = p.screen.Cursor();
  for (auto command : {LoadFileAtCursor, SaveAndResume, SaveMarkedBlock}) {
    bench.Key(kEsc);
    EXPECT_EQ(command(p, view), Redraw::None);
    EXPECT_EQ(p.screen.Cells(), before);
    EXPECT_EQ(p.screen.Cursor().row, cursor.row);
    EXPECT_EQ(p.screen.Cursor().col, cursor.col);
  }
  EXPECT_EQ(Text(), Numbered(4));
  EXPECT_TRUE(view.BlockMarking);
  EXPECT_TRUE(p.editor.EditorModified);
  EXPECT_EQ(p.editor.Session.BlockFileName, "PART");
  EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(Blocks, SaveAndResumeWritesTheWholeTextAndEndsTheMark) {
  SetLines({"VKP 1", "VKI 2", "VKD 3"});
  // The dialog offers the name with the type's extension, so MOTOR.OLD is saved as MOTOR.DVA. The
  // mark covers two lines, yet all three are written.
  p.editor.CurrentFileName = "MOTOR.OLD";
  p.editor.EditorModified = true;
  Mark(0, 1);
  bench.Key(kEnter);
  EXPECT_EQ(SaveAndResume(p, view), Redraw::Full);
  EXPECT_EQ(Read(dir / "MOTOR.DVA"), "VKP 1\r\nVKI 2\r\nVKD 3\r\n");
  EXPECT_EQ(p.editor.CurrentFileName, "MOTOR.DVA");
  EXPECT_FALSE(p.editor.EditorModified);
  EXPECT_FALSE(view.BlockMarking);
  EXPECT_EQ(Text(), (std::vector<std::string>{"VKP 1", "VKI 2", "VKD 3"}));
}

TEST_F(Blocks, AFailedSaveLeavesTheTextModified) {
  fs::create_directory(dir / "MOTOR.DVA");  // cannot be replaced by a file
  SetLines({"VKP 1"});
  p.editor.CurrentFileName = "MOTOR";
  p.editor.EditorModified = true;
  bench.Keys({kEnter, kEnter});  // accept the name, then continue after the error
  SaveAndResume(p, view);
  EXPECT_EQ(bench.Shown(14, 1, 19), "** SAVING EDITOR TO");
  EXPECT_TRUE(p.editor.EditorModified);
  EXPECT_TRUE(fs::is_directory(dir / "MOTOR.DVA"));
}

TEST_F(Blocks, SaveMarkedBlockWritesTheLinesInTextOrder) {
  SetLines(Numbered(6));
  p.editor.EditorModified = true;
  p.editor.Session.BlockFileName = "OLD/PIECE.HXP";  // loses its extension only
  fs::create_directory(dir / "OLD");
  Mark(4, 1);
  bench.Key(kEnter);
  EXPECT_EQ(SaveMarkedBlock(p, view), Redraw::Full);
  EXPECT_EQ(Read(dir / "OLD" / "PIECE.DVA"), "L2\r\nL3\r\nL4\r\nL5\r\n");
  // Only the file part is remembered, though the file was written to OLD.
  EXPECT_EQ(p.editor.Session.BlockFileName, "PIECE.DVA");
  EXPECT_FALSE(view.BlockMarking);
  EXPECT_TRUE(p.editor.EditorModified);  // unchanged
  EXPECT_EQ(Text(), Numbered(6));

  // The saved block is not a paste buffer.
  bench.Key(kEnter);
  PasteBlock(p, view);
  EXPECT_EQ(Times(kCopyFirst), 1);
  EXPECT_EQ(Text(), Numbered(6));

  bench.Key(kEnter);
  SaveMarkedBlock(p, view);
  EXPECT_EQ(Times(kMarkFirst), 1);
}

TEST_F(Blocks, DeleteEntireEditorAsksAndEndsTheMarkWhateverTheAnswer) {
  SetLines(Numbered(8));
  bench.display.Watch("ERASE THE ENTIRE EDITOR ?");
  for (int key : {kEnter, int{'n'}, kEsc}) {  // the default is N
    Mark(1, 3);
    bench.Key(key);
    EXPECT_EQ(DeleteEntireEditor(p, view), Redraw::Full);
    EXPECT_EQ(Text(), Numbered(8)) << key;
    EXPECT_FALSE(view.BlockMarking) << key;
    // Set even when the answer is no: SetLines left the flag false before the loop.
    EXPECT_TRUE(p.editor.EditorModified) << key;
  }
  EXPECT_EQ(bench.display.TimesShown("ERASE THE ENTIRE EDITOR ?") > 0, true);

  view.CursorLine = 7;
  view.CursorColumn = 3;
  view.FirstShownColumn = 50;
  view.InsertMode = false;
  p.editor.DisplayName = "KEPT.DVA";
  bench.Key('y');
  DeleteEntireEditor(p, view);
  EXPECT_EQ(Text(), std::vector<std::string>{""});
  EXPECT_TRUE(TailEmpty());
  EXPECT_EQ(view.CursorLine, 0);
  EXPECT_EQ(view.CursorColumn, 1);
  EXPECT_EQ(view.FirstShownColumn, 1);
  EXPECT_TRUE(view.InsertMode);
  EXPECT_TRUE(p.editor.EditorModified);
  // ClearEditor would empty this name; erasing through the menu command keeps it.
  EXPECT_EQ(p.editor.DisplayName, "KEPT.DVA");
}

// The block menu through the editor's own loop: ^K and a letter.
TEST_F(Blocks, BlockMenuKeysInTheEditor) {
  SetLines(Numbered(5));
  bench.display.Watch("** BLOCK MENU **");
  bench.display.Watch("THE TOTAL EDITOR AND CUT/COPY SPACE FREE IS:");
  // Extended keys are queued as negated scan codes. The mark is set on L1 and the cursor goes down
  // to L3.
  bench.Keys({Ctrl('K'), 'b', -scan::Down, -scan::Down});
  bench.Keys({Ctrl('K'), Ctrl('V')});         // cut lines 1 to 3
  // After the cut L4 and L5 are left with the cursor on L4; one step down reaches L5.
  bench.Keys({-scan::Down, Ctrl('K'), 'P'});  // paste above line 5
  bench.Keys({Ctrl('K'), 'f', kEnter});       // the free memory box
  bench.Keys({Ctrl('K'), 'x'});               // not a command
  bench.Key(kEsc);
  RunEditor(p, "ACME", "HX");
  EXPECT_EQ(Text(), (std::vector<std::string>{"L4", "L1", "L2", "L3", "L5"}));
  EXPECT_GE(bench.display.TimesShown("** BLOCK MENU **"), 1);
  EXPECT_GE(bench.display.TimesShown("THE TOTAL EDITOR AND CUT/COPY SPACE FREE IS:"), 1);
  EXPECT_EQ(bench.keyboard.Remaining(), 0u);
}

// A text line with index i is on row 11 + i here, so the block from L1 to L3 covers rows 11 to 13.
// Rows 10 and 14, on either side, must keep the normal colours.
TEST_F(Blocks, TheMarkedBlockIsShownInReverse) {
  SetLines(Numbered(5));
  bench.Keys({Ctrl('K'), 'B', -scan::Down, -scan::Down});
  bench.Key(kEsc);
  RunEditor(p, "ACME", "HX");
  // Cursor on line 3 (row 13), the mark two lines above it.
  for (int row : {11, 12, 13}) EXPECT_EQ(bench.ShownAttr(row, 10), p.colors.ReverseAttr) << row;
  EXPECT_EQ(bench.ShownAttr(10, 10), MakeAttr(7, 1));
  EXPECT_EQ(bench.ShownAttr(14, 10), MakeAttr(7, 1));
}

}  // namespace
}  // namespace klvd
