/*
 * Drives the whole file dialog with queued keys and clicks on a test screen and checks its result,
 * the screen it leaves and the files on disk. FileDialog returns only when the user accepts or
 * leaves, so the input has to be queued before the call. The last screen can still be read
 * afterwards, while messages that come and go are registered with Watch beforehand and counted
 * with TimesShown. The dialog works on the process's current directory, so the fixture gives each
 * test a fresh one and goes back afterwards.
 */
#include "screen/file_dialog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <optional>

#include "kit/test_platform.h"
#include "screen/keys.h"

namespace klvd {
namespace {

namespace fs = std::filesystem;

constexpr int kNormal = 7;
constexpr int kReverse = 112;
// The same value as kNormal on purpose: the lists are drawn in reverse, and the selected entry
// stands out by being normal.
constexpr int kSelected = 7;

// The count must not be negative, because the cast would turn it into a huge length.
std::string Repeat(char ch, int n) { return std::string(static_cast<std::size_t>(n), ch); }

// An entry as a list shows it: 12 columns.
std::string Cell(const std::string& text) {
  // Takes at most 12 characters, and "sub" gets nine blanks. The blanks matter, as they show that
  // nothing of a longer, earlier entry is left in the cell.
  return text + Repeat(' ', 12 - static_cast<int>(text.size()));
}

// The request the tests make: the name offered, the mask "*.DVA" unless
// given, the test colours and the exit mode the program uses.
FileDialogRequest Request(FileDialogMode mode, const std::string& name = "",
                          const std::string& mask = "*.DVA") {
  FileDialogRequest request;
  request.mode = mode;
  request.name = name;
  request.mask = mask;
  request.normalAttr = kNormal;
  request.reverseAttr = kReverse;
  request.exitMode = FileDialogExitMode::PointerHiddenCursorOn;
  return request;
}

// Each test runs in a fresh directory of its own, with the process's current
// directory and HOME put back afterwards.
class FileDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Kept so that TearDown can go back to where the process started.
    entry_ = fs::current_path();
    static int serial = 0;
    // The process number keeps test programs running side by side apart, and the serial number
    // does so for the tests within one.
    root_ = fs::temp_directory_path() /
            ("klvd-fdl-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
    // A directory left by an earlier process with the same number would bring its files into the
    // lists.
    fs::remove_all(root_);
    fs::create_directories(root_);
    // Resolves links in the temporary path. The current directory is reported in its resolved
    // form, and the tests compare it with root_ as text and as a path.
    root_ = fs::canonical(root_);
    fs::current_path(root_);
  }

