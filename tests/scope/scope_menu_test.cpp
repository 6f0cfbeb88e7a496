/*
 * Runs the scope menu's actions from start to end and checks what they leave in the editor, on the
 * display and on the wire to the drive. The actions return only when they are done, so a test
 * queues the keys and names the texts to watch for before the call. Recordings come from the
 * simulated drive, from files in a scratch folder or from lines put straight into the editor;
 * failed uploads use a scripted line on a bench of their own. Keys left over and the exact bytes
 * sent show whether a question or a command was one too many. The current directory belongs to the
 * whole process, so the fixture changes it for each test and puts it back.
 */
#include "scope/scope_menu.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "drivelink/exchange.h"
#include "drivelink/link_fixture.h"
#include "editor/editor_buffer.h"
#include "kit/file_bytes.h"
#include "scope/scope_data.h"
#include "screen/terminal_window.h"

namespace klvd::test {
namespace {

namespace fs = std::filesystem;

constexpr int kEsc = 27;
constexpr int kEnter = 13;

// Cuts at CR LF, and a line end at the very end adds no empty line: "A\r\nB\r\n" gives A and B,
// just as "A\r\nB" does. Empty lines in between are kept, and empty text gives no lines.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// A bench on the simulated drive in a fresh current directory, with the
// terminal window's output collected.
class ScopeMenuTest : public LinkTest {
 protected:
  ScopeMenuTest()
      : dir(fs::temp_directory_path() / ("klvd-scope-" + std::to_string(getpid()))), old(fs::current_path()) {
    fs::create_directories(dir);
    // `old` was taken in the initialiser list, before this change. From here on, relative names
    // such as "RUN2.CSV" land in the scratch folder.
    fs::current_path(dir);
    program.colors.NormalAttr = 0x1F;
    program.colors.ReverseAttr = 0x70;
    TerminalReset(program);
    program.TerminalEcho = [this](std::string_view t) { echoed += t; };
    // Starts with a type other than ScopeData, so that a test can see an action change it.
    SetDocumentType(program, DocumentKind::AllVariables);
  }
  ~ScopeMenuTest() override {
    // Goes back before the folder is removed; otherwise the process would stand in a deleted
    // directory and the next test could not ask for its current path.
    fs::current_path(old);
    fs::remove_all(dir);
  }

  // Types a command at the drive as the terminal does and waits for its prompt.
  void AtDrive(const std::string& command) {
    SendToDrive(program, command + "\r");
    std::string answer;
    // A failed ASSERT leaves only this helper, and the calling test carries on.
    ASSERT_EQ(ReadUntilPrompt(program, true, answer), 1);
    ASSERT_EQ(answer.find("ERR"), std::string::npos) << answer;
  }

  // The lines the drive's PLAY gives now, without echo and prompt.
  std::vector<std::string> PlayLines() {
    // Skips the six characters of the echo, "PLAY\r\n". The resize below then cuts after the last
    // line end, which drops the prompt, as no line end follows it.
    std::string answer = Drive().Receive("PLAY\r", Now()).substr(6);
    Drive().Receive("\r", Now());
    answer.resize(answer.rfind("\r\n") + 2);
    return SplitLines(answer);
  }

  std::vector<std::string> EditorText() const {
    // Only the first EditorLineCount entries of Lines belong to the text. The result is a copy, so
    // it can still be compared after the editor has been cleared.
    const EditorBuffer& e = program.editor;
    return {e.Lines.begin(), e.Lines.begin() + e.EditorLineCount};
  }

  void SetText(const std::vector<std::string>& lines) {
    ClearEditor(program.editor);
    for (std::size_t i = 0; i < lines.size(); ++i) program.editor.Lines[i] = lines[i];
    // The count has to be set by hand, since writing to Lines directly does not change it.
    program.editor.EditorLineCount = static_cast<int>(lines.size());
  }

  static std::string Read(const fs::path& path) { return test::ReadBytes(path); }

  // Keys answered one after another, each a minute after the last, so that
  // the upload's own key poll cannot take them.
  void AnswersLater(std::initializer_list<int> keys) {
    // `at` keeps growing, so {'N', 'N'} is pressed 60 and 120 seconds from now.
    double at = Now();
    for (int key : keys) bench.Key(key, at += 60);
  }

