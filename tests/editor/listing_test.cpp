/*
 * Checks the printed listing of the editor's text, from single pieces of text up to a real print
 * command. The ListingText tests call the formatting functions directly; the Listing tests run
 * PrintListing with a fixed time and a fake printer that records the bytes, can fail a chosen
 * write and can type a key in the middle of the job. The SystemChannel tests leave the services
 * out, so the output goes through a shell script or into a file. Answers to the width and
 * numbering questions are typed before PrintListing starts, since it does not return until the
 * listing has ended.
 */
#include "editor/listing.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "editor/editor_buffer.h"
#include "kit/file_bytes.h"
#include "kit/test_platform.h"
#include "platform/printer.h"
#include "screen/keys.h"
#include "screen/runtime_error.h"
#include "screen/terminal_window.h"
#include "shell/program.h"

namespace klvd {
namespace {

// Year, month, day, hour, minute, second. A fixed time lets the tests compare the header's stamp
// character by character.
const ListingTime kWhen{1994, 12, 20, 13, 5, 9};

// Collects what a listing sends; can fail chosen writes, and type a key
// after a given write, as a user watching the printer would.
class FakePrinter : public Printer {
 public:
  // Writes count from 1 and failed ones count too, so numbers in a test stay valid after a
  // failure. A failed write adds nothing to sent, which makes a lost line visible as a gap.
  PrintStatus Write(std::string_view bytes) override {
    ++writes;
    // The key is pushed during the write, so the listing can see it only after the current line
    // has been handed over.
    if (writes == keyAfterWrite && program != nullptr) PushKey(*program, key);
    auto failing = failures.find(writes);
    if (failing != failures.end()) return failing->second;
    sent += bytes;
    return PrintStatus::Ok;
  }
  // Counts the call even when it reports a failure, so a test can tell a channel that was closed
  // badly from one left open.
  PrintStatus Close() override {
    ++closes;
    return closeStatus;
  }

  std::string sent;
  int writes = 0;
  int closes = 0;
  // Maps a write's number to the status it returns. On the first page write 1 is the header and
  // write n + 1 is line n.
  std::map<int, PrintStatus> failures;
  PrintStatus closeStatus = PrintStatus::Ok;
  Program* program = nullptr;
  // The count is at least 1 when it is compared, so -1 means that no key is typed.
  int keyAfterWrite = -1;
  int key = 27;
};

// Splits at CR LF and keeps empty lines, but adds no empty piece after a final CR LF: "a\r\n"
// gives one line, while "a\r\n\f" gives two, the second being the form feed alone.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      if (start < text.size()) lines.push_back(text.substr(start));
      return lines;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
}

int Count(const std::string& text, char ch) {
  return static_cast<int>(std::count(text.begin(), text.end(), ch));
}

class Listing : public ::testing::Test {
 protected:
  // Sets the line count to the size of the list; texts left in the array beyond it are no longer
  // part of the editor's contents.
  void Fill(const std::vector<std::string>& lines) {
    EditorBuffer& editor = bench.program.editor;
    for (std::size_t i = 0; i < lines.size(); ++i) editor.Lines[i] = lines[i];
    editor.EditorLineCount = static_cast<int>(lines.size());
  }
  void FillNumbered(int count) {
    std::vector<std::string> lines;
    for (int i = 1; i <= count; ++i) lines.push_back("LINE" + std::to_string(i));
    Fill(lines);
  }
  // A fresh fake printer, which the listing reaches through a forwarder so
  // that the test can read it after the listing has let its channel go.
  ListingServices Services() {
    // Replaces the fake of an earlier call, which is destroyed here, so a test has to read that
    // one's output first.
    fake = std::make_unique<FakePrinter>();
    printer = fake.get();
    printer->program = &bench.program;
    // Counts the times the channel is opened, so a test can tell a listing that was refused from
    // one that printed nothing.
    return ListingServices{[this] {
                             ++opened;
                             // The listing owns and destroys this forwarder; the fake behind it
                             // stays with the fixture.
                             return std::unique_ptr<Printer>(new Forward(*printer));
                           },
                           [] { return kWhen; }};
  }
  // Joins the rows with line breaks, so a searched text is found only if it stands within one row.
  std::string Window() const {
    std::string text;
    for (int row = 2; row <= 24; ++row) text += bench.Row(row) + "\n";
    return text;
  }

