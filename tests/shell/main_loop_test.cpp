/*
 * Drives the main loop from scripted keys and checks the screen, the program state and the keys
 * left over. A key becomes an action, an action opens a menu or runs a command, and a command may
 * first be refused by guards that name the menu to open next. The tests enter this path at
 * different points: the key mapping, the guards, the dispatch of one action, and whole passes of
 * the loop. Boxes and menus read keys too, so each script must hold a key for every one that
 * opens.
 */
#include "shell/main_loop.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "drivelink/comm_setup.h"
#include "kit/test_platform.h"
#include "screen/keys.h"
#include "screen/terminal_window.h"
#include "shell/commands.h"
#include "shell/configuration.h"
#include "shell/main_screen.h"

namespace klvd {
namespace {

namespace fs = std::filesystem;

const int kEsc = 27;

class MainLoopTest : public ::testing::Test {
 protected:
  // The colours are set before anything is drawn, since later checks compare shown attributes with
  // them. The main screen is drawn last, so each test starts with the bar in place.
  MainLoopTest() {
    p.colors.NormalAttr = 0x1F;
    p.colors.ReverseAttr = 0x70;
    MapBaudCode(p.comm.BaudCode, p.comm);
    TerminalReset(p);
    DrawMainScreen(p);
  }

  test::TestBench bench;
  // Declared after bench, because members are initialised in declaration order and this reference
  // binds to a part of bench.
  Program& p = bench.program;
};

// The action for the old numbering: 1-9 a menu, 0 nothing, else a command.
MainAction Action(int number) {
  // For example, 3 opens the third menu and 20 runs command 20.
  if (number == 0) return MainAction::Nothing();
  if (number <= 9) return MainAction::Open(static_cast<BarMenu>(number));
  return MainAction::Run(number);
}

TEST(DirectKeyAction, MenusHelpAndExit) {
  struct Case { int key; int action; };
  // Special keys arrive as negated scan codes, which keeps them apart from typed characters. F10
  // and both arrows open menu 1 just as Alt-V does, and keys with action 0 must give nothing.
  const Case cases[] = {
      {-scan::F10, 1},  {-scan::Left, 1}, {-scan::Right, 1}, {-scan::AltV, 1}, {-scan::AltC, 2},
      {-scan::AltS, 3}, {-scan::AltE, 4}, {-scan::AltO, 5},  {-scan::AltH, 6}, {-scan::F1, 60},
      {-scan::AltX, 99}, {-scan::F2, 0},  {-scan::F9, 0},    {-scan::Up, 0},   {-scan::AltQ, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(DirectKeyAction(c.key), Action(c.action)) << c.key;
}

// The first guard that fails decides both the message and the menu returned; 0 means that all
// passed. The type guard leads to menu 1, the capture guards to menu 2 and the offline guard to
// menu 5.
TEST_F(MainLoopTest, GuardsAreCheckedInOrderAndOpenTheirOwnMenu) {
  struct Case {
    const char* name;
    std::vector<Guard> guards;
    std::string type;
    bool empty;
    bool capture;
    bool offline;
    int menu;
    const char* message;
  };
  const Guard typeVariables{GuardKind::TypeUnlessEmpty, DocumentKind::AllVariables};
  const Guard alwaysVariables{GuardKind::TypeAlways, DocumentKind::AllVariables};
  const Guard capture{GuardKind::Capture};
  const Guard notActive{GuardKind::CaptureNotActive};
  const Guard offline{GuardKind::Offline};
  const Case cases[] = {
      // A type refusal comes before the capture refusal and opens Variables,
      // whatever menu the command came from.
      {"type first", {typeVariables, capture}, "3", false, true, false, 1, "CURRENTLY FILLED WITH:"},
      {"empty editor passes the type", {typeVariables, capture}, "3", true, true, false, 2,
       "CAPTURE MODE IS STILL"},
      {"type always ignores emptiness", {alwaysVariables}, "3", true, false, false, 1,
       "CURRENTLY FILLED WITH:"},
      {"offline before capture", {offline, capture}, "2", true, true, true, 5, "CURRENTLY OFFLINE"},
      {"capture not active", {notActive}, "3", true, false, false, 2, "CAPTURE MODE IS NOT ACTIVE"},
      {"all pass", {typeVariables, capture, offline}, "2", false, false, false, 0, ""},
  };
  // A new bench for each case keeps the flags, editor text and unread keys of one case out of the
  // next.
  for (const Case& c : cases) {
    test::TestBench b;
    Program& q = b.program;
    SetDocumentType(q, DocumentKindFromCode(c.type));
    if (!c.empty) q.editor.Lines[0] = "VKP 1";
    q.CaptureActive = c.capture;
    q.comm.Offline = c.offline;
    // Only a refusal puts up a box that waits for a key, so the passing case gets none.
    if (c.menu != 0) b.Key(kEsc);
    EXPECT_EQ(CheckGuards(q, c.guards), static_cast<BarMenu>(c.menu)) << c.name;
    if (c.menu != 0) {
      std::string shown;
      for (int r = 1; r <= 25; ++r) shown += b.Shown(r);
      EXPECT_NE(shown.find(c.message), std::string::npos) << c.name << "\n" << shown;
    }
  }
}

TEST_F(MainLoopTest, GuardMessagesAreJoinedExactly) {
  SetDocumentType(p, DocumentKind::CaptureData);
  p.editor.Lines[0] = "X";
  bench.Key(kEsc);
  bench.display.Watch("THE EDITOR IS CURRENTLY FILLED WITH:");
  CheckGuards(p, {{GuardKind::TypeAlways, DocumentKind::AllVariables}});
  EXPECT_GE(bench.display.TimesShown("THE EDITOR IS CURRENTLY FILLED WITH:"), 1);

  p.comm.Offline = true;
  // Counted as a difference, because earlier boxes may have sounded too; the offline refusal must
  // add exactly one tone.
  int tones = bench.display.tones;
  bench.Key(kEsc);
  CheckGuards(p, {{GuardKind::Offline}});
  EXPECT_EQ(bench.display.tones, tones + 1);
}

TEST_F(MainLoopTest, ATypeRefusalFromTheCaptureMenuOpensTheVariablesMenu) {
  SetDocumentType(p, DocumentKind::AllVariables);
  p.editor.Lines[0] = "VKP 1";
  bench.display.Watch("THE EDITOR IS CURRENTLY FILLED WITH:");
  bench.display.Watch("NEW     (Clr Editor)");  // an entry of the Variables menu only
  bench.Keys({13, kEsc});  // close the message, leave the menu
  DispatchAction(p, Action(20));  // CAPTURE EDIT
  EXPECT_GE(bench.display.TimesShown("THE EDITOR IS CURRENTLY FILLED WITH:"), 1);
  EXPECT_GE(bench.display.TimesShown("NEW     (Clr Editor)"), 1);
  EXPECT_EQ(p.editor.DocumentType, DocumentKind::AllVariables);
  // Both keys being used shows that the menu really opened and waited after the message was
  // closed.
  EXPECT_EQ(bench.keyboard.Remaining(), 0u);
}

TEST_F(MainLoopTest, EscInAMenuDoesNothingAndRestoresTheScreen) {
  CellGrid before = p.screen.Cells();
  bench.Key(kEsc);
  DispatchAction(p, Action(3));
  EXPECT_EQ(p.screen.Cells(), before);
  EXPECT_FALSE(p.ExitRequested);
  EXPECT_EQ(bench.keyboard.Remaining(), 0u);
}

TEST_F(MainLoopTest, ASeparatorOpensItsMenuAgainOnTheFirstEntry) {
  // Variables: Down x5 is the first separator (code 15); Enter on it opens
  // the menu again, where Enter takes the first entry... which is not wired,
  // so Esc leaves instead.
  bench.Keys({-scan::Down, -scan::Down, -scan::Down, -scan::Down, -scan::Down, 13});
  bench.Key(kEsc);
  bench.display.Watch(" EDIT ");
  DispatchAction(p, Action(1));
  EXPECT_EQ(bench.keyboard.Remaining(), 0u);
  // The re-opened menu showed its first entry highlighted.
  EXPECT_EQ(bench.ShownAttr(3, 4), p.colors.NormalAttr);
}

TEST_F(MainLoopTest, AltXInAMenuAsksToExit) {
  // Alt-X closes the menu with the exit command, and the next key answers its question. The two
  // halves use different menus and different answers: N leaves ExitRequested unset and Y sets it.
  bench.Keys({-scan::AltX, 'N'});
  bench.display.Watch("ARE YOU SURE YOU WANT TO EXIT TO DOS ?");
  DispatchAction(p, Action(2));
  EXPECT_GE(bench.display.TimesShown("ARE YOU SURE YOU WANT TO EXIT TO DOS ?"), 1);
  EXPECT_FALSE(p.ExitRequested);

  bench.Keys({-scan::AltX, 'Y'});
  DispatchAction(p, Action(4));
  EXPECT_TRUE(p.ExitRequested);
}

TEST_F(MainLoopTest, EscInAnErrorBoxAbandonsTheCommandStopsCaptureAndClearsTheWindow) {
  // KLVD.CNF is a directory here, so the save fails with a run-time error.
  fs::path dir = fs::temp_directory_path() / ("klvd-loop-" + std::to_string(getpid()));
  // The inner folder makes KLVD.CNF a directory with contents, which a plain delete cannot remove.
  fs::create_directories(dir / "KLVD.CNF" / "inside");
  fs::path old = fs::current_path();
  fs::current_path(dir);
  // Capture and the old text are set up beforehand so that the checks below can see the error path
  // clear them.
  p.CaptureActive = true;
  p.screen.PutTextAt("OLD TERMINAL TEXT", 10, 1, p.colors.NormalAttr);
  bench.Keys({13, kEsc});  // save the configuration, then Esc in the error box
  bench.display.Watch("ERROR");
  DispatchAction(p, Action(53));
  // The current directory belongs to the whole process, so it is put back before the folder is
  // removed and before any check runs.
  fs::current_path(old);
  fs::remove_all(dir);

  EXPECT_GE(bench.display.TimesShown("ERROR"), 1);
  EXPECT_FALSE(p.CaptureActive);
  // Row 10 must be blank over its full 80 columns, while row 1 must still show the bar.
  EXPECT_EQ(bench.Row(10), std::string(80, ' '));
  EXPECT_EQ(bench.Row(1).substr(0, 12), "   Variables");
  EXPECT_FALSE(p.ExitRequested);
}

TEST_F(MainLoopTest, OfflineKeysEchoLocallyAndF10OpensTheMenus) {
  std::string code = "L";
  MapBaudCode(BaudRateFromCode(code), p.comm);
  bench.Type("AB");
  // Two passes are made for the two typed keys, and their echo lands at the start of row 24.
  for (int i = 0; i < 2; ++i) MainLoopPass(p);
  EXPECT_EQ(bench.Row(24).substr(0, 2), "AB");

  // One pass takes all three keys, because the menu opened by F10 reads the arrow and Esc itself
  // before the loop gets control back.
  bench.Keys({-scan::F10, -scan::Right, kEsc});
  bench.display.Watch("CAPTURE");
  MainLoopPass(p);
  EXPECT_EQ(bench.keyboard.Remaining(), 0u);
  EXPECT_GE(bench.display.TimesShown("CAPTURE"), 1);
}

TEST_F(MainLoopTest, ATypedCommandReachesTheDriveAndItsAnswerShows) {
  StartCommunications(p, false);
  bench.Type("READY\r");
  // The answer arrives on the wire after the keys; the loop shows what has
  // come whenever it wakes, until the (ignored) F2 half a second later.
  bench.Key(-scan::F2, bench.clock.now + 0.5);
  while (bench.keyboard.Remaining() > 0) MainLoopPass(p);
  // The rows below the bar are joined and searched as a whole, so the check does not depend on the
  // row where the answer lands.
  std::string window;
  for (int r = 2; r <= 24; ++r) window += bench.Row(r) + "\n";
  EXPECT_NE(window.find("-->READY"), std::string::npos) << window;
}

}  // namespace
}  // namespace klvd
