/*
 * Checks how the program reads the drive's OPMODE, changes it from a list, and holds back a tool
 * unless the mode is 0. The query is run against scripted bytes, so that each way an answer can
 * break off is covered, and the other two procedures against the simulated drive. Both of those
 * begin with the query and treat an unreadable mode differently: the list opens on mode 0, while
 * the tool is refused.
 */
#include "setup/opmode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../drivelink/link_fixture.h"
#include "screen/keys.h"

namespace klvd::test {
namespace {

using Lines = std::vector<std::string>;

class OpmodeTest : public LinkTest {
 protected:
  Lines Sent() const { return SentTexts(*wire); }
};

TEST_F(OpmodeTest, QueryReadsTheModeCharacterAfterTheEcho) {
  struct Case {
    const char* name;
    const char* answer;  // what the drive sends back to OPMODE
    bool ok;
    const char* mode;
    const char* box;  // a box shown on the way, "" for none
    int boxes;        // how many boxes in all
  };
  // The mode is the single character after the echoed line, and it must be a digit: 'A' fails
  // without a box. Once the digit is read, a missing prompt brings up a box but the query still
  // succeeds with "5".
  const Case cases[] = {
      {"digit", "OPMODE\r\n3\r\n-->", true, "3", "", 0},
      {"letter", "OPMODE\r\nA\r\n-->", false, "", "", 0},
      {"wrong echo", "OPMODX\r\n3\r\n-->", false, "", " ERROR - COMMUNICATIONS LOSS", 1},
      {"no prompt after the mode", "OPMODE\r\n5\r\n", true, "5",
       "ERROR LOOKING FOR SYSTEM PROMPT", 1},
      // The time-out box, then the prompt's.
      {"no mode character", "OPMODE\r\n", false, "", "COMMUNICATIONS LOSS", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimBench fresh;
    ScriptedLine& scripted = fresh.OpenScripted();
    scripted.Arrive(fresh.clock.now + 0.01, c.answer);
    if (*c.box) fresh.display.Watch(c.box);
    // One Enter for each expected box; if fewer open, a key is left over and the last check fails.
    for (int k = 0; k < c.boxes; ++k) fresh.Key(13);
    const OpmodeQuery query = QueryDriveOpmode(fresh.program);
    EXPECT_EQ(query.ok, c.ok);
    EXPECT_EQ(query.mode, c.mode);
    EXPECT_EQ(fresh.log->written, "OPMODE\r");
    if (*c.box) {
      EXPECT_GT(fresh.display.TimesShown(c.box), 0);
    }
    EXPECT_EQ(fresh.keyboard.Remaining(), 0u);
  }
}

TEST_F(OpmodeTest, ChoosingTheCurrentModeSendsNothingMore) {
  OpenSim();
  Drive().SetVariable("OPMODE", 4);
  bench.Key(13);  // the list opens on mode 4
  SetDriveOpmode(program);
  // Only the query is sent; the enable check and the mode command are skipped when the choice
  // equals the mode read.
  EXPECT_EQ(Sent(), (Lines{"OPMODE"}));
}

TEST_F(OpmodeTest, EscOnTheListAsksForAFreshPrompt) {
  OpenSim();
  bench.Keys({-scan::Down, 27});
  SetDriveOpmode(program);
  // The empty entry is a line with no command in it, just the carriage return that makes the drive
  // prompt again.
  EXPECT_EQ(Sent(), (Lines{"OPMODE", ""}));
}

TEST_F(OpmodeTest, ANewModeIsSentAfterTheEnableCheck) {
  struct Case {
    const char* name;
    bool enabled;
    std::vector<int> answer;  // keys for the disable question
    Lines sent;
  };
  // Two Downs from the opening entry, mode 0, choose mode 2. READY is asked before anything
  // changes, and only an enabled drive leads to the question. Y sends DIS ahead of the new mode; N
  // and Esc send nothing more.
  const Case cases[] = {
      {"disabled drive: no question", false, {}, {"OPMODE", "READY", "OPMODE 2"}},
      {"enabled, Y", true, {'Y'}, {"OPMODE", "READY", "DIS", "OPMODE 2"}},
      {"enabled, N", true, {'N'}, {"OPMODE", "READY"}},
      {"enabled, Esc cancels", true, {27}, {"OPMODE", "READY"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimBench fresh;
    ASSERT_NO_FATAL_FAILURE(fresh.OpenSim());
    // Handed straight to the simulated drive, so this EN does not appear in the log compared
    // below.
    if (c.enabled) fresh.serial.drive.Drive().Receive("EN\r", fresh.clock.now);
    fresh.Keys({-scan::Down, -scan::Down, 13});
    for (int key : c.answer) fresh.Key(key);
    SetDriveOpmode(fresh.program);
    EXPECT_EQ(SentTexts(*fresh.log), c.sent);
    EXPECT_EQ(fresh.keyboard.Remaining(), 0u);
  }
}

TEST_F(OpmodeTest, UnreadableModeOpensTheListOnModeZeroAndSendsTheChoice) {
  OpenSim();
  // A garbled echo fails the query; the commands still run on the drive.
  Drive().Faults().garbledEcho = true;
  bench.display.Watch(" ERROR - COMMUNICATIONS LOSS");
  bench.Keys({13, 13});  // the box, then Enter on the highlighted entry
  SetDriveOpmode(program);
  EXPECT_GT(bench.display.TimesShown(" ERROR - COMMUNICATIONS LOSS"), 0);
  // OPMODE 0 is sent although entry 0 was already highlighted, because with no mode read there is
  // nothing the choice could equal.
  EXPECT_EQ(Sent(), (Lines{"OPMODE", "READY", "OPMODE 0"}));
}

// Tool takes no arguments and returns nothing, so it reports its run through this flag, which each
// case must clear first.
bool toolRan = false;
void Tool() { toolRan = true; }

TEST_F(OpmodeTest, ToolsRunOnlyInModeZero) {
  struct Case {
    const char* name;
    double mode;
    bool garbled;
    bool runs;
    const char* box;
  };
  // In the last case the drive really is in mode 0, but a failed query does not count as 0 and the
  // tool must not run.
  const Case cases[] = {
      {"mode 0", 0, false, true, ""},
      {"mode 3", 3, false, false, "THE OPMODE NEEDS TO BE '0' FOR THIS COMMAND"},
      {"unreadable", 0, true, false, "ERROR - COULD NOT DETECT THE OPMODE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimBench fresh;
    ASSERT_NO_FATAL_FAILURE(fresh.OpenSim());
    fresh.serial.drive.Drive().SetVariable("OPMODE", c.mode);
    fresh.serial.drive.Drive().Faults().garbledEcho = c.garbled;
    // Keys are used in the order queued, so a garbled echo needs two Enters: this one, then one
    // for the refusal box.
    if (c.garbled) fresh.Key(13);  // the communications box first
    if (*c.box) {
      fresh.display.Watch(c.box);
      fresh.Key(13);
    }
    toolRan = false;
    RequireOpmodeZero(fresh.program, Tool);
    EXPECT_EQ(toolRan, c.runs);
    if (*c.box) {
      EXPECT_GT(fresh.display.TimesShown(c.box), 0);
    }
    EXPECT_EQ(fresh.keyboard.Remaining(), 0u);
  }
}

}  // namespace
}  // namespace klvd::test