  void TearDown() override {
    // Leaves the directory before it is deleted.
    fs::current_path(entry_);
    std::error_code ec;
    // A test may have taken rights away from its directories, and remove_all could not empty
    // those. The iterator yields a directory before it goes into it, so the rights given in the
    // body are in place when it does. Links are skipped because permissions would act on their
    // target. The error codes keep a failed cleanup from throwing.
    for (auto it = fs::recursive_directory_iterator(root_, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
      if (it->is_directory(ec) && !it->is_symlink(ec))
        fs::permissions(it->path(), fs::perms::owner_all, ec);
    fs::remove_all(root_, ec);
  }

  // The directory named in file must exist already, since a stream does not create it. Binary mode
  // keeps CR LF as given, so the size on disk is the size of content.
  void Touch(const fs::path& file, const std::string& content = "") {
    std::ofstream(root_ / file, std::ios::binary) << content;
  }

  // Uses the fixture's name as it is at the time of the call, so a test sets it and queues its
  // keys first.
  void Run(FileDialogMode mode) { result = FileDialog(bench.program, Request(mode, name)); }

  // From the Files list (where mode 0 starts) to the name field.
  void ToNameField() { bench.Keys({9, 9}); }

  test::TestBench bench;
  fs::path entry_;
  fs::path root_;
  // The name offered by the dialog; it is empty unless a test sets it before Run.
  std::string name;
  FileDialogResult result;
};

TEST_F(FileDialogTest, LayoutAndListsOnOpening) {
  // Two files match the mask, which ignores case. c.txt does not match, and the hidden directory
  // must not appear in the Dirs list.
  Touch("b.dva");
  Touch("A.DVA");
  Touch("c.txt");
  fs::create_directory(root_ / "sub");
  fs::create_directory(root_ / ".hidden");
  // Esc closes the dialog at once, which leaves the opening screen to be read.
  bench.Key(27);
  Run(FileDialogMode::Load);
  // Rows and columns count from 1 and both ends are included, so columns 7 to 22 are 16
  // characters.
  EXPECT_EQ(bench.Row(1, 7, 22), " 2 *.DVA Files f");
  EXPECT_NE(bench.Row(1).find(" Bytes Free"), std::string::npos);
  EXPECT_EQ(bench.Row(1, 62, 72), " Bytes Free");
  EXPECT_EQ(bench.Row(3, 35, 45), " Load File ");
  EXPECT_EQ(bench.Row(5, 9, 17), "FileName:");
  EXPECT_EQ(bench.Row(7, 9, 8 + static_cast<int>(root_.string().size())), root_.string());
  EXPECT_EQ(bench.Row(10, 11, 22), Cell("A.DVA"));
  EXPECT_EQ(bench.Row(11, 11, 22), Cell("b.dva"));
  EXPECT_EQ(bench.Row(10, 58, 69), Cell(".."));
  EXPECT_EQ(bench.Row(11, 58, 69), Cell("sub"));
  EXPECT_EQ(bench.Row(12, 58, 69), Cell("[-/-]"));
  EXPECT_EQ(bench.Row(21, 8, 72),
            "  < Cancel >   < Help >-<F1>   < Info >-<F2>   < Delete >-<F10>  ");
  EXPECT_EQ(bench.Row(25, 2, 76),
            "<Enter> to Accept Selection - <Esc> to EXIT - <Tab> to Move between Windows");
  // 219 is the solid block of the PC character set, here the marks on the scroll bars of the Files
  // list and the Dirs list. 176 further down is the light shade around the dialog.
  EXPECT_EQ(bench.Char(19, 31), 219);
  EXPECT_EQ(bench.Char(14, 71), 219);
  EXPECT_EQ(bench.Char(2, 1), 176);
  // Both lists show their own selection, though the keys go to one of them at a time.
  EXPECT_EQ(bench.Attr(10, 11), kSelected);
  EXPECT_EQ(bench.Attr(11, 11), kReverse);
  EXPECT_EQ(bench.Attr(10, 58), kSelected);
  // No mode 0 file begins with the offered name: the field shows the mask.
  EXPECT_EQ(result.name, "*.DVA");
  EXPECT_EQ(bench.Row(5, 20, 24), "*.DVA");
}

TEST_F(FileDialogTest, AcceptanceOfTypedNames) {
  constexpr FileDialogMode kLoad = FileDialogMode::Load, kSave = FileDialogMode::Save;
  constexpr FileDialogStatus kAccepted = FileDialogStatus::Accepted,
                             kCancelled = FileDialogStatus::Cancelled;
  struct Case {
    std::vector<std::string> files;
    std::string mask;
    std::string keys;  // typed into the name field
    FileDialogMode mode;
    FileDialogStatus result;
    std::string chosenName, chosenExtension, message;
  };
  // With a mask of *.DVA the look-up uses DVA whatever was typed. TEST.TXT is thus accepted when
  // TEST.DVA exists, and refused when only TEST.TXT does. In the keys that end in a refusal, x
  // clears the message and Esc leaves.
  const Case cases[] = {
      {{"TEST.DVA"}, "*.DVA", "TEST\r", kLoad, kAccepted, "TEST", "DVA", ""},
      // Look-ups ignore case.
      {{"test.dva"}, "*.DVA", "TEST\r", kLoad, kAccepted, "TEST", "DVA", ""},
      // The default extension is checked, the typed one returned.
      {{"TEST.DVA"}, "*.DVA", "TEST.TXT\r", kLoad, kAccepted, "TEST", "TXT", ""},
      {{"TEST.TXT"},
       "*.DVA",
       "TEST.TXT\rx\x1b",
       kLoad,
       kCancelled,
       "",
       "",
       "SORRY - THE FILE <TEST.DVA> DOES NOT EXIST"},
      {{"README"}, "*.*", "README\r", kLoad, kAccepted, "README", "", ""},
      {{},
       "*.*",
       "NOTHERE\rx\x1b",
       kLoad,
       kCancelled,
       "",
       "",
       "SORRY - THE FILE <NOTHERE> DOES NOT EXIST"},
      // Names are not cut to 8.3.
      {{}, "*.DVA", "LONGERNAME.LONGEXT\r", kSave, kAccepted, "LONGERNAME", "LONGEXT", ""},
      {{}, "*.DVA", "new\r", kSave, kAccepted, "new", "DVA", ""},
      {{"sub/IN.DVA"}, "*.DVA", "sub/IN\r", kLoad, kAccepted, "IN", "DVA", ""},
      // A directory alone only moves there.
      {{}, "*.DVA", "sub/\x1b", kLoad, kCancelled, "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    // An accepted "sub/IN" leaves the process in sub, so each row goes back to the root before it
    // is emptied and filled again.
    fs::current_path(root_);
    for (const auto& entry : fs::directory_iterator(root_)) fs::remove_all(entry.path());
    fs::create_directory(root_ / "sub");
    for (const std::string& file : c.files) Touch(file);
    test::TestBench local;
    // Registered before the run, because the message is gone from the screen when the dialog
    // returns.
    if (!c.message.empty()) local.display.Watch(c.message);
    // Load starts in the Files list, two Tabs away from the name field; Save starts in the field
    // itself.
    if (c.mode == kLoad) local.Keys({9, 9});
    local.Type(c.keys);
    // What is typed replaces the offered name instead of adding to it, so OFFERED must not turn up
    // in the results.
    const FileDialogResult r = FileDialog(local.program, Request(c.mode, "OFFERED", c.mask));
    EXPECT_EQ(r.status, c.result);
    EXPECT_EQ(r.chosenName, c.chosenName);
    EXPECT_EQ(r.chosenExtension, c.chosenExtension);
    if (!c.message.empty()) {
      EXPECT_GT(local.display.TimesShown(c.message), 0) << local.ScreenText();
    }
  }
}

TEST_F(FileDialogTest, WildcardNameBecomesTheMaskOnlyWhenAllowed) {
  Touch("one.bak");
  Touch("two.BAK");
  Touch("three.dva");
  for (bool allowed : {true, false}) {
    SCOPED_TRACE(allowed);
    test::TestBench local;
    local.Keys({9, 9});
    // Enter hands the wildcard to the dialog, and Esc then leaves it with the resulting list still
    // on the screen.
    local.Type("*.BAK\r\x1b");
    FileDialogRequest request = Request(FileDialogMode::Load);
    request.maskMayChange = allowed;
    const FileDialogResult r = FileDialog(local.program, request);
    EXPECT_EQ(r.status, FileDialogStatus::Cancelled);
    if (allowed) {
      EXPECT_EQ(r.mask, "*.BAK");
      // The new mask finds both spellings, as matching ignores case.
      EXPECT_EQ(local.Row(10, 11, 22), Cell("one.bak"));
      EXPECT_EQ(local.Row(11, 11, 22), Cell("two.BAK"));
      EXPECT_EQ(local.Row(1, 7, 22), " 2 *.BAK Files f");
    } else {
      // Without permission the mask and the list stay as they were.
      EXPECT_EQ(r.mask, "*.DVA");
      EXPECT_EQ(local.Row(10, 11, 22), Cell("three.dva"));
    }
  }
}

class FilesPagingTest : public FileDialogTest {
 protected:
  void SetUp() override {
    FileDialogTest::SetUp();
    // 28 files are one more than the three columns of nine can show, so F28 is what makes the list
    // scroll. Two digits keep the sorted order the same as the order of the numbers.
    for (int i = 1; i <= 28; ++i) Touch((i < 10 ? "F0" : "F") + std::to_string(i) + ".DVA");
  }
  // First entry of each shown column and where the selection is.
  void ExpectPage(const std::string& first, int selectedRow, int selectedCol) {
    // The list's cells lie on rows 10 to 18, with columns starting at 11, 25 and 39. The entry in
    // the top left cell tells how far the list has scrolled.
    EXPECT_EQ(bench.Row(10, 11, 22), Cell(first)) << bench.ScreenText();
    EXPECT_EQ(bench.Attr(selectedRow, selectedCol), kSelected) << bench.ScreenText();
  }
};

TEST_F(FilesPagingTest, DownPastTheThirdColumnMovesThePageByOneColumn) {
  // 27 steps from F01 reach F28. It does not fit into the first three columns, so the list moves
  // on by nine and starts at F10.
  for (int i = 0; i < 27; ++i) bench.Key(-scan::Down);
  bench.Key(13);
  Run(FileDialogMode::Load);
  ExpectPage("F10.DVA", 10, 39);
  EXPECT_EQ(bench.Row(10, 39, 50), Cell("F28.DVA"));
  // F28 is alone in its column, and the cell under it must have been cleared.
  EXPECT_EQ(bench.Row(11, 39, 50), Cell(""));
  EXPECT_EQ(result.chosenName, "F28");
}

TEST_F(FilesPagingTest, EndShowsTheLastColumnAsTheThird) {
  bench.Keys({-scan::End, 27});
  Run(FileDialogMode::Load);
  ExpectPage("F10.DVA", 10, 39);
  // The second column now runs from F19 to F27, with F27 on its bottom row.
  EXPECT_EQ(bench.Row(18, 25, 36), Cell("F27.DVA"));
}

TEST_F(FilesPagingTest, HomeUpLeftAndRight) {
  struct Case {
    std::vector<int> keys;
    std::string chosen;
    std::string firstShown;
  };
  // Right goes nine files on: F01, F10, F19, F28. Starting from F02 the third step would reach
  // F29, which does not exist, so it takes F28. From F28 two steps left give F10, still the first
  // one shown, and Up from there scrolls back to F01.
  const Case cases[] = {
      {{-scan::End, -scan::Home}, "F01", "F01.DVA"},
      {{-scan::Right, -scan::Right}, "F19", "F01.DVA"},
      {{-scan::Right, -scan::Right, -scan::Right}, "F28", "F10.DVA"},  // beyond row 1 of column 4
      {{-scan::Down, -scan::Right, -scan::Right, -scan::Right}, "F28", "F10.DVA"},
      {{-scan::End, -scan::Left, -scan::Left}, "F10", "F10.DVA"},
      {{-scan::End, -scan::Left, -scan::Left, -scan::Up}, "F09", "F01.DVA"},
      {{-scan::Up, -scan::Left}, "F01", "F01.DVA"},  // nothing before the first
  };
  for (const Case& c : cases) {
    test::TestBench local;
    for (int key : c.keys) local.Key(key);
    local.Key(13);
    const FileDialogResult r = FileDialog(local.program, Request(FileDialogMode::Load));
    EXPECT_EQ(r.chosenName, c.chosen) << c.keys.size();
    EXPECT_EQ(local.Row(10, 11, 22), Cell(c.firstShown)) << c.chosen;
  }
}

TEST_F(FilesPagingTest, OfferedNameIsSelectedAndScrolledIntoView) {
  // The offered name has no extension; the mask supplies it, and F28.DVA is found and selected.
  name = "F28";
  bench.Key(13);
  Run(FileDialogMode::Load);
  ExpectPage("F10.DVA", 10, 39);
  EXPECT_EQ(result.name, "F28");
  EXPECT_EQ(result.chosenName, "F28");
}

TEST_F(FileDialogTest, LettersJumpToTheNextNameBeginningWithThem) {
  for (const char* file : {"apple.dva", "Avocado.dva", "banana.dva", "cherry.dva"}) Touch(file);
  struct Case {
    std::string keys;
    std::string chosen;
  };
  // The list is sorted without regard to case: apple, Avocado, banana, cherry. It opens on apple,
  // so "a" moves on to Avocado and "aa" wraps round to apple. "ca" goes to cherry first and then
  // wraps to apple.
  const Case cases[] = {
      {"a", "Avocado"}, {"aa", "apple"},  {"b", "banana"},
      {"B", "banana"},  {"bz", "banana"},  // no match leaves the selection
      {"ca", "apple"},
  };
  for (const Case& c : cases) {
    test::TestBench local;
    local.Type(c.keys + "\r");
    const FileDialogResult r = FileDialog(local.program, Request(FileDialogMode::Load));
    EXPECT_EQ(r.chosenName, c.chosen) << c.keys;
  }
}

TEST_F(FileDialogTest, EscAndAltXReturnToTheEntryDirectory) {
  fs::create_directories(root_ / "sub" / "deeper");
  for (int last : {27, -scan::AltX}) {
    fs::current_path(root_);
    test::TestBench local;
    // The Dirs list starts on ".." again after entering a directory, so the same two keys, Down
    // and Enter, lead one level deeper.
    local.Keys({-scan::Down, 13, -scan::Down, 13, last});  // into sub, then deeper
    // Shows that the dialog really got there; otherwise ending in the root would prove nothing.
    local.display.Watch((root_ / "sub" / "deeper").string());
    const FileDialogResult r = FileDialog(local.program, Request(FileDialogMode::ChangeDir));
    EXPECT_EQ(r.status, last == 27 ? FileDialogStatus::Cancelled : FileDialogStatus::LeftWithAltX);
    EXPECT_GT(local.display.TimesShown((root_ / "sub" / "deeper").string()), 0);
    EXPECT_EQ(fs::current_path(), root_);
    // The result, too, names the directory of entry and not the one last visited.
    EXPECT_EQ(r.directory, root_.string());
  }
}

TEST_F(FileDialogTest, AcceptanceKeepsTheDirectoryNavigatedTo) {
  fs::create_directory(root_ / "sub");
  Touch("sub/x.dva");
  // Files -> Dirs, onto "sub", enter it, Tab to the name field, Tab to Files.
  bench.Keys({9, -scan::Down, 13, 9, 9, 13});
  Run(FileDialogMode::Load);
  EXPECT_EQ(result.status, FileDialogStatus::Accepted);
  EXPECT_EQ(result.chosenName, "x");
  // A file picked from the list returns its extension as it is on disk, while a typed name without
  // one gets it from the mask.
  EXPECT_EQ(result.chosenExtension, "dva");
  // Unlike Esc, accepting leaves the process in the directory reached.
  EXPECT_EQ(fs::current_path(), root_ / "sub");
  EXPECT_EQ(result.directory, (root_ / "sub").string());
}

TEST_F(FileDialogTest, ParentOfTheRootOnlyBeeps) {
  fs::current_path("/");
  // Enter on "..", where the list starts, and then Esc.
  bench.Keys({13, 27});
  Run(FileDialogMode::ChangeDir);
  EXPECT_EQ(bench.display.bells, 1);
  // The blank after the slash shows that the path is the root alone and nothing longer.
  EXPECT_EQ(bench.Row(7, 9, 10), "/ ");
  EXPECT_EQ(fs::current_path(), fs::path("/"));
}

TEST_F(FileDialogTest, OverwriteQuestionDecidesASave) {
  // The file on disk is in lower case and the name offered is not, so the question appears only if
  // the look-up ignores case.
  Touch("test.dva", "old");
  const std::string question = "Are you sure you want to OVERWRITE the file <TEST.DVA> ?";
  bench.display.Watch(question);
  name = "TEST";
  bench.Type("\rN\rY");  // Enter keeps the offered name; "N" stays, "Y" accepts
  Run(FileDialogMode::Save);
  // Once before N and once before Y, so answering N led back to the name field and not out of the
  // dialog.
  EXPECT_EQ(bench.display.TimesShown(question), 2);
  EXPECT_EQ(result.status, FileDialogStatus::Accepted);
  EXPECT_EQ(result.chosenName, "TEST");
  EXPECT_EQ(result.chosenExtension, "DVA");
  EXPECT_EQ(bench.Row(3, 35, 45), " Save File ");
}

TEST_F(FileDialogTest, OverwriteQuestionEscStaysAndNewNamesAskNothing) {
  Touch("test.dva");
  bench.display.Watch("OVERWRITE");
  name = "TEST";
  bench.Type("\r\x1b\x1b");  // Esc answers the question, the next Esc leaves
  Run(FileDialogMode::Save);
  EXPECT_EQ(result.status, FileDialogStatus::Cancelled);
  EXPECT_EQ(bench.display.TimesShown("OVERWRITE"), 1);

  test::TestBench fresh;
  fresh.display.Watch("OVERWRITE");
  // No file has this name, so Enter accepts it at once and no question stands in the way.
  fresh.Type("OTHER\r");
  const FileDialogResult r =
      FileDialog(fresh.program, Request(FileDialogMode::Save, "TEST", "*.DVA"));
  EXPECT_EQ(r.status, FileDialogStatus::Accepted);
  EXPECT_EQ(r.chosenName, "OTHER");
  EXPECT_EQ(fresh.display.TimesShown("OVERWRITE"), 0);
}

TEST_F(FileDialogTest, DeleteAsksAndRereadsTheList) {
  Touch("a.dva");
  Touch("b.dva");
  const std::string question = "Are you sure you want to Delete <a.dva> ?";
  bench.display.Watch(question);
  // The first Delete is refused with N and must leave the file alone; the second is confirmed.
  // Both questions name a.dva, the file selected on opening.
  bench.Keys({-scan::F10, 'N', -scan::F10, 'Y', 27});
  Run(FileDialogMode::Load);
  EXPECT_EQ(bench.display.TimesShown(question), 2);
  EXPECT_FALSE(fs::exists(root_ / "a.dva"));
  EXPECT_TRUE(fs::exists(root_ / "b.dva"));
  // b.dva has moved up to the first cell, the cell below is blank and the count has dropped to 1,
  // so the list was read again.
  EXPECT_EQ(bench.Row(10, 11, 22), Cell("b.dva"));
  EXPECT_EQ(bench.Row(11, 11, 22), Cell(""));
  EXPECT_EQ(bench.Row(1, 7, 22), " 1 *.DVA Files f");
}

TEST_F(FileDialogTest, DeleteOfAFileThatWentAwayAndOfNothing) {
  Touch("a.dva");
  const std::string gone = "ERROR - <a.dva> DOES NOT EXIST";
  bench.display.Watch(gone);
  // The file goes once the dialog has listed it: at the first wait.
  bench.clock.eventSources.push_back([this]() -> double {
    // The source may run at later waits too, when the file is already gone; with the error code
    // that is no failure.
    std::error_code ec;
    fs::remove(root_ / "a.dva", ec);
    return kForever;
  });
  // A key that was ready at once would leave no wait in which the file could vanish. One second
  // ahead forces a wait first.
  bench.Key(-scan::F10, bench.clock.now + 1);
  bench.Keys({'x', 27});
  Run(FileDialogMode::Load);
  EXPECT_GT(bench.display.TimesShown(gone), 0);

  // The root is empty by now, since the only file was removed in the first half.
  test::TestBench empty;
  empty.Keys({-scan::F10, -scan::F2, 27});
  FileDialog(empty.program, Request(FileDialogMode::Load));
  EXPECT_EQ(empty.display.bells, 1);  // Delete beeps, Info does nothing
  EXPECT_EQ(empty.Row(10, 11, 22), "< No Files >");
  EXPECT_EQ(empty.Row(1, 7, 22), " 0 *.DVA Files f");
}

TEST_F(FileDialogTest, InfoAndDeleteOnlyInTheFilesList) {
  Touch("a.dva");
  const std::string info =
      "You must be in the Files window to get the File";  // width 47 wraps "Info"
  const std::string del = "You must be in the Files window to Delete";
  bench.display.Watch(info);
  bench.display.Watch(del);
  // In the Dirs list, then in the name field (F2 and F10 as its first key).
  bench.Keys({9, -scan::F2, 'x', -scan::F10, 'x', 9, -scan::F2, 'x', -scan::F10, 'x', 27});
  Run(FileDialogMode::Load);
  // One from the Dirs list and one from the name field.
  EXPECT_EQ(bench.display.TimesShown(info), 2);
  EXPECT_EQ(bench.display.TimesShown(del), 2);
  EXPECT_TRUE(fs::exists(root_ / "a.dva"));
}

TEST_F(FileDialogTest, FileInformationShowsTheFirstSevenLinesDateTimeAndSize) {
  // Nine lines, two more than are shown, with a second line wider than the window: this tests the
  // limits on rows and on width at once.
  std::string content = "LINE1\r\n" + Repeat('X', 80) + "\r\n";
  for (int i = 3; i <= 9; ++i) content += "LINE" + std::to_string(i) + "\r\n";
  Touch("info.dva", content);
  std::tm when{};
  when.tm_year = 2021 - 1900;
  // Months count from 0, so 2 is March, and the date shown is 03/04/21.
  when.tm_mon = 2;
  when.tm_mday = 4;
  when.tm_hour = 5;
  when.tm_min = 6;
  when.tm_sec = 7;
  // Lets mktime find out whether summer time applies, so that the local time comes out as
  // 05:06:07.
  when.tm_isdst = -1;
  const std::time_t stamp = std::mktime(&when);
  timeval times[2] = {{stamp, 0}, {stamp, 0}};
  ASSERT_EQ(utimes((root_ / "info.dva").c_str(), times), 0);
  // The size counts the line ends too: 7 for the first line, 82 for the second and 7 times 7 for
  // the rest make 138.
  const std::string size = "Size = " + std::to_string(content.size()) + " Bytes";
  // Texts that must not appear are watched as well, so that a count of 0 means something.
  for (const std::string& text :
       {std::string("Date = 03/04/21    Time = 05:06:07"), size, std::string("LINE7"),
        std::string("LINE8"), Repeat('X', 66), Repeat('X', 67),
        std::string("Press any key to continue. . ."), Repeat('\xCD', 66)})
    bench.display.Watch(text);
  bench.Keys({-scan::F2, 'x', 27});
  Run(FileDialogMode::Load);
  EXPECT_GT(bench.display.TimesShown("Date = 03/04/21    Time = 05:06:07"), 0);
  EXPECT_GT(bench.display.TimesShown(size), 0);
  EXPECT_GT(bench.display.TimesShown("LINE7"), 0);
  EXPECT_EQ(bench.display.TimesShown("LINE8"), 0);
  EXPECT_GT(bench.display.TimesShown(Repeat('X', 66)), 0);
  // 66 of the 80 X were seen but never 67, so the line is cut at exactly that width.
  EXPECT_EQ(bench.display.TimesShown(Repeat('X', 67)), 0);
  // The PC character set has the double horizontal line at 0xCD; a run of 66 is as wide as the
  // text.
  EXPECT_GT(bench.display.TimesShown(Repeat('\xCD', 66)), 0);
  EXPECT_GT(bench.display.TimesShown("Press any key to continue. . ."), 0);
  EXPECT_EQ(result.status, FileDialogStatus::Cancelled);
}

TEST_F(FileDialogTest, DanglingLinksAreListedNotLoadedAndCanBeDeleted) {
  fs::create_symlink(root_ / "nowhere.dva", root_ / "gone.dva");
  fs::create_symlink(root_ / "nowhere", root_ / "gonedir");
  // The stem comes from the link's name and the extension from the mask, hence the mixed case.
  const std::string missing = "SORRY - THE FILE <gone.DVA> DOES NOT EXIST";
  bench.display.Watch(missing);
  bench.display.Watch("Date = ");
  // Enter tries to load the link, F2 shows its information and F10 with Y deletes it; each x
  // clears what the key before brought up.
  bench.Keys({13, 'x', -scan::F2, 'x', -scan::F10, 'Y', 27});
  Run(FileDialogMode::Load);
  EXPECT_GT(bench.display.TimesShown(missing), 0);
  EXPECT_GT(bench.display.TimesShown("Date = "), 0);
  // symlink_status asks about the link itself. Following it would report a missing file even if
  // the link were still there.
  EXPECT_FALSE(fs::exists(fs::symlink_status(root_ / "gone.dva")));
  EXPECT_EQ(bench.Row(10, 11, 22), "< No Files >");
}

TEST_F(FileDialogTest, NamesWithBlanksAndNonAsciiCharacters) {
  Touch("my file.dva");
  // The e with an acute accent takes two bytes in UTF-8 and one cell on the screen, where the PC
  // character set has it at 0x82.
  Touch("caf\xC3\xA9.dva");
  // Two characters of three bytes that the screen's character set lacks; each is shown as one
  // question mark.
  Touch("\xE6\x97\xA5\xE6\x9C\xAC.dva");
  // Too long for a cell of 12, so it is shown as its first 11 characters and a mark, 0xAF.
  Touch("a rather long file name.dva");
  bench.Keys({-scan::Down, 13});
  Run(FileDialogMode::Load);
  // Sorted by bytes: "a rather...", "caf\xC3\xA9", "my file", then the UTF-8 one.
  EXPECT_EQ(bench.Row(10, 11, 22), "a rather lo\xAF");
  EXPECT_EQ(bench.Row(11, 11, 22), Cell("caf\x82.dva"));
  EXPECT_EQ(bench.Row(12, 11, 22), Cell("my file.dva"));
  EXPECT_EQ(bench.Row(13, 11, 22), Cell("??.dva"));
  EXPECT_EQ(result.status, FileDialogStatus::Accepted);
  // The result carries the bytes of the file system and not the form used on the screen, so the
  // name can be used to open the file.
  EXPECT_EQ(result.chosenName, "caf\xC3\xA9");
  EXPECT_EQ(result.chosenExtension, "dva");

  test::TestBench blanks;
  blanks.Keys({-scan::Down, -scan::Down, 13});
  const FileDialogResult r = FileDialog(blanks.program, Request(FileDialogMode::Load));
  EXPECT_EQ(r.chosenName, "my file");
}

TEST_F(FileDialogTest, PathsThatCannotBeEnteredAreRefused) {
  Touch("afile");
  const std::string invalid = "SORRY - THIS IS NOT A VALID PATH";
  bench.display.Watch(invalid);
  bench.Keys({9, 9});
  bench.Type("nosuch/\rx");
  bench.Type("afile/\rx\x1b");
  Run(FileDialogMode::Load);
  // One path does not exist and the other leads through a plain file; both are refused with the
  // same message.
  EXPECT_EQ(bench.display.TimesShown(invalid), 2);
  EXPECT_EQ(fs::current_path(), root_);
}

TEST_F(FileDialogTest, ADirectoryThatCannotBeListedShowsEmptyLists) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
  fs::create_directory(root_ / "blind");
  fs::create_directory(root_ / "locked");
  // The file is made while the directory can still be written to.
  Touch("blind/x.dva");
  fs::permissions(root_ / "blind", fs::perms::owner_exec);  // may be entered, not listed
  fs::permissions(root_ / "locked", fs::perms::none);
  const std::string invalid = "SORRY - THIS IS NOT A VALID PATH";
  bench.display.Watch(invalid);
  bench.Keys({-scan::Down, 13, 27});  // into blind, then leave
  Run(FileDialogMode::ChangeDir);
  // The file in it cannot be seen, so the list reads as empty, yet the path row shows that the
  // directory was entered.
  EXPECT_EQ(bench.Row(10, 11, 22), "< No Files >");
  EXPECT_EQ(bench.Row(7, 9, 8 + static_cast<int>((root_ / "blind").string().size())),
            (root_ / "blind").string());

  test::TestBench locked;
  locked.display.Watch(invalid);
  // Two steps down from ".." pass blind and reach locked. Enter fails with the message, x clears
  // it and Esc leaves. Esc also ended the first dialog, which is why this one starts in the root
  // again.
  locked.Keys({-scan::Down, -scan::Down, 13, 'x', 27});
  FileDialog(locked.program, Request(FileDialogMode::ChangeDir));
  EXPECT_GT(locked.display.TimesShown(invalid), 0);
}

TEST_F(FileDialogTest, CurrentDirectoryRemovedUnderneath) {
  fs::create_directory(root_ / "doomed");
  fs::current_path(root_ / "doomed");
  // Linux lets a directory go while a process is still in it, and after that the current path can
  // no longer be read.
  fs::remove(root_ / "doomed");
  bench.Key(27);
  Run(FileDialogMode::ChangeDir);
  EXPECT_EQ(result.status, FileDialogStatus::Cancelled);
  EXPECT_EQ(bench.Row(10, 11, 22), "< No Files >");
  // The parent and the places do not come from the listing, so they remain as a way out.
  EXPECT_EQ(bench.Row(10, 58, 69), Cell(".."));
  EXPECT_EQ(bench.Row(11, 58, 69), Cell("[-/-]"));
}

TEST_F(FileDialogTest, PlacesStandInForDrives) {
  const fs::path home = root_ / "h" / "home";
  fs::create_directories(home);
  // Sets the home directory through the bench's settings, so the test does not depend on the
  // user's own.
  bench.settings.home = home.string();
  bench.display.Watch(home.string());
  // "..", "h", "[-/-]", "[-~-]": enter home, then go on to the name field.
  bench.Keys({-scan::Down, -scan::Down, -scan::Down, 13, 9});
  bench.Type("TARGET\r");
  Run(FileDialogMode::ChangeDir);
  EXPECT_GT(bench.display.TimesShown(home.string()), 0);
  EXPECT_EQ(result.status, FileDialogStatus::Accepted);
  EXPECT_EQ(fs::current_path(), home);
  // The drive is the label of the place, while the directory is its full path.
  EXPECT_EQ(result.drive, "~");
  EXPECT_EQ(result.directory, home.string());
}

TEST_F(FileDialogTest, TypedPlaces) {
  const fs::path home = root_ / "home";
  fs::create_directories(home);
  bench.settings.home = home.string();
  const std::string invalid = "SORRY - THIS IS NOT A VALID DRIVE";
  bench.display.Watch(invalid);
  // Q: names no place and brings the message, which x clears. The tilde goes to the home
  // directory, and Esc then leaves.
  bench.Type("Q:\rx~:\r\x1b");
  Run(FileDialogMode::Save);
  EXPECT_GT(bench.display.TimesShown(invalid), 0);
  // The screen keeps the path last shown, though the process itself is back in the root.
  EXPECT_EQ(bench.Row(7, 9, 8 + static_cast<int>(home.string().size())), home.string());
  EXPECT_EQ(fs::current_path(), root_);  // Esc went back
}

TEST_F(FileDialogTest, DirsListKeys) {
  // Two digits keep the names in the order of their numbers, so d00 to d14 are entries 1 to 15
  // after "..".
  for (int i = 0; i < 15; ++i)
    fs::create_directory(root_ / ("d" + std::string(i < 10 ? "0" : "") + std::to_string(i)));
  fs::create_directory(root_ / "zeta");
  struct Case {
    std::vector<int> keys;
    std::string entered;  // the directory Enter moves into
  };
  // PageDown moves nine entries, from ".." at 0 to d08 at 9. The letter d finds d00 first and d01
  // the second time.
  const Case cases[] = {
      {{-scan::PgDn}, "d08"},
      {{-scan::PgDn, -scan::Up}, "d07"},
      {{-scan::PgDn, -scan::PgUp}, ".."},
      {{'z'}, "zeta"},
      {{'d', 'd'}, "d01"},
      {{-scan::End, -scan::Home, -scan::Down}, "d00"},
      {{-scan::Down, -scan::Up, -scan::Up}, ".."},
  };
  for (const Case& c : cases) {
    fs::current_path(root_);
    test::TestBench local;
    for (int key : c.keys) local.Key(key);
    local.Keys({13, 27});
    // Enter on ".." goes to the parent, which has no name of its own in the list.
    const fs::path target = c.entered == ".." ? root_.parent_path() : root_ / c.entered;
    // The blank marks the end of the path. The parent's path is the beginning of the root's, so
    // without it the opening screen would already count as a match.
    local.display.Watch(target.string() + " ");
    FileDialog(local.program, Request(FileDialogMode::ChangeDir));
    EXPECT_GT(local.display.TimesShown(target.string() + " "), 0) << c.entered;
  }
}

TEST_F(FileDialogTest, MouseSelectsAcceptsAndCancels) {
  Touch("a.dva");
  Touch("b.dva");
  // Clicks are given as row and column. The first selects b.dva on the second row, and the second,
  // on the entry now selected, accepts it.
  bench.ClickWhenWaiting({{11, 15}, {11, 15}});
  Run(FileDialogMode::Load);
  EXPECT_EQ(result.status, FileDialogStatus::Accepted);
  EXPECT_EQ(result.chosenName, "b");

  test::TestBench cancel;
  cancel.ClickWhenWaiting({{2, 2}, {10, 71}, {21, 12}});  // the shade beeps; the scroll bar; Cancel
  const FileDialogResult r = FileDialog(cancel.program, Request(FileDialogMode::Load));
  EXPECT_EQ(r.status, FileDialogStatus::Cancelled);
  EXPECT_EQ(cancel.display.bells, 1);
}

// The Files list's scroll bar on row 19: its ends go to the first and last
// file, the arrows beside them and the bar between a column (9 files).
TEST_F(FileDialogTest, MouseOnTheFilesScrollBarMovesTheSelection) {
  char file[16];
  for (int n = 0; n < 100; ++n) {
    std::snprintf(file, sizeof file, "f%02d.dva", n);
    Touch(file);
  }
  // From f00 a step right gives f09 and End gives f99; a step left from there is 99 - 9 = 90. The
  // bar itself moves by the same nine files as the arrows.
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> clicks;
    const char* chosen;
  } cases[] = {
      {"End", {{19, 52}}, "f99"},
      {"End, then Home", {{19, 52}, {19, 10}}, "f00"},
      {"a column right", {{19, 51}}, "f09"},
      {"End, then a column left", {{19, 52}, {19, 11}}, "f90"},
      {"a page right", {{19, 40}}, "f09"},
      {"End, then a page left", {{19, 52}, {19, 20}}, "f90"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TestBench local;
    local.ClickWhenWaiting(c.clicks);
    // The clicks are handed over while the dialog waits, so Enter comes a second later to let them
    // go first.
    local.Key(13, local.clock.now + 1);
    const FileDialogResult r = FileDialog(local.program, Request(FileDialogMode::Load));
    EXPECT_EQ(r.status, FileDialogStatus::Accepted);
    EXPECT_EQ(r.chosenName, c.chosen);
  }
}

TEST_F(FileDialogTest, MouseOnTheNameFieldAndTheDirsList) {
  fs::create_directory(root_ / "sub");
  Touch("sub/in.dva");
  // Select "sub", click it again to enter it, then the name field.
  bench.ClickWhenWaiting({{11, 60}, {11, 60}, {5, 30}});
  bench.Key(13, bench.clock.now + 1);  // Enter in the field: mask text, stays
  bench.Key(27, bench.clock.now + 2);
  Run(FileDialogMode::Load);
  EXPECT_EQ(result.status, FileDialogStatus::Cancelled);
  // Esc has put the directory back, but the screen still holds the last list drawn, which shows
  // that the clicks entered sub.
  EXPECT_EQ(bench.Row(10, 11, 22), Cell("in.dva"));
}

TEST_F(FileDialogTest, HelpOverlayComesAndGoes) {
  Touch("a.dva");
  const std::string label = " TYPE IN A NEW FILENAME HERE  (50 CHARACTERS MAX)  ";
  bench.display.Watch(label);
  bench.display.Watch("   SELECT AN EXISTING FILENAME FROM HERE   ");
  bench.display.Watch(" .. =<move up>");
  // F1 puts the help over the lists, x takes it away and Esc leaves. The labels are gone by then,
  // so they are counted through Watch.
  bench.Keys({-scan::F1, 'x', 27});
  Run(FileDialogMode::Load);
  EXPECT_GT(bench.display.TimesShown(label), 0);
  EXPECT_GT(bench.display.TimesShown("   SELECT AN EXISTING FILENAME FROM HERE   "), 0);
  EXPECT_GT(bench.display.TimesShown(" .. =<move up>"), 0);
  // The entries under the help have been drawn again.
  EXPECT_EQ(bench.Row(10, 11, 22), Cell("a.dva"));
  EXPECT_EQ(bench.Row(10, 58, 69), Cell(".."));
}

TEST_F(FileDialogTest, ExitModeSetsPointerAndCursor) {
  struct Case {
    FileDialogExitMode exitMode;
    bool pointerShown, cursorOn;
  };
  // The four modes cover the four combinations of pointer and cursor, so neither setting can be
  // mistaken for the other.
  const Case cases[] = {
      {FileDialogExitMode::PointerHiddenCursorOff, false, false},
      {FileDialogExitMode::PointerShownCursorOff, true, false},
      {FileDialogExitMode::PointerHiddenCursorOn, false, true},
      {FileDialogExitMode::PointerShownCursorOn, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.exitMode));
    test::TestBench local;
    // Esc alone is enough, because the mode applies however the dialog is left.
    local.Key(27);
    FileDialogRequest request = Request(FileDialogMode::Load);
    request.exitMode = c.exitMode;
    FileDialog(local.program, request);
    EXPECT_EQ(local.mouse.pointerShown, c.pointerShown);
    EXPECT_EQ(local.program.screen.Cursor().visible, c.cursorOn);
  }
}

}  // namespace
}  // namespace klvd
