/*
 * Runs TransmitEditor on prepared editor lines and checks its result, the bytes sent, the window
 * notices and the values the drive ends up with. A transfer asks its start question, sends READY
 * and waits for a prompt. Each line is then sent without its carriage return until the echo has
 * been compared, so a line with a bad echo can be dropped with an escape instead of being run.
 * Keys for the boxes are scripted before the call, in the order the boxes appear. KP is 20 in a
 * new simulated drive, so a KP of 20 afterwards shows that no KP line was executed.
 */
#include "drivelink/transmit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivelink/exchange.h"
#include "drivelink/serial.h"
#include "editor/editor_buffer.h"
#include "link_fixture.h"

namespace klvd::test {
namespace {

constexpr char kEscChar = 27;

class TransmitTest : public LinkTest {
 protected:
  void SetUp() override { OpenSim(); }

  // Only the first lines.size() entries are overwritten; EditorLineCount keeps leftovers of an
  // earlier, longer load out of the transfer. Type "4" selects the TL variables, which have
  // stricter error handling than the default "2".
  void Load(const std::vector<std::string>& lines, const std::string& type = "2") {
    SetDocumentType(program, DocumentKindFromCode(type));
    program.editor.EditorLineCount = static_cast<int>(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) program.editor.Lines[i] = lines[i];
  }

  // What went to the drive after the READY question.
  std::string SentLines() const {
    const std::string ready = "READY\r";
    // If fewer bytes than READY and its return were written, the substr below throws out_of_range,
    // so this is for transfers that got past the start question.
    EXPECT_EQ(wire->written.substr(0, ready.size()), ready);
    return wire->written.substr(ready.size());
  }

  // The start question is answered with Enter (its default "Y"); keys for
  // later boxes are scripted after this one.
  void Yes() { bench.Key(13); }

