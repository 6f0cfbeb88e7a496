// The cell-diff writer on its own: cells in, bytes out, no terminal. The
// control strings are marked ones that read back ("<row;col>" addresses,
// "[b]" bold ...), so each expectation says what the terminal is told.
#include "platform/cell_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include "platform/settings.h"
#include "platform/terminal_caps.h"

namespace klvd {
namespace {

// Gives the capabilities in the table marks that can be read back and leaves the others at their
// defaults, so a test that needs scrolling, inserting or cursor shapes sets those fields itself.
// Callers finish changing the fields before they run FillLooksAndGlyphs.
TerminalCaps MarkedCaps() {
  // The addresses are terminfo parameter strings without %i, so they print rows and columns
  // counted from 0: the cell at row 11, column 6 is reached by <10;5>.
  const std::pair<std::string TerminalCaps::*, const char*> marks[] = {
      {&TerminalCaps::cursorAddress, "<%p1%d;%p2%d>"},
      {&TerminalCaps::columnAddress, "<c%p1%d>"},
      {&TerminalCaps::cursorLeft, "\b"},
      {&TerminalCaps::resetAttributes, "[0]"},
      {&TerminalCaps::defaultColors, "[d]"},
      {&TerminalCaps::clearScreen, "[clear]"},
      {&TerminalCaps::hideCursor, "[hide]"},
      {&TerminalCaps::normalCursor, "[norm]"},
      {&TerminalCaps::visibleCursor, "[vis]"},
      {&TerminalCaps::boldOn, "[b]"},
      {&TerminalCaps::blinkOn, "[k]"},
      {&TerminalCaps::reverseOn, "[r]"},
      {&TerminalCaps::invisibleOn, "[i]"},
  };
  TerminalCaps caps;
  for (const auto& [field, mark] : marks) caps.*field = mark;
  caps.colorMode = 16;
  const char* hex = "0123456789abcdef";
  // One hex digit per colour, so attribute 0x4E reads back as [fe][g4]: foreground 14 on
  // background 4. Backgrounds stop at 7 because the attribute's top bit is blink: 0x87 adds just
  // [k] to 0x07.
  for (int c = 0; c < 16; ++c) caps.foreground[c] = std::string("[f") + hex[c] + "]";
  for (int c = 0; c < 8; ++c) caps.background[c] = std::string("[g") + hex[c] + "]";
  return caps;
}

// Row and column count from 1 and must lie on the screen. With 80 columns, row 25, column 80 gives
// 24 * 80 + 79 = 1999, the last cell.
Cell& At(CellGrid& cells, int row, int col) {
  return cells[static_cast<std::size_t>((row - 1) * kScreenCols + col - 1)];
}

// The default attribute is the one Dots uses, so such a Put changes characters but no colours.
// Text that passes column 80 goes on in the next row.
void Put(CellGrid& cells, int row, int col, const std::string& text, std::uint8_t attr = 0x07) {
  for (std::size_t i = 0; i < text.size(); ++i)
    At(cells, row, col + static_cast<int>(i)) = Cell{static_cast<std::uint8_t>(text[i]), attr};
}

CellGrid Dots() {
  CellGrid cells;
  for (Cell& cell : cells) cell = Cell{'.', 0x07};
  return cells;
}

CursorState Hidden() {
  CursorState cursor;
  cursor.visible = false;
  return cursor;
}

CursorState LineAt(int row, int col) {
  CursorState cursor;
  cursor.row = row;
  cursor.col = col;
  return cursor;
}

// A writer that has drawn a screen of dots with the cursor hidden.
struct Drawn {
  // Completes its own copy of the capabilities before the first screen goes out. That screen's
  // bytes are dropped by the next Write, so a test sees only what its own change costs.
  explicit Drawn(TerminalCaps withCaps, int rows = kScreenRows, int cols = kScreenCols)
      : caps(std::move(withCaps)) {
    FillLooksAndGlyphs(caps);
    writer.SetSize(rows, cols);
    Write(cells, Hidden());
  }
  // Returns the bytes of this one screen, as the output is emptied first. The screen is kept in
  // cells, from which a test copies the next one; passing cells itself means an unchanged screen.
  std::string Write(const CellGrid& next, const CursorState& cursor) {
    writer.ClearOutput();
    writer.WriteScreen(next, cursor);
    cells = next;
    return writer.Output();
  }
  TerminalCaps caps;
  // Must stay below caps: members are initialised in the order of their declaration, and the
  // writer is built from caps.
  CellWriter writer{caps};
  CellGrid cells = Dots();
};

TEST(CellWriter, FirstScreenStartsOverAndWritesEveryCell) {
  TerminalCaps caps = MarkedCaps();
  FillLooksAndGlyphs(caps);
  CellWriter writer(caps);
  writer.SetSize(kScreenRows, kScreenCols);
  writer.WriteScreen(Dots(), Hidden());
  const std::string& out = writer.Output();
  EXPECT_EQ(out.rfind("[0][d][clear][hide]<0;0>[f7][g0]....", 0), 0u) << out.substr(0, 60);
  EXPECT_EQ(std::count(out.begin(), out.end(), '.'), kScreenRows * kScreenCols);
  EXPECT_NE(out.find("<1;0>"), std::string::npos)
      << "each row after the last column: a full address";
}

// One change to a drawn screen of dots, and the bytes it costs.
TEST(CellWriter, ChangesCostTheirMovesAttributesAndGlyphs) {
  struct Case {
    const char* name;
    void (*caps)(TerminalCaps&);  // null: the marked colour terminal
    void (*change)(CellGrid&);
    CursorState cursor;
    const char* expected;
  };
  auto none = [](CellGrid&) {};
  // The cursor cases turn on the shortest way back. After A in column 10 the terminal stands at
  // 10, counted from 0: column 9 is two steps left, column 1 one carriage return, and column 3
  // would take eight steps, so the four bytes of <c2> win. Once column 80 is written the place is
  // unknown, and the full address goes out.
  const Case cases[] = {
      {"nothing changed", nullptr, none, Hidden(), ""},
      {"one cell", nullptr, [](CellGrid& c) { Put(c, 11, 6, "x"); }, Hidden(), "<10;5>x"},
      {"two runs of a row: one address, then the column", nullptr,
       [](CellGrid& c) {
         Put(c, 5, 10, "ABCDE");
         Put(c, 5, 20, "G");
       },
       Hidden(), "<4;9>ABCDE<c19>G"},
      {"no column address: the full one", [](TerminalCaps& k) { k.columnAddress.clear(); },
       [](CellGrid& c) {
         Put(c, 5, 10, "A");
         Put(c, 5, 20, "B");
       },
       Hidden(), "<4;9>A<4;19>B"},
      {"new colours", nullptr, [](CellGrid& c) { Put(c, 1, 10, "A", 0x4E); }, Hidden(),
       "<0;9>[fe][g4]A"},
      {"blink on", nullptr, [](CellGrid& c) { Put(c, 1, 10, "A", 0x87); }, Hidden(), "<0;9>[k]A"},
      {"blink back off: a reset, then the colours again", nullptr,
       [](CellGrid& c) {
         // No mark turns blink off by itself, so it ends with [0]. That drops the colours as well,
         // hence both are sent for B.
         Put(c, 1, 10, "A", 0x87);
         Put(c, 1, 11, "B", 0x4E);
       },
       Hidden(), "<0;9>[k]A[0][fe][g4]B"},
      {"the look the terminal has goes first, then each other once", nullptr,
       [](CellGrid& c) {
         // The terminal still has 0x07 from the dots, so B goes out first although A stands before
         // it. Two steps left lead back to A, and C follows in the same colours without sending
         // them again.
         Put(c, 1, 10, "A", 0x4E);
         Put(c, 1, 11, "B");
         Put(c, 9, 10, "C", 0x4E);
       },
       Hidden(), "<0;10>B\b\b[fe][g4]A<8;9>C"},
      {"the cursor a short way back: cursor-left", nullptr, [](CellGrid& c) { Put(c, 5, 10, "A"); },
       LineAt(5, 9), "<4;9>A\b\b[norm]"},
      {"the cursor to the row's start: carriage return", nullptr,
       [](CellGrid& c) { Put(c, 5, 10, "A"); }, LineAt(5, 1), "<4;9>A\r[norm]"},
      {"the cursor far back: the column", nullptr, [](CellGrid& c) { Put(c, 5, 10, "A"); },
       LineAt(5, 3), "<4;9>A<c2>[norm]"},
      {"after the last column the cursor's place is not known", nullptr,
       [](CellGrid& c) { Put(c, 3, 80, "A"); }, LineAt(3, 1), "<2;79>A<2;0>[norm]"},
      {"the cursor clamped to the screen", nullptr, none, LineAt(99, -4), "<24;0>[norm]"},
      {"CP437 as UTF-8", nullptr,
       [](CellGrid& c) {
         Put(c, 1, 1, "\xC9\xCD\x01\x7F\xB0");
         At(c, 1, 6).ch = 0;
       },
       Hidden(), "<0;0>\u2554\u2550\u263A\u2302\u2591 "},
      {"CP437 as ASCII stand-ins", [](TerminalCaps& k) { k.utf8 = false; },
       [](CellGrid& c) { Put(c, 1, 1, "\xC9\xCD"); }, Hidden(), "<0;0>+-"},
      {"bottom right where it scrolls: margins off for it",
       [](TerminalCaps& k) {
         // Writing the last cell would scroll the screen, so wrapping is off just around that one
         // character. The next case has no such switch: there the address is sent but the Z is
         // not.
         k.lastCellScrolls = true;
         k.autoMarginsOff = "[am-]";
         k.autoMarginsOn = "[am+]";
       },
       [](CellGrid& c) { Put(c, 25, 80, "Z"); }, Hidden(), "<24;79>[am-]Z[am+]"},
      {"bottom right where it scrolls, no margins switch: left out",
       [](TerminalCaps& k) { k.lastCellScrolls = true; }, [](CellGrid& c) { Put(c, 25, 80, "Z"); },
       Hidden(), "<24;79>"},
      {"no colours: a light background is reverse, bright is bold",
       [](TerminalCaps& k) { k.colorMode = 0; },
       [](CellGrid& c) {
         Put(c, 1, 1, "A", 0x70);
         Put(c, 1, 2, "B", 0x0F);
       },
       Hidden(), "<0;0>[r]A[0][b]B"},
      {"no colours: text in its background colour is invisible",
       [](TerminalCaps& k) { k.colorMode = 0; }, [](CellGrid& c) { Put(c, 1, 1, "A", 0x77); },
       Hidden(), "<0;0>[i]A"},
      {"no colours and no invisible mode: a blank",
       [](TerminalCaps& k) {
         // 0x77 is colour 7 on colour 7. With no mode to hide the letter, a space must take its
         // place, or it would show.
         k.colorMode = 0;
         k.invisibleOn.clear();
       },
       [](CellGrid& c) { Put(c, 1, 1, "A", 0x77); }, Hidden(), "<0;0> "},
  };
  for (const Case& c : cases) {
    TerminalCaps caps = MarkedCaps();
    if (c.caps != nullptr) c.caps(caps);
    Drawn drawn(caps);
    CellGrid next = drawn.cells;
    c.change(next);
    EXPECT_EQ(drawn.Write(next, c.cursor), c.expected) << c.name;
  }
}

// The 80 x 25 screen ends inside this terminal, so its last cell cannot scroll anything. The
// capabilities have no margins switch, so treating it as the terminal's corner would leave the Z
// out.
TEST(CellWriter, BottomRightIsAnOrdinaryCellOnALargerTerminal) {
  TerminalCaps caps = MarkedCaps();
  caps.lastCellScrolls = true;
  Drawn drawn(caps, 30, 100);
  CellGrid next = drawn.cells;
  Put(next, 25, 80, "Z");
  EXPECT_EQ(drawn.Write(next, Hidden()), "<24;79>Z");
}

// A window that scrolled by a line: its rows 2..24 moved up by one.
TEST(CellWriter, ABandMovedUpIsScrolledByTheTerminal) {
  struct Case {
    const char* name;
    void (*caps)(TerminalCaps&);
    int cols;
    const char* expected;  // "" for "written out row by row"
  };
  // Region rows count from 0: 1-23 are screen rows 2 to 24, a newline on the lowest moves them up,
  // and 0-24 opens the whole screen again. The blank row that comes in needs only its first
  // character, the final >. On 100 columns a scroll would also move what lies right of column 80,
  // and without background erase the new row's colours are not assured, so those cases write the
  // rows out.
  const Case cases[] = {
      {"a scroll region", [](TerminalCaps&) {}, kScreenCols, "<r1-23><23;0>\n<r0-24><23;0>>"},
      {"line delete and insert",
       [](TerminalCaps& k) {
         // Line delete and insert win over the scroll region, which is set here too. The delete at
         // <1;0> pulls the bottom row up as well; the insert at <23;0> pushes it back.
         k.deleteLine = "[dl]";
         k.insertLine = "[il]";
       },
       kScreenCols, "<1;0>[dl]<23;0>[il]>"},
      {"a wider terminal", [](TerminalCaps&) {}, 100, ""},
      {"no erase in the background colour", [](TerminalCaps& k) { k.eraseWithBackground = false; },
       kScreenCols, ""},
  };
  for (const Case& c : cases) {
    TerminalCaps caps = MarkedCaps();
    caps.scrollRegion = "<r%p1%d-%p2%d>";
    caps.eraseWithBackground = true;
    c.caps(caps);
    Drawn drawn(caps, kScreenRows, c.cols);
    CellGrid before = drawn.cells;
    for (int row = 2; row <= 24; ++row)
      Put(before, row, 1, std::string(30, static_cast<char>('A' + row % 26)));
    drawn.Write(before, Hidden());
    CellGrid after = before;
    for (int row = 2; row < 24; ++row)
      for (int col = 1; col <= kScreenCols; ++col) At(after, row, col) = At(before, row + 1, col);
    Put(after, 24, 1, ">" + std::string(79, ' '));
    const std::string out = drawn.Write(after, Hidden());
    if (*c.expected != '\0') {
      EXPECT_EQ(out, c.expected) << c.name;
    } else {
      EXPECT_EQ(out.find("<r"), std::string::npos) << c.name << ": " << out;
      // Rows 2 to 23 changed in 30 letters each, so without a scroll at least 22 * 30 = 660 bytes
      // go out.
      EXPECT_GT(out.size(), 22u * 30u) << c.name << ": the rows are written out";
    }
  }
}

// A character typed into the middle of a line moves the rest right by one.
TEST(CellWriter, AMovedRunIsShiftedByTheTerminal) {
  enum Tail { kNothing, kBorders, kWindowFrame };
  struct Case {
    const char* name;
    Tail tail;  // cells at the row's end that must stay put
    bool bce;   // the terminal erases in the background colour
    const char* expected;
    bool elsewhere = false;  // a change on another row in the frame's colours too
  };
  // The typed 5 belongs at <c11>. The insert moves everything after it right, borders included, so
  // a delete at <c32>, just past the 32 characters of the new text, pulls the borders back. The
  // last border fell off the row's end and the delete brought in a blank, so | is written again at
  // <c79>. That case opens with a full address because the old row was written up to column 80.
  const Case cases[] = {
      {"nothing after the moved part: an insert", kNothing, false, "<c11>[ic]5"},
      {"a border after it: an insert and a delete", kBorders, false,
       "<4;11>[ic]<c32>[dc]<c11>5<c79>|"},
      {"a window's frame, no erase in the background colour: the frame written again", kWindowFrame,
       false, "<c11>[ic]5<c78>[f7][g0]| "},
      // The blank the delete brings in is the frame's own, once the
      // terminal has the frame's colours.
      {"a window's frame: the delete waits for the frame's colours", kWindowFrame, true,
       "<c11>[ic]5[f7][g0]<c32>[dc]"},
      {"a window's frame and a change elsewhere in its colours: the delete, then the change",
       kWindowFrame, true, "<c11>[ic]5[f7][g0]<c32>[dc]<1;52>7", true},
  };
  for (const Case& c : cases) {
    TerminalCaps caps = MarkedCaps();
    caps.insertChar = "[ic]";
    caps.deleteChar = "[dc]";
    caps.eraseWithBackground = c.bce;
    Drawn drawn(caps);
    CellGrid before = drawn.cells;
    // The window's text has attribute 0x70 while its frame keeps 0x07; in the borders case one
    // attribute runs through the whole row, so its delete need not wait.
    const std::uint8_t text = c.tail == kWindowFrame ? 0x70 : 0x07;
    Put(before, 5, 1, "KP=20 KV=150 KVI=10 MSPEED=3000", text);
    if (c.tail == kBorders)
      for (int col = 60; col <= 80; col += 4) Put(before, 5, col, "|");
    if (c.tail == kWindowFrame) {
      Put(before, 5, 32, std::string(47, ' '), text);
      Put(before, 5, 79, "| ");
    }
    drawn.Write(before, Hidden());
    CellGrid after = before;
    Put(after, 5, 1, "KP=20 KV=1550 KVI=10 MSPEED=3000", text);
    if (c.elsewhere) Put(after, 2, 53, "7");
    EXPECT_EQ(drawn.Write(after, Hidden()), c.expected) << c.name;
  }
}

TEST(CellWriter, CursorShapeIsSentOnChange) {
  struct Step {
    const char* name;
    bool visible;
    int startLine;
    const char* withShapes;     // the terminal sets shapes (DECSCUSR)
    const char* withoutShapes;  // only normal and very visible
  };
  const Step steps[] = {
      {"a line", true, 6, "<1;2>[norm]<s3>", "<1;2>[norm]"},
      {"unchanged", true, 6, "", ""},
      {"a block", true, 0, "<s1>", "[vis]"},
      {"hidden", false, 0, "[hide]", "[hide]"},
      {"a line again", true, 6, "[norm]<s3>", "[norm]"},
  };
  for (bool shapes : {true, false}) {
    TerminalCaps caps = MarkedCaps();
    if (shapes) caps.setCursorShape = "<s%p1%d>";
    Drawn drawn(caps);
    for (const Step& step : steps) {
      CursorState cursor = LineAt(2, 3);
      cursor.visible = step.visible;
      cursor.startLine = step.startLine;
      EXPECT_EQ(drawn.Write(drawn.cells, cursor), shapes ? step.withShapes : step.withoutShapes)
          << step.name << (shapes ? " with shapes" : " without shapes");
    }
  }
}

// What the terminal showed stops being known; the next screen says it all
// again.
TEST(CellWriter, ForgottenStateIsSentAgain) {
  struct Case {
    const char* name;
    void (*forget)(CellWriter&);
    const char* starts;  // the next screen's beginning
  };
  // Forgetting the cells clears the terminal but leaves the cursor's state known, so no [hide] is
  // sent; forgetting everything sends it too.
  const Case cases[] = {
      {"the cells", [](CellWriter& w) { w.ForgetCells(); }, "[0][d][clear]<0;0>[f7][g0]..."},
      {"everything", [](CellWriter& w) { w.ForgetAll(); }, "[0][d][clear][hide]<0;0>[f7][g0]..."},
      {"the cursor's shape", [](CellWriter& w) { w.ForgetCursorShape(); }, "[hide]"},
  };
  for (const Case& c : cases) {
    Drawn drawn(MarkedCaps());
    c.forget(drawn.writer);
    const std::string out = drawn.Write(drawn.cells, Hidden());
    EXPECT_EQ(out.rfind(c.starts, 0), 0u) << c.name << ": " << out.substr(0, 60);
  }
}

TEST(CellWriter, NoticeIsCentredAndCutToTheWidth) {
  auto notice = [](int rows, int cols) {
    TerminalCaps caps = MarkedCaps();
    FillLooksAndGlyphs(caps);
    CellWriter writer(caps);
    writer.SetSize(rows, cols);
    writer.WriteNotice("Please enlarge the terminal to 80 x 25");
    return writer.Output();
  };
  // The notice has 38 characters: it starts (60 - 38) / 2 = 11 columns in, on row 20 / 2 = 10. At
  // 30 columns only 29 characters go out, and the last column stays free.
  EXPECT_EQ(notice(20, 60), "[0][d][clear]<10;11>Please enlarge the terminal to 80 x 25[hide]");
  EXPECT_EQ(notice(9, 30), "[0][d][clear]<4;0>Please enlarge the terminal t[hide]");
}

// The terminfo entries as the writer gets them.
TEST(TerminalCaps, FromTheTerminfoEntry) {
  struct Case {
    const char* term;
    bool noColor;
    int colorMode;
    bool lastCellScrolls;
    const char* cursorAddress;
  };
  // The values rest on the terminfo entries installed on the machine. 256 colours still give mode
  // 16, and an unknown type gives no colours and an empty address. The %i in an address adds 1, so
  // callers can count from 0.
  const Case cases[] = {
      {"xterm-256color", false, 16, false, "\x1b[%i%p1%d;%p2%dH"},
      {"xterm-256color", true, 0, false, "\x1b[%i%p1%d;%p2%dH"},
      {"xterm", false, 8, false, "\x1b[%i%p1%d;%p2%dH"},
      {"ansi", false, 8, true, "\x1b[%i%p1%d;%p2%dH"},  // am without xenl
      {"no-such-terminal-type", false, 0, false, ""},
  };
  for (const Case& c : cases) {
    const TerminalCaps caps = TerminalCapsFor(c.term, c.noColor, true);
    EXPECT_EQ(caps.colorMode, c.colorMode) << c.term << (c.noColor ? " no colour" : "");
    EXPECT_EQ(caps.lastCellScrolls, c.lastCellScrolls) << c.term;
    EXPECT_EQ(caps.cursorAddress, c.cursorAddress) << c.term;
  }
  const TerminalCaps xterm = TerminalCapsFor("xterm-256color", false, true);
  EXPECT_EQ(xterm.looks[0x1F], (CellLook{false, false, false, false, 15, 1}));
  EXPECT_EQ(xterm.foreground[15], "\x1b[97m");
  EXPECT_EQ(xterm.background[1], "\x1b[44m") << "PC blue is ANSI 4";
}

// The terminal's settings read from an environment with TERM, NO_COLOR and
// KLVD_GRAPHICS as given, null for unset.
TerminalSettings SettingsWith(const char* term, const char* noColor, const char* graphics) {
  // The lookup replaces the real environment, and other names come back as unset, so the settings
  // of the machine running the test cannot change the result.
  const Settings settings = ReadSettings([&](const char* name) -> const char* {
    const std::string_view variable = name;
    if (variable == "TERM") return term;
    if (variable == "NO_COLOR") return noColor;
    if (variable == "KLVD_GRAPHICS") return graphics;
    return nullptr;
  });
  return TerminalSettingsOf(settings);
}

TEST(TerminalSettings, ReadFromTheEnvironment) {
  TerminalSettings plain = SettingsWith("xterm", nullptr, nullptr);
  EXPECT_EQ(plain.term, "xterm");
  EXPECT_FALSE(plain.noColor);
  EXPECT_EQ(plain.graphics, "");
  TerminalSettings chosen = SettingsWith(nullptr, "1", "sixel");
  EXPECT_EQ(chosen.term, "");
  EXPECT_TRUE(chosen.noColor);
  EXPECT_EQ(chosen.graphics, "sixel");
  EXPECT_FALSE(SettingsWith("screen", "", "braille").noColor)
      << "an empty NO_COLOR counts as unset";
}

}  // namespace
}  // namespace klvd
