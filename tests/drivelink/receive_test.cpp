/*
 * Checks how a listing is fetched from the drive into the editor: the command goes out, its echo
 * is skipped, and lines are stored until one that counts as the prompt. The line is either the
 * simulated drive or a script of timed bytes, and keys must be queued before the blocking call to
 * ReceiveFromDrive. A return of 1 means that the editor holds received text, even if cut short at
 * its last slot. A return of 0 means that the receive was aborted and the editor emptied.
 */
#include "drivelink/receive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivelink/serial.h"
#include "link_fixture.h"

namespace klvd::test {
namespace {

constexpr char kEsc = 27;

class ReceiveTest : public LinkTest {
 protected:
  // Sets the type behind the DUMP command and the ALL VARIABLES notices; a test that needs another
  // listing changes it afterwards.
  void SetUp() override { SetDocumentType(program, DocumentKind::AllVariables); }

  // Copies just the lines in use. Text left behind in later slots would not show here, so some
  // tests look at the slot after the last line as well.
  std::vector<std::string> EditorText() const {
    const EditorBuffer& e = program.editor;
    return {e.Lines.begin(), e.Lines.begin() + e.EditorLineCount};
  }
};

TEST_F(ReceiveTest, SimulatedDriveDumpArrivesLineByLineUpToThePrompt) {
  OpenSim();
  // Asks the drive model directly for the listing to expect. The first six characters are the
  // echo, "DUMP" with CR LF.
  std::string expected = Drive().Receive("DUMP\r", Now()).substr(6);
  Drive().Receive("\r", Now());  // back to an empty command line
  ASSERT_EQ(expected.substr(expected.size() - 3), "-->");
  expected.resize(expected.size() - 3);
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < expected.size();) {
    const std::size_t end = expected.find("\r\n", start);
    lines.push_back(expected.substr(start, end - start));
    // Steps over the CR LF. This relies on each line ending in one, the last included, once the
    // prompt has been cut off.
    start = end + 2;
  }
  ASSERT_GT(lines.size(), 3u);

  // Old text that the receive has to replace, not add to.
  program.editor.Lines[0] = "old text";
  program.editor.EditorLineCount = 1;
  EXPECT_EQ(ReceiveFromDrive(program), 1);