  // Reads the value inside the simulated drive, which shows what was executed and not merely sent.
  double Kp() { return *bench.serial.drive.Drive().Variable("KP"); }
};

TEST_F(TransmitTest, LinesAreSentWithoutCommentsAndBlanksAroundTheFirstEquals) {
  struct Case {
    const char* line;
    const char* sent;  // "" when the line is skipped with a dot
    bool err;          // the drive answers ERR: a key closes the box
  };
  // At most one blank on each side of the first equals sign is dropped, so "KP =  100" keeps one
  // of its two. Later equals signs keep their blanks. Blanks before a comment go with it, but
  // trailing blanks without a comment are sent, and a line of blanks alone is sent too.
  const Case cases[] = {
      {"KP = 10   ; gain", "KP=10", false},
      {"KP= 100", "KP=100", false},
      {"KP =  100", "KP= 100", false},
      {"X = 5 Y", "X=5 Y", true},
      {"= 5", "=5", true},
      {"   ", "   ", false},
      {"KP=7   ", "KP=7   ", false},
      {"; only a comment", "", false},
      {"   ; blanks and a comment", "", false},
      {"", "", false},
      {"KV = 3 = 4", "KV=3 = 4", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // SentLines expects READY at the very start, so the bytes of the previous case must go.
    wire->written.clear();
    // Line 0 is a plain command so that an empty case is still transmitted.
    Load({"KV=150", c.line});
    Yes();
    if (c.err) AnswerLater(13);
    const TransmitResult result = TransmitEditor(program);
    EXPECT_TRUE(result == TransmitResult::Completed ||
                result == TransmitResult::CompletedWithErrors);
    // Tests the first character: an empty string adds nothing, while a string of blanks still adds
    // the blanks and a return.
    const std::string expected = std::string("KV=150\r") + (*c.sent ? std::string(c.sent) + "\r" : "");
    EXPECT_EQ(SentLines(), expected);
    EXPECT_EQ(result == TransmitResult::CompletedWithErrors, c.err);
    // A key left over would mean that an expected box did not appear.
    EXPECT_EQ(bench.keyboard.Remaining(), 0u);
  }
  // "KP=7   " is the last case that sets KP, so the drive accepted the trailing blanks.
  EXPECT_EQ(Kp(), 7);
}

TEST_F(TransmitTest, CommentLinesPutTheirDotsOnOneRowBeforeTheNextEcho) {
  Load({"; HX VARIABLES", ";a", "  ;b", "KP=44"});
  Yes();
  EXPECT_EQ(TransmitEditor(program), TransmitResult::Completed);
  EXPECT_EQ(Kp(), 44);
  const std::string window = WindowText();
  // Three comment lines give three dots on one row. The heading is shown in full and still gets
  // its dot.
  EXPECT_NE(window.find("** TRANSMITTING ALL VARIABLES TO HX **\n; HX VARIABLES\n...\nKP=44\n"),
            std::string::npos)
      << window;
  EXPECT_NE(window.find("** ALL VARIABLES TRANSMITTED TO THE HX **"), std::string::npos);
}

TEST_F(TransmitTest, EmptyEditorOrNoToTheQuestionSendsNothing) {
  // A single empty line counts as an empty editor, and no key is scripted because no question is
  // asked.
  Load({""});
  EXPECT_EQ(TransmitEditor(program), TransmitResult::NothingToSend);
  Load({"KP=1"});
  AnswerLater('N');
  RecordScreens();
  EXPECT_EQ(TransmitEditor(program), TransmitResult::NotConfirmed);
  EXPECT_EQ(ScreensShowing("IS IT OK TO BEGIN TRANSMITTING ALL VARIABLES TO THE HX ?"), 1);
  // Even READY is held back until the question is answered with yes.
  EXPECT_EQ(wire->written, "");
  EXPECT_EQ(WindowText().find("**"), std::string::npos);
}

TEST_F(TransmitTest, GarbledEchoIsNeverExecuted) {
  Drive().Faults().garbledEcho = true;
  Load({"KP=77", "KV=1"});
  Yes();
  AnswerLater(13);
  RecordScreens();
  EXPECT_EQ(TransmitEditor(program), TransmitResult::DriveError);
  // The escape takes the place of the carriage return, and KV=1 is not sent after the failure.
  EXPECT_EQ(SentLines(), "KP=77\x1b");
  EXPECT_EQ(ScreensShowing("ERROR COMPARING THE FOLLOWING STRING"), 1);
  EXPECT_EQ(ScreensShowing("EDITOR LINE NUMBER =>  1"), 1);
  EXPECT_NE(WindowText().find("** ALL VARIABLES TRANSMIT OPERATION ABORTED **"), std::string::npos);
  // The carriage return the dispatch sends next for a fresh prompt finds
  // nothing typed at the drive.
  EXPECT_EQ(Drive().TypedLine(), "");
  SendToDrive(program, "\r");
  std::string answer;
  ReadUntilPrompt(program, false, answer);
  EXPECT_EQ(Kp(), 20);
}

TEST_F(TransmitTest, MissingEchoEndsWithTheTimeoutNoticeAndAbandonsTheLine) {
  Drive().Faults().noEcho = true;
  Load({"KP=77"});
  Yes();
  AnswerLater(13);
  // A missing echo is a communication failure, while a wrong one is a drive error; both drop the
  // line with an escape.
  EXPECT_EQ(TransmitEditor(program), TransmitResult::CommFailure);
  EXPECT_EQ(SentLines(), "KP=77\x1b");
  EXPECT_NE(WindowText().find("** RESPONSE TIMEOUT - ALL VARIABLES TRANSMIT OPERATION ABORTED **"),
            std::string::npos);
  EXPECT_EQ(Drive().TypedLine(), "");
  EXPECT_EQ(Kp(), 20);
}

TEST_F(TransmitTest, NoPromptToReadySendsNothing) {
  Drive().Faults().noPrompt = true;
  Load({"KP=77"});
  Yes();
  AnswerLater(13);
  RecordScreens();
  EXPECT_EQ(TransmitEditor(program), TransmitResult::CommFailure);
  // READY serves as the probe: without a prompt in answer, no editor line goes out.
  EXPECT_EQ(wire->written, "READY\r");
  EXPECT_EQ(ScreensShowing("ERROR LOOKING FOR SYSTEM PROMPT"), 1);
  EXPECT_NE(WindowText().find("** RESPONSE TIMEOUT - ALL VARIABLES TRANSMIT OPERATION ABORTED **"),
            std::string::npos);
}

TEST_F(TransmitTest, NoPromptAfterALineEndsTheTransfer) {
  wire->written.clear();
  ScriptedLine& scripted = OpenScripted();
  // READY is answered in full. KP=1 then gets its echo and line end but no prompt, so its carriage
  // return is sent and KP=2 is not.
  scripted.Arrive(Now() + 0.05, "READY\r\n0\r\n-->");
  scripted.Arrive(Now() + 1.0, "KP=1");
  scripted.Arrive(Now() + 1.1, "\r\n");
  Load({"KP=1", "KP=2"});
  Yes();
  AnswerLater(13);
  RecordScreens();
  EXPECT_EQ(TransmitEditor(program), TransmitResult::CommFailure);
  EXPECT_EQ(SentLines(), "KP=1\r");
  EXPECT_EQ(ScreensShowing("ERROR LOOKING FOR SYSTEM PROMPT"), 1);
}

TEST_F(TransmitTest, ErrAnswerContinuesOnlyForOtherKeysOutsideTlVariables) {
  struct Case {
    const char* name;
    const char* type;
    int key;
    TransmitResult result;
    double kp;
  };
  const Case cases[] = {
      {"Enter goes on", "2", 13, TransmitResult::CompletedWithErrors, 3},
      {"Esc aborts", "2", 27, TransmitResult::DriveError, 20},
      {"TL variables abort on the first", "4", 13, TransmitResult::DriveError, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestBench fresh;
    std::string code = "2";
    MapBaudCode(BaudRateFromCode(code), fresh.program.comm);
    ASSERT_EQ(ComOpen(fresh.program, PortOpenText(fresh.program)), 0);
    SetDocumentType(fresh.program, DocumentKindFromCode(c.type));
    fresh.program.editor.EditorLineCount = 2;
    fresh.program.editor.Lines[0] = "NOSUCH=1";
    fresh.program.editor.Lines[1] = "KP=3";
    fresh.Key(13);
    // The key is timed a minute later so that it meets the error box. An Esc arriving during the
    // transfer itself would cancel it and give another result.
    fresh.Key(c.key, fresh.clock.now + 60);
    EXPECT_EQ(TransmitEditor(fresh.program), c.result);
    EXPECT_EQ(*fresh.serial.drive.Drive().Variable("KP"), c.kp);
    std::string window;
    // WindowText reads the fixture's own screen, so the rows of this bench are joined here.
    for (int r = 2; r <= 24; ++r) window += fresh.Row(r) + "\n";
    const bool aborted = c.result == TransmitResult::DriveError;
    EXPECT_EQ(window.find("TRANSMIT OPERATION ABORTED") != std::string::npos, aborted);
  }
}

TEST_F(TransmitTest, EscDuringTheTransferSendsEscapeAndStops) {
  std::vector<std::string> lines;
  // Line i sets KP to i, so the final KP tells how far the transfer got before Esc.
  for (int i = 1; i <= 200; ++i) lines.push_back("KP=" + std::to_string(i));
  Load(lines);
  bench.Key(13);
  bench.Key(kEscChar, Now() + 0.5);
  EXPECT_EQ(TransmitEditor(program), TransmitResult::Cancelled);
  EXPECT_EQ(wire->written.back(), kEscChar);
  EXPECT_GT(Kp(), 1);
  EXPECT_LT(Kp(), 200);
  EXPECT_NE(WindowText().find("** ALL VARIABLES TRANSMIT OPERATION ABORTED **"), std::string::npos);
}

TEST_F(TransmitTest, AFullEditorIsSentToTheLastLine) {
  const int count = EditorBuffer::EditorMaxLines + 1;
  std::vector<std::string> lines;
  // The remainder keeps the values to three digits at most; the last line still has a known value,
  // (count - 1) % 1000.
  for (int i = 0; i < count; ++i) lines.push_back("KP=" + std::to_string(i % 1000));
  Load(lines);
  Yes();
  EXPECT_EQ(TransmitEditor(program), TransmitResult::Completed);
  const std::string sent = SentLines();
  EXPECT_EQ(std::count(sent.begin(), sent.end(), '\r'), count);
  EXPECT_EQ(Kp(), (count - 1) % 1000);
}

TEST_F(TransmitTest, EnabledDriveIsDisabledOnlyWhenAllowed) {
  struct Case {
    const char* name;
    TransmitOptions options;
    int answer;  // to the disable question; 0: no question
    TransmitResult result;
  };
  // The first option means unattended, the second allows disabling the drive without asking. With
  // neither set, the user is asked.
  const Case cases[] = {
      {"asked, refused", {}, 'N', TransmitResult::DriveEnabled},
      {"asked, agreed", {}, 'Y', TransmitResult::Completed},
      {"unattended, not allowed", {true, false}, 0, TransmitResult::DriveEnabled},
      {"unattended, allowed", {true, true}, 0, TransmitResult::Completed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestBench fresh;
    std::string code = "2";
    MapBaudCode(BaudRateFromCode(code), fresh.program.comm);
    ASSERT_EQ(ComOpen(fresh.program, PortOpenText(fresh.program)), 0);
    DriveModel& drive = fresh.serial.drive.Drive();
    // Enables the drive directly in the model, so nothing of it appears on the wire.
    drive.Receive("EN\r", fresh.clock.now);
    ASSERT_TRUE(drive.Enabled());
    // A new editor already counts one line, so setting its text is enough.
    fresh.program.editor.Lines[0] = "KP=9";
    if (!c.options.unattended) fresh.Key(13);
    if (c.answer) fresh.Key(c.answer);
    EXPECT_EQ(TransmitEditor(fresh.program, c.options), c.result);
    const bool sent = c.result == TransmitResult::Completed;
    // A completed transfer leaves the drive disabled; a refused one leaves it enabled and KP
    // untouched.
    EXPECT_EQ(drive.Enabled(), !sent);
    EXPECT_EQ(*drive.Variable("KP"), sent ? 9 : 20);
    EXPECT_EQ(fresh.keyboard.Remaining(), 0u);
  }
}

TEST_F(TransmitTest, UnattendedNeedsNoKeysAndGoesOnAfterErrOutsideTlVariables) {
  for (const char* type : {"2", "4"}) {
    SCOPED_TRACE(type);
    TestBench fresh;
    std::string code = "2";
    MapBaudCode(BaudRateFromCode(code), fresh.program.comm);
    ASSERT_EQ(ComOpen(fresh.program, PortOpenText(fresh.program)), 0);
    SetDocumentType(fresh.program, DocumentKindFromCode(type));
    fresh.program.editor.EditorLineCount = 2;
    fresh.program.editor.Lines[0] = "NOSUCH=1";
    fresh.program.editor.Lines[1] = "KP=3";
    const bool tl = std::string(type) == "4";
    // No keys are scripted, so any box waiting for one would go unanswered. The ERR is written to
    // the window instead, and only the TL variables stop at it.
    EXPECT_EQ(TransmitEditor(fresh.program, {true, false}),
              tl ? TransmitResult::DriveError : TransmitResult::CompletedWithErrors);
    EXPECT_EQ(*fresh.serial.drive.Drive().Variable("KP"), tl ? 20 : 3);
    std::string window;
    for (int r = 2; r <= 24; ++r) window += fresh.Row(r) + "\n";
    EXPECT_NE(window.find("** AN ERROR WAS RECEIVED FROM THE DRIVE:   "), std::string::npos)
        << window;
  }
}

// Unattended, an echo that differs from the line sent is not taken for an
// ERR answer: the window names the editor's line (counted from 1) and both
// texts, and the line is never executed.
TEST_F(TransmitTest, UnattendedAGarbledEchoNamesTheLineAndBothTexts) {
  Drive().Faults().garbledEcho = true;
  Load({"KP=77", "KV=1"});
  EXPECT_EQ(TransmitEditor(program, {true, false}), TransmitResult::DriveError);
  const std::string window = WindowText();
  EXPECT_NE(
      window.find("** ERROR COMPARING THE FOLLOWING STRING . . .   EDITOR LINE NUMBER =>  1 **"),
      std::string::npos)
      << window;
  // Matches only up to the received text, whose garbled form is left open.
  EXPECT_NE(window.find("** EXPECTED => KP=77   RECEIVED => "), std::string::npos) << window;
  EXPECT_EQ(window.find("AN ERROR WAS RECEIVED FROM THE DRIVE"), std::string::npos) << window;
  EXPECT_EQ(Kp(), 20);
}

}  // namespace
}  // namespace klvd::test