  fs::path dir;
  fs::path old;
  std::string echoed;
};

TEST_F(ScopeMenuTest, ReceiveAnsweredNoStillAsksToSaveAndEndsWithAPrompt) {
  OpenSim();
  AtDrive("RECORD 10,1,PFB,VFB");
  const std::vector<std::string> expected = PlayLines();
  // The title, the counts, the names and the ten samples that RECORD 10 asked for: 3 + 10 = 13
  // lines.
  ASSERT_EQ(expected.size(), 13u);
  ASSERT_EQ(expected[0], "HX RECORDING");
  // Drops the bytes of the RECORD command, so that the comparison below sees only what
  // ReceiveScopeData sends.
  wire->written.clear();

  bench.display.Watch("PLOT TO THE SCREEN ?");
  bench.display.Watch("THE EDITOR HAS BEEN MODIFIED");
  // The first N declines the plot, the second declines saving.
  AnswersLater({'N', 'N'});
  ReceiveScopeData(program, program.scope);

  EXPECT_GE(bench.display.TimesShown("PLOT TO THE SCREEN ?"), 1);
  EXPECT_GE(bench.display.TimesShown("THE EDITOR HAS BEEN MODIFIED"), 1);
  EXPECT_EQ(bench.display.pictureCount, 0);
  EXPECT_EQ(EditorText(), expected);
  EXPECT_EQ(program.editor.DocumentType, DocumentKind::ScopeData);
  EXPECT_EQ(program.editor.TypeDescription, "SCOPE DATA");
  EXPECT_FALSE(program.editor.EditorModified);  // N at the save question
  EXPECT_EQ(program.scope.PlotTitle, "FROM HX");
  // The carriage return after the PLAY command's own asks the drive for a new prompt.
  EXPECT_EQ(wire->written, "PLAY\r\r");
  EXPECT_EQ(bench.keyboard.Remaining(), 0u);
}

TEST_F(ScopeMenuTest, ReceiveAnsweredYesPlotsBeforeTheSaveQuestion) {
  OpenSim();
  AtDrive("RECORD 20,2,IMON");
  wire->written.clear();
  // Y asks for the plot, Esc leaves it and N declines saving. The order of the keys thus also
  // fixes the order of the questions.
  AnswersLater({'Y', kEsc, 'N'});
  ReceiveScopeData(program, program.scope);
  EXPECT_GE(bench.display.pictureCount, 1);
  EXPECT_FALSE(bench.display.pictureShown);
  // One dot comes with the text and one more for each sample, so 20 samples end in 21 dots.
  EXPECT_NE(echoed.find("CONVERTING DATA ." + std::string(20, '.') + "\r\n"), std::string::npos);
  EXPECT_EQ(program.editor.Lines[1], "20,2");
  EXPECT_EQ(program.editor.Lines[2], "\"IMON\"");
  EXPECT_EQ(wire->written, "PLAY\r\r");
  EXPECT_EQ(bench.keyboard.Remaining(), 0u);
}

TEST_F(ScopeMenuTest, ReceiveWithoutARecordingKeepsTheAnswerAndClearsModified) {
  OpenSim();
  wire->written.clear();
  const std::string noData = "NO DATA IS RECORDED... SEE THE RECORD COMMAND";
  bench.display.Watch(noData);
  bench.display.Watch("PLOT TO THE SCREEN ?");
  // The only stop on this path is the message box, so a single key has to do.
  AnswersLater({kEnter});
  ReceiveScopeData(program, program.scope);
  EXPECT_GE(bench.display.TimesShown(noData), 1);
  EXPECT_EQ(bench.display.TimesShown("PLOT TO THE SCREEN ?"), 0);
  // The drive's refusal stays in the editor as three lines, with the error on the last, although
  // there is nothing to plot.
  ASSERT_EQ(program.editor.EditorLineCount, 3);
  EXPECT_EQ(program.editor.Lines[0], "HX PLAY");
  EXPECT_NE(program.editor.Lines[2].find("ERR 65"), std::string::npos);
  EXPECT_FALSE(program.editor.EditorModified);
  EXPECT_EQ(wire->written, "PLAY\r\r");
}

TEST_F(ScopeMenuTest, FailedUploadLeavesAnEmptyUnmodifiedBuffer) {
  struct Case {
    const char* what;
    const char* arrives;  // what the drive sends after PLAY
  };
  const Case cases[] = {
      {"no echo", ""},
      {"the listing stops after its first line", "PLAY\r\nHX RECORDING\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new bench for each case, apart from the fixture's, so that the first failure leaves no
    // bytes, keys or link state for the second.
    TestBench fresh;
    Program& p = fresh.program;
    std::string code = "2";
    MapBaudCode(BaudRateFromCode(code), p.comm);
    auto scripted = std::make_shared<ScriptedLine>();
    auto log = std::make_shared<WireLog>();
    p.drive.Port = std::make_unique<ScriptedLink>(scripted, log, fresh.clock);
    // Tells the test clock when the scripted line next has something to deliver. The lambda shares
    // ownership of the line, so it stays valid as long as the clock holds it.
    fresh.clock.eventSources.push_back([scripted, &fresh] { return scripted->NextAfter(fresh.clock.now); });
    TerminalReset(p);
    SetDocumentType(p, DocumentKind::AllVariables);
    // Something for the failed upload to clear away; an editor that was empty from the start would
    // prove nothing.
    p.editor.Lines[0] = "old text";
    // The whole text arrives at once and nothing follows, so the upload has to give up by itself:
    // waiting for the echo in the first case, for the next line in the second.
    scripted->Arrive(fresh.clock.now, c.arrives);
    fresh.display.Watch("SCOPE DATA NOT VALID");
    fresh.display.Watch("PLOT TO THE SCREEN ?");
    // Every box on the way (communications loss, the stopped listing, the
    // invalid data) is closed by the next key.
    double at = fresh.clock.now;
    // Four keys are enough for either case. They need not all be used, so this test does not check
    // for keys left over.
    for (int i = 0; i < 4; ++i) fresh.Key(kEnter, at += 60);
    ReceiveScopeData(p, p.scope);
    EXPECT_GE(fresh.display.TimesShown("SCOPE DATA NOT VALID"), 1);
    EXPECT_EQ(fresh.display.TimesShown("PLOT TO THE SCREEN ?"), 0);
    EXPECT_TRUE(IsEditorEmpty(p.editor));
    EXPECT_FALSE(p.editor.EditorModified);
    EXPECT_EQ(p.editor.DocumentType, DocumentKind::ScopeData);
    // Only the start and the last byte are fixed: PLAY goes out first and a carriage return ends
    // the action. What is sent in between may depend on the failure.
    EXPECT_EQ(log->written.substr(0, 5), "PLAY\r");
    EXPECT_EQ(log->written.back(), '\r');
  }
}

TEST_F(ScopeMenuTest, SaveThenOpenGivesTheBufferBackAndPlotsIt) {
  OpenSim();
  AtDrive("RECORD 10,1,PFB,VFB");
  AnswersLater({'N', 'N'});
  ReceiveScopeData(program, program.scope);
  const std::vector<std::string> received = EditorText();
  ASSERT_EQ(received.size(), 13u);

  bench.Key(kEnter);  // the proposed name in the save dialog
  SaveScopeFile(program);
  ASSERT_TRUE(fs::exists(dir / "SAMPLE.CSV"));
  EXPECT_EQ(program.editor.CurrentFileName, "SAMPLE.CSV");
  const std::string file = Read(dir / "SAMPLE.CSV");
  // SplitLines gives the same lines with or without a final line end, so the one after the last
  // sample is checked here.
  ASSERT_EQ(file.substr(file.size() - 2), "\r\n");
  const std::vector<std::string> lines = SplitLines(file);
  ASSERT_EQ(lines.size(), received.size());
  EXPECT_EQ(lines[0], "HX RECORDING");
  EXPECT_EQ(lines[1], "10,1");
  EXPECT_EQ(lines[2], "\"TIME\",\"PFB\",\"VFB\"");
  // The samples of this "10,1" recording lie .0005 apart, so sample 9 is at 9 * .0005 = .0045. The
  // numbers have a leading space and no zero before the point.
  const char* times[] = {" 0", " .0005", " .001", " .0015", " .002", " .0025", " .003", " .0035", " .004", " .0045"};
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(lines[static_cast<std::size_t>(3 + i)], std::string(times[i]) + "," + received[static_cast<std::size_t>(3 + i)]);

  // Clears the text, type, title and collected output, so that what is checked below can only come
  // from opening the file.
  ClearEditor(program.editor);
  SetDocumentType(program, DocumentKind::AllVariables);
  program.scope.PlotTitle.clear();
  echoed.clear();
  wire->written.clear();
  bench.Keys({kEnter, kEsc});  // the file dialog, then leave the plot
  OpenScopeFile(program, program.scope);
  EXPECT_EQ(EditorText(), received);
  EXPECT_EQ(program.editor.DocumentType, DocumentKind::ScopeData);
  // A plot from a file is titled with the file's name, where one received from the drive says FROM
  // HX.
  EXPECT_EQ(program.scope.PlotTitle, program.editor.CurrentFileName);
  EXPECT_EQ(program.scope.PlotTitle, "SAMPLE.CSV");
  EXPECT_GE(bench.display.pictureCount, 1);
  // Lines 2 to 12 stripped: the names line and the ten samples.
  EXPECT_NE(echoed.find("\r\nSTRIPPING DATA ." + std::string(11, '.') + "\r\n"), std::string::npos) << echoed;
  // The time column has to be gone before the lines are converted to samples.
  EXPECT_LT(echoed.find("STRIPPING"), echoed.find("CONVERTING"));
  // Opening a file sends no command to the drive, only the carriage return for a prompt at the
  // end.
  EXPECT_EQ(wire->written, "\r");
}

TEST_F(ScopeMenuTest, OpenStripsOnlyTheLinesLineOneCounts) {
  OpenSim();
  std::ofstream("RUN2.CSV", std::ios::binary)
      << "HX RECORDING\r\n2,1\r\n\"TIME\",\"A\"\r\n 0,1\r\n .0005,2\r\n .001,3\r\n .0015,4\r\n";
  // Given without the extension, yet the file that gets opened is RUN2.CSV.
  program.editor.CurrentFileName = "RUN2";
  bench.Keys({kEnter, kEsc});
  OpenScopeFile(program, program.scope);
  EXPECT_EQ(EditorText(), (std::vector<std::string>{"HX RECORDING", "2,1", "\"A\"", "1", "2", "3", " .0015,4"}));
  EXPECT_GE(bench.display.pictureCount, 1);
}

TEST_F(ScopeMenuTest, OpenOfAFileThatIsNoRecordingSaysSoAndKeepsIt) {
  OpenSim();
  wire->written.clear();
  std::ofstream("NOTES.CSV", std::ios::binary) << "HX PLAY\r\n0,0\r\nERR 65 NO DATA RECORDED\r\n";
  program.editor.CurrentFileName = "NOTES";
  bench.display.Watch("SCOPE DATA NOT VALID");
  bench.display.Watch("SEE THE RECORD COMMAND");
  // The first Enter accepts the file name, the second closes the box about the invalid data.
  bench.Keys({kEnter, kEnter});
  OpenScopeFile(program, program.scope);
  EXPECT_GE(bench.display.TimesShown("SCOPE DATA NOT VALID"), 1);
  EXPECT_EQ(bench.display.TimesShown("SEE THE RECORD COMMAND"), 0);  // no error 65 test here
  EXPECT_EQ(EditorText(), (std::vector<std::string>{"HX PLAY", "0,0", "ERR 65 NO DATA RECORDED"}));
  EXPECT_FALSE(program.editor.EditorModified);
  EXPECT_EQ(bench.display.pictureCount, 0);
  EXPECT_EQ(wire->written, "\r");
}

TEST_F(ScopeMenuTest, OpenCancelledChangesNothingButTheType) {
  OpenSim();
  wire->written.clear();
  SetText({"VKP=1"});
  bench.Key(kEsc);
  OpenScopeFile(program, program.scope);
  EXPECT_EQ(EditorText(), std::vector<std::string>{"VKP=1"});
  // The type is already set when the file dialog opens, so it stays changed after a cancel.
  EXPECT_EQ(program.editor.DocumentType, DocumentKind::ScopeData);
  // A cancelled open does not even ask for a prompt, unlike the opens that go through.
  EXPECT_EQ(wire->written, "");
}

TEST_F(ScopeMenuTest, SaveOfAnEmptyBufferWritesNothing) {
  SetDocumentType(program, DocumentKind::ScopeData);
  bench.display.Watch("SORRY - THE BUFFER IS EMPTY !");
  bench.Key(kEnter);
  SaveScopeFile(program);
  EXPECT_GE(bench.display.TimesShown("SORRY - THE BUFFER IS EMPTY !"), 1);
  EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(ScopeMenuTest, PlotDecidesByLineZeroAndSurvivesDataWithoutSamples) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    bool plotted;
    bool invalid;         // "SCOPE DATA NOT VALID" shown
    bool modifiedAfter;   // with EditorModified set before
  };
  // Both kinds of bad data show the same box but differ in the modified flag. A wrong first line
  // clears it, while a proper title with a count of 0, a negative count or no numbers leaves it
  // set.
  const Case cases[] = {
      {"a recording", {"HX RECORDING", "3,1", "\"A\"", "1", "2", "3"}, true, false, true},
      {"error 65 on line 2 does not matter", {"HX RECORDING", "2,1", "ERR 65", "1", "2"}, true, false, true},
      {"no recording", {"HX PLAY", "3,1", "\"A\"", "1"}, false, true, false},
      {"a sample count of 0", {"HX RECORDING", "0,1", "\"A\"", "1"}, false, true, true},
      {"a negative sample count", {"HX RECORDING", "-5,1", "\"A\""}, false, true, true},
      {"line 1 without numbers", {"HX RECORDING", "", "\"A\""}, false, true, true},
  };
  OpenSim();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetDocumentType(program, DocumentKind::ScopeData);
    SetText(c.lines);
    program.editor.EditorModified = true;
    // The display is shared by all the cases, so its counts start from zero for each; otherwise
    // one plotted case would make the later ones look plotted.
    bench.display.pictureCount = 0;
    bench.display.watched.clear();
    bench.display.Watch("SCOPE DATA NOT VALID");
    wire->written.clear();
    bench.Key(kEsc);  // leaves the plot or closes the box
    PlotScopeData(program, program.scope);
    EXPECT_EQ(bench.display.pictureCount > 0, c.plotted);
    EXPECT_EQ(bench.display.TimesShown("SCOPE DATA NOT VALID") > 0, c.invalid);
    EXPECT_EQ(program.editor.EditorModified, c.modifiedAfter);
    // The prompt is asked for in every case, whether a picture was drawn or not.
    EXPECT_EQ(wire->written, "\r");
    EXPECT_EQ(bench.keyboard.Remaining(), 0u);
  }
}

TEST_F(ScopeMenuTest, ViewEditsThenOffersThePlotForARecordingOnly) {
  OpenSim();
  // A recording, edited: plot declined, save declined, modified cleared.
  SetDocumentType(program, DocumentKind::ScopeData);
  SetText({"HX RECORDING", "1,1", "\"A\"", "5"});
  bench.display.Watch("PLOT TO THE SCREEN ?");
  wire->written.clear();
  // X is typed into the text, Esc leaves the editor, and the two N answers decline the plot and
  // then the saving.
  bench.Keys({'X', kEsc, 'N', 'N'});
  ViewScopeData(program, program.scope);
  EXPECT_EQ(program.editor.Lines[0], "XHX RECORDING");
  // The plot is offered even though the edit has put an X in front of the title line.
  EXPECT_GE(bench.display.TimesShown("PLOT TO THE SCREEN ?"), 1);
  EXPECT_FALSE(program.editor.EditorModified);
  EXPECT_EQ(wire->written, "\r");
  EXPECT_EQ(bench.keyboard.Remaining(), 0u);

  // Anything else: the editor, then only the prompt.
  SetText({"NOTHING HERE"});
  bench.display.watched.clear();
  bench.display.Watch("PLOT TO THE SCREEN ?");
  wire->written.clear();
  // One Esc is all that is needed here, since no question follows the editor.
  bench.Keys({kEsc});
  ViewScopeData(program, program.scope);
  EXPECT_EQ(bench.display.TimesShown("PLOT TO THE SCREEN ?"), 0);
  EXPECT_EQ(wire->written, "\r");
}

TEST_F(ScopeMenuTest, HelpTextsShowEveryLine) {
  struct Case {
    const char* what;
    void (*show)(Comms&);
    std::vector<std::string> lines;
    std::size_t count;
  };
  const Case cases[] = {
      {"export", ShowSpreadsheetHelp, SpreadsheetHelpLines(program.branding), 13},
      {"print", ShowPlotPrintingHelp, PlotPrintingHelpLines(), 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Index 0 is not a help line: the texts are numbered from 1, hence one entry more than the
    // count and loops that start at 1.
    ASSERT_EQ(c.lines.size(), c.count + 1);
    bench.display.watched.clear();
    for (std::size_t i = 1; i < c.lines.size(); ++i) bench.display.Watch(c.lines[i]);
    // A copy of the whole screen, compared after the call to show that the help box puts back
    // everything it covered.
    const CellGrid before = program.screen.Cells();
    bench.Key(kEnter);
    c.show(program);
    for (std::size_t i = 1; i < c.lines.size(); ++i)
      EXPECT_GE(bench.display.TimesShown(c.lines[i]), 1) << c.lines[i];
    EXPECT_EQ(program.screen.Cells(), before);
  }
  // The loop above shows only that the lines reach the screen, not what they say, so a few are
  // compared with their full wording here.
  const std::vector<std::string> exportLines = SpreadsheetHelpLines(program.branding);
  EXPECT_EQ(exportLines[2], "To read a HX Scope file into a spreadsheet:");
  EXPECT_EQ(exportLines[12], "       i.e., C:\\KLVD\\SAMPLE.CSV");
  EXPECT_EQ(PlotPrintingHelpLines()[3],
            "  1) Have run the DOS \"GRAPHICS\" program before running Kelvadrome.");
}

}  // namespace
}  // namespace klvd::test