  struct Forward : Printer {
    explicit Forward(Printer& to) : target(to) {}
    PrintStatus Write(std::string_view bytes) override { return target.Write(bytes); }
    PrintStatus Close() override { return target.Close(); }
    Printer& target;
  };

  test::TestBench bench;
  std::unique_ptr<FakePrinter> fake;
  FakePrinter* printer = nullptr;
  int opened = 0;
};

TEST(ListingText, DateAndTimeTexts) {
  struct Case {
    ListingTime when;
    const char* date;
    const char* time;
  };
  // Months count from 1, the day is padded to two digits and the hours run from 00 to 23.
  const Case cases[] = {
      {{1994, 12, 20, 13, 5, 9}, "Dec 20, 1994", "13:05:09"},
      {{2025, 1, 3, 0, 0, 0}, "Jan 03, 2025", "00:00:00"},
      {{2000, 9, 30, 23, 59, 59}, "Sep 30, 2000", "23:59:59"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    EXPECT_EQ(ListingDateText(c.when), c.date);
    EXPECT_EQ(ListingTimeText(c.when), c.time);
  }
}

TEST(ListingText, HeaderPlacesTitleStampAndPage) {
  // Width 80: the stamp (23 characters) at nearest(40 - 11.5) = 28, PAGE at 70.
  const std::string header80 = ListingHeader("HX", 80, 2, kWhen);
  const std::vector<std::string> lines = SplitLines(header80);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "");
  // The title ends after 7 + 10 = 17 characters, ten blanks bring the stamp to index 27, which is
  // column 28, and 27 + 23 + 19 = 69 puts PAGE in column 70.
  EXPECT_EQ(lines[1], std::string(7, ' ') + "HX LISTING" + std::string(10, ' ') +
                          "Dec 20, 1994   13:05:09" + std::string(19, ' ') + "PAGE  2");
  EXPECT_EQ(lines[1].find("Dec"), 27u);
  EXPECT_EQ(lines[1].find("PAGE"), 69u);
  // The rule is one character shorter than the width, the same limit that the text lines keep.
  EXPECT_EQ(lines[2], std::string(79, '_'));
  EXPECT_EQ(lines[3], "");
  EXPECT_EQ(header80.substr(header80.size() - 4), "\r\n\r\n");
}

TEST(ListingText, HeaderGoesToTheNextLineForAColumnAlreadyPassed) {
  // Width 40: the stamp column 8 lies behind the title, PAGE's 30 just
  // behind the stamp, so each goes on to its column of the next line.
  const std::vector<std::string> lines = SplitLines(ListingHeader("HX", 40, 1, kWhen));
  ASSERT_EQ(lines.size(), 6u);
  // The title fills columns 8 to 17, so the stamp's column, nearest(20 - 11.5) = 8 with halves to
  // even, is already passed. On its own line the stamp ends at column 30, which pushes PAGE down
  // as well.
  EXPECT_EQ(lines[1], std::string(7, ' ') + "HX LISTING");
  EXPECT_EQ(lines[2], std::string(7, ' ') + "Dec 20, 1994   13:05:09");
  EXPECT_EQ(lines[3], std::string(29, ' ') + "PAGE  1");
  EXPECT_EQ(lines[4], std::string(39, '_'));

  // Width 132: everything on one line, nothing beyond column 131.
  const std::vector<std::string> wide = SplitLines(ListingHeader("HX", 132, 100, kWhen));
  ASSERT_EQ(wide.size(), 4u);
  EXPECT_EQ(wide[1].find("Dec"), 53u);  // nearest(66 - 11.5) = 54, halves to even
  // PAGE stands in the column width - 10: 122 here, 70 at width 80 and 30 at width 40.
  EXPECT_EQ(wide[1].find("PAGE"), 121u);
  EXPECT_LE(wide[1].size(), 131u);
  EXPECT_EQ(wide[2].size(), 131u);
}

TEST(ListingText, LinesAreCutToTheWidthAndNumberedByMode) {
  const std::string longLine(200, 'x');
  const std::string comment = "   ; a comment";
  struct Case {
    const char* name;
    std::string line;
    int width;
    ListingNumbering numbering;
    std::string printed;
    int counterAfter;  // counter starts at 7
  };
  // A line may fill width - 1 columns including its margin. Without numbers the margin is 5
  // blanks, so width 40 leaves 39 - 5 = 34 characters; the number field takes 11 and leaves 28. In
  // program-lines mode a pure comment gets 11 blanks and does not advance the counter, but an
  // empty line is numbered.
  const Case cases[] = {
      {"off, width 40", longLine, 40, ListingNumbering::Off, "     " + std::string(34, 'x'), 7},
      {"every line, width 40", longLine, 40, ListingNumbering::EveryLine,
       "        8  " + std::string(28, 'x'), 8},
      {"off, width 132", longLine, 132, ListingNumbering::Off, "     " + std::string(126, 'x'), 7},
      {"every line, width 132", longLine, 132, ListingNumbering::EveryLine,
       "        8  " + std::string(120, 'x'), 8},
      {"comment, program lines only", comment, 80, ListingNumbering::ProgramLinesOnly,
       std::string(11, ' ') + comment, 7},
      {"comment, every line", comment, 80, ListingNumbering::EveryLine, "        8  " + comment, 8},
      {"code before comment", "A=1 ; set", 80, ListingNumbering::ProgramLinesOnly,
       "        8  A=1 ; set", 8},
      {"empty, program lines only", "", 80, ListingNumbering::ProgramLinesOnly, "        8  ", 8},
      {"empty, every line", "", 80, ListingNumbering::EveryLine, "        8  ", 8},
      {"short, off", "AB", 80, ListingNumbering::Off, "     AB", 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int counter = 7;
    const std::string out = ListingLine(c.line, c.width, c.numbering, counter);
    EXPECT_EQ(out, c.printed + "\r\n");
    // The two characters taken off are the CR LF, which does not count towards the width.
    EXPECT_LE(out.size() - 2, static_cast<std::size_t>(c.width - 1));
    EXPECT_EQ(counter, c.counterAfter);
  }
  // The counter is raised before it is printed, so 9998 prints as 9999. The number is
  // right-aligned to column 9, which keeps the text in column 12 for short and long numbers alike.
  int counter = 9999 - 1;
  EXPECT_EQ(ListingLine("X", 80, ListingNumbering::EveryLine, counter), "     9999  X\r\n");
}

TEST_F(Listing, FiftySixLinesMakeTwoPagesWithFormFeeds) {
  FillNumbered(56);
  // Enter takes the offered width and N declines the numbers, which also skips the question about
  // the numbering mode.
  bench.Type("\rN");  // width 80 as offered, no numbers
  PrintListing(bench.program, Services());

  ASSERT_EQ(opened, 1);
  const std::string& sent = printer->sent;
  // One form feed between the pages, one at the end.
  EXPECT_EQ(Count(sent, '\f'), 2);
  EXPECT_EQ(sent.back(), '\f');
  const std::size_t between = sent.find('\f');
  const std::string first = sent.substr(0, between);
  // The length leaves out the closing form feed: size - between - 1 characters follow the first
  // one, and the last of them is dropped.
  const std::string second = sent.substr(between + 1, sent.size() - between - 2);
  EXPECT_NE(first.find("PAGE  1"), std::string::npos);
  EXPECT_EQ(first.find("PAGE  2"), std::string::npos);
  EXPECT_NE(first.find("     LINE55\r\n"), std::string::npos);
  EXPECT_EQ(first.find("LINE56"), std::string::npos);
  const std::vector<std::string> page2 = SplitLines(second);
  // Four header lines and the one line left over, since a page holds 55.
  ASSERT_EQ(page2.size(), 5u);
  EXPECT_NE(page2[1].find("HX LISTING"), std::string::npos);
  EXPECT_NE(page2[1].find("PAGE  2"), std::string::npos);
  EXPECT_EQ(page2[4], "     LINE56");
  EXPECT_EQ(SplitLines(first).size(), 4u + 55u);
  EXPECT_EQ(printer->closes, 1);

  const std::string window = Window();
  EXPECT_NE(window.find("** PRINTING CONTENTS OF EDITOR **"), std::string::npos) << window;
  // One dot is shown for each printed line; the search would also accept a longer row.
  EXPECT_NE(window.find(std::string(56, '.')), std::string::npos) << window;
  EXPECT_NE(window.find("** PRINTING OF EDITOR IS FINISHED **"), std::string::npos) << window;
  EXPECT_EQ(bench.program.editor.Session.PrinterWidth, 80);
}

TEST_F(Listing, FiftyFiveLinesMakeOnePage) {
  // Exactly one full page: the break has to wait for a 56th line, or an empty second page would
  // come out.
  FillNumbered(55);
  bench.Type("\rN");
  PrintListing(bench.program, Services());
  EXPECT_EQ(Count(printer->sent, '\f'), 1);
  EXPECT_EQ(printer->sent.find("PAGE  2"), std::string::npos);
}

TEST_F(Listing, ProgramLinesOnlyNumberingSkipsCommentBlocks) {
  Fill({"A=1", "; first comment", "   ; second", "", "B=2 ; with comment"});
  // Width 40, then Y for numbers and Y for program lines only.
  bench.Type("40\rYY");
  PrintListing(bench.program, Services());
  std::vector<std::string> lines = SplitLines(printer->sent);
  // Six header lines, five text lines, and the form feed, which makes a piece of its own because
  // it has no CR LF after it.
  ASSERT_EQ(lines.size(), 6u + 5u + 1u);
  EXPECT_EQ(lines.back(), "\f");
  // Width 40 puts the header on six lines; the text follows.
  const std::vector<std::string> body(lines.end() - 6, lines.end() - 1);
  EXPECT_EQ(body[0], "        1  A=1");
  EXPECT_EQ(body[1], "           ; first comment");
  EXPECT_EQ(body[2], "              ; second");
  EXPECT_EQ(body[3], "        2  ");
  EXPECT_EQ(body[4], "        3  B=2 ; with comment");
  EXPECT_EQ(bench.program.editor.Session.PrinterWidth, 40);
}

TEST_F(Listing, EveryLineNumberingCountsComments) {
  Fill({"A=1", "; comment", ""});
  // The N answers the second numbering question, so comment and empty lines are counted too.
  bench.Type("\rYN");
  PrintListing(bench.program, Services());
  EXPECT_NE(printer->sent.find("        2  ; comment\r\n"), std::string::npos);
  EXPECT_NE(printer->sent.find("        3  \r\n"), std::string::npos);
}

TEST_F(Listing, WidthsOutsideTheRangeAskAgainAndStayInTheSession) {
  FillNumbered(1);
  bench.display.Watch("ENTER THE PRINTER WIDTH (40-132 Columns)");
  bench.Type("39\r");
  bench.Type("133\r");
  bench.Key(27, bench.clock.now + 1);
  PrintListing(bench.program, Services());
  // The printer is opened after the questions have been answered, so leaving them early sends
  // nothing, not even a form feed.
  EXPECT_EQ(opened, 0);
  // An entered width is stored in the session even when it is refused, and it stays there after
  // Esc.
  EXPECT_EQ(bench.program.editor.Session.PrinterWidth, 133);
  EXPECT_EQ(bench.Shown(12).find("133"), std::string::npos);  // the field holds " 13"
  EXPECT_NE(bench.Shown(12).find(" 13"), std::string::npos) << bench.Shown(12);

  // The next listing offers the last width; 132 is the widest accepted.
  bench.Type("132\rN");
  PrintListing(bench.program, Services());
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(bench.program.editor.Session.PrinterWidth, 132);
  EXPECT_NE(printer->sent.find(std::string(131, '_')), std::string::npos);
}

TEST_F(Listing, EscOrAnotherAnswerAtAQuestionPrintsNothing) {
  // In order: Esc at the width, Esc and a wrong letter at the first numbering question, then Esc
  // and a wrong letter at the second.
  const std::vector<std::string> scripts = {"\x1b", "\r\x1b", "\rQ", "\rY\x1b", "\rYQ"};
  for (const std::string& keys : scripts) {
    SCOPED_TRACE(::testing::PrintToString(keys));
    FillNumbered(3);
    bench.Type(keys);
    opened = 0;
    PrintListing(bench.program, Services());
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(Window().find("PRINTING CONTENTS"), std::string::npos);
  }
}

TEST_F(Listing, EscWhilePrintingStopsAfterTheCurrentLineWithAFormFeed) {
  FillNumbered(100);
  bench.Type("\rN");
  // Services must be called before the fake is set up, because it creates the object that printer
  // points to; called inside the PrintListing call, it would come too late for the next line.
  ListingServices services = Services();
  // Write 1 is page 1's header, writes 2 to 11 are lines 1 to 10.
  printer->keyAfterWrite = 11;
  PrintListing(bench.program, services);
  const std::string& sent = printer->sent;
  // The page is ejected even after an abort, so the next job starts on a fresh sheet.
  EXPECT_NE(sent.find("     LINE10\r\n\f"), std::string::npos);
  EXPECT_EQ(sent.find("LINE11"), std::string::npos);
  EXPECT_EQ(sent.back(), '\f');
  EXPECT_EQ(printer->closes, 1);
  const std::string window = Window();
  EXPECT_NE(window.find("** PRINTING ABORTED **"), std::string::npos) << window;
  EXPECT_EQ(window.find("FINISHED"), std::string::npos) << window;
}

TEST_F(Listing, OtherKeysWhilePrintingDoNotStopIt) {
  FillNumbered(20);
  bench.Type("\rN");
  ListingServices services = Services();
  printer->keyAfterWrite = 5;
  printer->key = 'x';
  PrintListing(bench.program, services);
  EXPECT_NE(printer->sent.find("LINE20"), std::string::npos);
}

TEST_F(Listing, PrinterFailuresShowTheirErrorAndContinueWithTheNextLine) {
  struct Case {
    PrintStatus status;
    const char* title;
  };
  const Case cases[] = {
      {PrintStatus::Fault, "** POSSIBLE PRINTER FAULT - # 25 **"},
      {PrintStatus::NoRoom, "** POSSIBLE PRINTER FAULT - # 27 **"},
      {PrintStatus::TimedOut, "** HX DEVICE I/O ERROR - # 24 **"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    bench.display.watched.clear();
    // Clears the last case's messages, so that its FINISHED text cannot satisfy the check below.
    bench.program.screen.Clear();
    FillNumbered(5);
    bench.display.Watch(c.title);
    bench.Type("\rN");
    ListingServices services = Services();
    printer->failures[3] = c.status;  // line 2
    // This Enter is for the error box; its time is one past the clock, so it is not mixed up with
    // the answers typed before it.
    bench.Key(13, bench.clock.now + 1);
    PrintListing(bench.program, services);
    EXPECT_EQ(bench.display.TimesShown(c.title) > 0, true);
    EXPECT_EQ(printer->sent.find("LINE2"), std::string::npos);
    EXPECT_NE(printer->sent.find("LINE3"), std::string::npos);
    EXPECT_NE(Window().find("FINISHED"), std::string::npos);
    // Moves the clock past the time given to this case's Enter.
    bench.clock.now += 2;
  }
}

TEST_F(Listing, AFailedCloseIsAPrinterFault) {
  // The lines themselves go out without trouble. Close has to be checked separately, because a
  // print command's exit status is known only when the command has ended.
  FillNumbered(2);
  bench.display.Watch("** POSSIBLE PRINTER FAULT - # 25 **");
  bench.Type("\rN");
  ListingServices services = Services();
  printer->closeStatus = PrintStatus::Fault;
  bench.Key(13, bench.clock.now + 1);
  PrintListing(bench.program, services);
  EXPECT_GT(bench.display.TimesShown("** POSSIBLE PRINTER FAULT - # 25 **"), 0);
}

TEST_F(Listing, EscInTheErrorBoxAbandonsTheListing) {
  FillNumbered(5);
  bench.Type("\rN");
  ListingServices services = Services();
  printer->failures[2] = PrintStatus::Fault;
  bench.Key(27, bench.clock.now + 1);
  EXPECT_THROW(PrintListing(bench.program, services), CommandAbandoned);
  EXPECT_EQ(printer->sent.find("LINE2"), std::string::npos);
}

TEST_F(Listing, EditorPrintRefusesAnEmptyEditor) {
  ClearEditor(bench.program.editor);
  bench.display.Watch("SORRY - THE EDITOR IS EMPTY !");
  // No answers are typed, as the refusal comes before the questions; the Enter closes the message.
  bench.Key(13, bench.clock.now + 1);
  PrintFromEditor(bench.program);
  EXPECT_GT(bench.display.TimesShown("SORRY - THE EDITOR IS EMPTY !"), 0);
}

// ---- through the system's print channel ----------------------------------

// A temporary folder made the current one, with KLVD_PRINTER and PATH set
// in the program's settings as a test needs; the folder comes back at the
// end.
class SystemChannel : public Listing {
 protected:
  // mkdtemp writes the folder's name into its argument, which therefore has to be a writable
  // array. The current folder is noted before the change, so that TearDown can go back to it.
  void SetUp() override {
    char pattern[] = "/tmp/klvd-listing-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    oldDir_ = here;
    ASSERT_EQ(chdir(dir_.c_str()), 0);
  }
  // Leaves the folder before deleting it. The "(void)!" quiets the warning about an unused result,
  // which GCC gives even for a plain cast to void.
  void TearDown() override {
    (void)!chdir(oldDir_.c_str());
    (void)!system(("rm -rf '" + dir_ + "'").c_str());
  }
  // Writes an executable shell script and returns its full path. The stream is a temporary and
  // closes at the end of its statement, so the script is complete before anything runs it.
  std::string Script(const std::string& name, const std::string& body) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    chmod(path.c_str(), 0755);
    return path;
  }
  std::string Read(const std::string& name) { return test::ReadBytes(dir_ + "/" + name); }

  std::string dir_;
  std::string oldDir_;
};

TEST_F(SystemChannel, APrintCommandGetsTheListing) {
  // The setting is a command line, not just a path: the script receives the file name after the
  // blank as $1 and copies its input there.
  bench.settings.printer = Script("print", "cat > \"$1\"") + " " + dir_ + "/got";
  FillNumbered(3);
  bench.Type("\rN");
  PrintListing(bench.program);
  // The file is read as soon as PrintListing returns, so the command must have finished by then.
  const std::string got = Read("got");
  EXPECT_NE(got.find("HX LISTING"), std::string::npos);
  EXPECT_NE(got.find("     LINE3\r\n\f"), std::string::npos);
  EXPECT_NE(Window().find("FINISHED"), std::string::npos);
}

TEST_F(SystemChannel, ACommandEndingNonZeroIsPrinterFault25) {
  // The script reads its whole input before it fails, so the error comes from the exit status and
  // not from a pipe that broke during a write.
  bench.settings.printer = Script("print", "cat > /dev/null; exit 3");
  FillNumbered(3);
  bench.display.Watch("** POSSIBLE PRINTER FAULT - # 25 **");
  bench.Type("\rN");
  bench.Key(13, bench.clock.now + 1);
  PrintListing(bench.program);
  EXPECT_GT(bench.display.TimesShown("** POSSIBLE PRINTER FAULT - # 25 **"), 0);
}

TEST_F(SystemChannel, WithoutACommandTheListingIsAppendedToKlvdPrn) {
  bench.settings.path = dir_;  // no lp here
  FillNumbered(2);
  bench.Type("\rN");
  PrintListing(bench.program);
  // The file has a relative name and lands in the current folder, which SetUp has made the
  // temporary one.
  const std::string once = Read("KLVD.PRN");
  EXPECT_NE(once.find("     LINE2\r\n\f"), std::string::npos);
  bench.Type("\rN");
  PrintListing(bench.program);
  EXPECT_EQ(Read("KLVD.PRN"), once + once);
}

}  // namespace
}  // namespace klvd