  EXPECT_EQ(wire->written, "DUMP\r");
  EXPECT_EQ(EditorText(), lines);
  EXPECT_EQ(program.editor.Lines[lines.size()], "");
  EXPECT_TRUE(program.editor.EditorModified);
  const std::string window = WindowText();
  EXPECT_NE(window.find("** RECEIVING ALL VARIABLES FROM HX **"), std::string::npos) << window;
  // One dot is shown for each line received, so a run as long as the listing must appear in one
  // row.
  EXPECT_NE(window.find(std::string(lines.size(), '.')), std::string::npos) << window;
  EXPECT_NE(window.find("** ALL VARIABLES RECEIVED FROM HX **"), std::string::npos) << window;
}

TEST_F(ReceiveTest, EachDocumentTypeSendsItsListingCommandAndSkipsItsEcho) {
  struct Case {
    const char* type;
    const char* command;
    const char* notice;
  };
  const Case cases[] = {
      {"2", "DUMP\r", "** ALL VARIABLES RECEIVED FROM HX **"},
      {"4", "DUMP TL\r", "** TL VARIABLES RECEIVED FROM HX **"},
      {"6", "PLAY\r", "** SCOPE DATA RECEIVED FROM HX **"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    TestBench fresh;
    Program& p = fresh.program;
    std::string code = "2";
    MapBaudCode(BaudRateFromCode(code), p.comm);
    auto scripted = std::make_shared<ScriptedLine>();
    auto log = std::make_shared<WireLog>();
    p.drive.Port = std::make_unique<ScriptedLink>(scripted, log, fresh.clock);
    // Tells the clock when the next byte is due. Without it the clock would not know to stop at an
    // arrival while the program waits.
    fresh.clock.eventSources.push_back(
        [scripted, &fresh] { return scripted->NextAfter(fresh.clock.now); });
    SetDocumentType(p, DocumentKindFromCode(c.type));
    const std::string command = c.command;
    // The echo as the drive gives it, the CR doubled into CR LF.
    scripted->Arrive(fresh.clock.now, command.substr(0, command.size() - 1) + "\r\nLINE\r\n-->");
    EXPECT_EQ(ReceiveFromDrive(p), 1);
    EXPECT_EQ(log->written, command);
    // One line in the editor means that neither the echo nor the prompt was stored.
    ASSERT_EQ(p.editor.EditorLineCount, 1);
    EXPECT_EQ(p.editor.Lines[0], "LINE");
    EXPECT_NE(fresh.ScreenText().find(c.notice), std::string::npos) << fresh.ScreenText();
  }
}

TEST_F(ReceiveTest, ListingLinesAsStored) {
  struct Case {
    const char* name;
    std::string listing;  // after the echo
    std::vector<std::string> lines;
  };
  // A line is taken as the prompt if its second and third characters are "->", whatever the first
  // is, so "X->rest" ends the listing and B=2 is not stored. The literal with \x01 is split
  // because a hex escape would otherwise take in the digit 1 after it.
  const Case cases[] = {
      {"empty listing: one empty line", "-->", {""}},
      {"a data line of one character + \"->\" ends the listing", "A=1\r\nX->rest\r\nB=2\r\n-->",
       {"A=1"}},
      {"CR and control characters dropped", "A\x07=\x01" "1\r\r\nB=2\r\n-->", {"A=1", "B=2"}},
      {"code 128 and above kept", "\xB0\xC4\xFF=1\r\n-->", {"\xB0\xC4\xFF=1"}},
      {"empty lines kept", "\r\n\r\nC=3\r\n-->", {"", "", "C=3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a new line, so bytes left unread by the one before, such as those behind
    // "X->", are gone. The editor is shared and must be overwritten each time.
    OpenScripted().Arrive(Now(), "DUMP\r\n" + c.listing);
    EXPECT_EQ(ReceiveFromDrive(program), 1);
    EXPECT_EQ(EditorText(), c.lines);
  }
}

TEST_F(ReceiveTest, ArrowAloneIsNoPromptLineSoTheListingTimesOut) {
  ScriptedLine& scripted = OpenScripted();
  // The arrow stands at the start of the line with no character before it, so it does not match
  // and the program goes on waiting until its time runs out.
  scripted.Arrive(Now(), "DUMP\r\nA=1\r\n->");
  const double start = Now();
  // The drive answers the program's Esc only after the prompt search gave
  // up, so its box shows and a second Esc follows.
  RecordScreens();
  AnswerLater(13);
  EXPECT_EQ(ReceiveFromDrive(program), 0);

  EXPECT_GT(Now() - start, 4.0);
  EXPECT_EQ(wire->written, "DUMP\r\x1b\x1b");
  // A=1 had arrived complete, but an aborted receive keeps nothing.
  EXPECT_TRUE(IsEditorEmpty(program.editor));
  EXPECT_FALSE(program.editor.EditorModified);
  EXPECT_GT(ScreensShowing("ERROR LOOKING FOR SYSTEM PROMPT"), 0);
  EXPECT_NE(WindowText().find("** RESPONSE TIMEOUT - ALL VARIABLES RECEIVE OPERATION ABORTED **"),
            std::string::npos)
      << WindowText();
}

TEST_F(ReceiveTest, EscDuringTheListingStopsTheDriveAndEmptiesTheEditor) {
  OpenSim();
  SetDocumentType(program, DocumentKind::TlVariables);
  // Half-way through the listing (DUMP TL runs to some hundred characters).
  bench.Key(kEsc, Now() + 0.05);
  EXPECT_EQ(ReceiveFromDrive(program), 0);

  EXPECT_EQ(wire->written, "DUMP TL\r\x1b");
  EXPECT_TRUE(IsEditorEmpty(program.editor));
  EXPECT_EQ(ComWaiting(program), 0);  // the drive's prompt was read
  EXPECT_EQ(Drive().TypedLine(), "");
  const std::string window = WindowText();
  EXPECT_NE(window.find("** TL VARIABLES RECEIVE OPERATION ABORTED **"), std::string::npos)
      << window;
  // A stop by key has its own notice and must not be reported as a timeout as well.
  EXPECT_EQ(window.find("RESPONSE TIMEOUT"), std::string::npos) << window;
}

TEST_F(ReceiveTest, MissingEchoShowsTheCommunicationsBoxAndSendsNoEscape) {
  OpenSim();
  Drive().Faults().silent = true;
  RecordScreens();
  AnswerLater(13);
  program.editor.Lines[0] = "old";
  EXPECT_EQ(ReceiveFromDrive(program), 0);

  // No Esc follows the command: without an echo there is no sign that the drive is listing, so
  // there is nothing to stop.
  EXPECT_EQ(wire->written, "DUMP\r");
  EXPECT_GT(ScreensShowing("COMMUNICATIONS LOSS OR"), 0);
  // The old text is gone although not one character arrived.
  EXPECT_TRUE(IsEditorEmpty(program.editor));
  EXPECT_NE(WindowText().find("** RESPONSE TIMEOUT - ALL VARIABLES RECEIVE OPERATION ABORTED **"),
            std::string::npos)
      << WindowText();
}

// A drive whose listing has more lines than the editor has slots: storing
// stops at the last slot, the drive is stopped and what fits stays.
TEST_F(ReceiveTest, ListingLongerThanTheEditorStopsAtItsLastLine) {
  ScriptedLine& scripted = OpenScripted();
  // Lines are stored from index 0 up to and including EditorMaxLines, hence the one more. The last
  // is V2000, which makes 2001 slots.
  const int slots = EditorBuffer::EditorMaxLines + 1;
  std::string listing = "DUMP\r\n";
  for (int k = 0; k < slots + 5; ++k) listing += "V" + std::to_string(k) + "=1\r\n";
  listing += "-->";
  scripted.Arrive(Now(), listing);
  // The drive's prompt in answer to the Esc, after the box was closed.
  scripted.Arrive(Now() + 61, "\r\n-->");
  RecordScreens();
  AnswerLater(13);
  // Counts as received, unlike a stop by key or a timeout, because the lines that fit are kept.
  EXPECT_EQ(ReceiveFromDrive(program), 1);

  EXPECT_GT(ScreensShowing("ERROR - THE EDITOR IS FULL"), 0);
  EXPECT_EQ(wire->written, "DUMP\r\x1b");
  ASSERT_EQ(program.editor.EditorLineCount, slots);
  EXPECT_EQ(program.editor.Lines[0], "V0=1");
  EXPECT_EQ(program.editor.Lines[slots - 1], "V2000=1");
  EXPECT_EQ(program.editor.Lines[slots], "");
  EXPECT_TRUE(program.editor.EditorModified);
  // The five lines too many and the prompts were read away, so they cannot pass for the answer to
  // a later command.
  EXPECT_EQ(ComWaiting(program), 0);
}

TEST_F(ReceiveTest, ListingThatFillsEveryLineExactlyStillEndsAtItsPrompt) {
  ScriptedLine& scripted = OpenScripted();
  const int slots = EditorBuffer::EditorMaxLines + 1;
  std::string listing = "DUMP\r\n";
  for (int k = 0; k < slots; ++k) listing += "V" + std::to_string(k) + "=1\r\n";
  // The prompt comes when the last slot has just been filled. The editor may be called full only
  // when a further line needs storing, not as soon as the last slot is taken.
  scripted.Arrive(Now(), listing + "-->");
  RecordScreens();
  EXPECT_EQ(ReceiveFromDrive(program), 1);
  EXPECT_EQ(ScreensShowing("THE EDITOR IS FULL"), 0);
  EXPECT_EQ(wire->written, "DUMP\r");
  EXPECT_EQ(program.editor.EditorLineCount, slots);
  EXPECT_EQ(program.editor.Lines[slots - 1], "V2000=1");
}

}  // namespace
}  // namespace klvd::test
