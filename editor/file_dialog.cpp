/*
 * Runs a full-screen text dialog for loading a file, saving one or changing directory. FileDialog
 * remembers the current directory and hands over to Dialog, whose Run draws the screen, reads the
 * lists and then loops, giving each key or click to the part that has the focus. Every step
 * returns either kContinue or the result code that ends the loop. The process's current directory
 * is the state all parts share: the lists are read from ".", picking a directory changes it, and
 * names are looked up in it, so a move must be followed by ReadLists. FileDialog goes back to the
 * first directory unless a file was accepted.
 */
#include "editor/file_dialog.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <system_error>

#include "editor/file_spec.h"
#include "platform/key_codes.h"
#include "screen/dialogs.h"
#include "screen/edit_field.h"
#include "screen/keys.h"
#include "screen/mouse.h"
#include "shell/numbers.h"
#include "shell/program.h"
#include "shell/runtime_error.h"

namespace klvd {

namespace fs = std::filesystem;

namespace {

constexpr int kSelectedAttr = 7;
constexpr int kEntryWidth = 12;
constexpr int kPageEntries = 27;  // three columns of nine
constexpr int kFieldRow = 5, kFieldCol = 20, kFieldLength = 50;
constexpr int kFilesCol = 11, kDirsCol = 58, kListRow = 10;
constexpr int kContinue = -1;  // the dialog goes on

const char* const kNotValidPath = "SORRY - THIS IS NOT A VALID PATH";
const char* const kNotValidDrive = "SORRY - THIS IS NOT A VALID DRIVE";
const char* const kDriveNotReady = "SORRY - THE DRIVE IS NOT READY";

// Takes an int so that code page glyphs above 127, such as 176, can be written as plain numbers; a
// negative count gives an empty string.
std::string Repeat(int ch, int n) {
  return std::string(static_cast<std::size_t>(std::max(n, 0)), static_cast<char>(ch));
}

int Length(const std::string& text) { return static_cast<int>(text.size()); }

// Folds ASCII letters only and leaves every other byte alone, whatever the locale.
char Upper(char ch) { return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 32) : ch; }

bool IsLetterOrDigit(char ch) {
  return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9');
}

// A list entry in its 12 columns; a longer name ends in "»" where it is cut.
std::string EntryCell(const std::string& fileSystemName) {
  std::string shown = ScreenName(fileSystemName);
  if (Length(shown) > kEntryWidth) {
    shown.resize(kEntryWidth - 1);
    shown += static_cast<char>(175);
  }
  // Padding to the full 12 columns wipes what a longer name left in the same cell.
  shown.resize(kEntryWidth, ' ');
  return shown;
}

// Mount tables write blanks and a few other characters as octal escapes.
std::string UnescapeMountField(std::string_view field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    // The index i + 3 is that of the last digit, so an escape at the very end of the field still
    // counts. "My\040Disk" becomes "My Disk": octal 040 is 32, a blank. A backslash without three
    // octal digits after it is copied as it is.
    if (field[i] == '\\' && i + 3 < field.size() &&
        field.substr(i + 1, 3).find_first_not_of("01234567") == std::string_view::npos) {
      out += static_cast<char>(std::stoi(std::string(field.substr(i + 1, 3)), nullptr, 8));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

// Prefers a non-empty HOME to the password database and returns an empty path when neither gives a
// directory.
fs::path HomeDirectory() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr)
    return entry->pw_dir;
  return {};
}

// Returns an empty path on failure, for instance when the directory has been removed; callers test
// for that.
fs::path CurrentDirectory() {
  std::error_code ec;
  fs::path here = fs::current_path(ec);
  return ec ? fs::path() : here;
}

// Changes the directory of the whole process, so every relative path used afterwards resolves from
// the new place. On failure nothing has moved.
bool ChangeDirectory(const fs::path& to) {
  std::error_code ec;
  fs::current_path(to, ec);
  return !ec;
}

// Whether `inner` lies in `outer` (component by component).
bool IsWithin(const fs::path& inner, const fs::path& outer) {
  // Compares names only and resolves no links. Whole components must agree, so "/media/usb" lies
  // in "/media" but "/mediaserver" does not, and a path lies in itself.
  auto o = outer.begin();
  auto i = inner.begin();
  for (; o != outer.end(); ++o, ++i) {
    if (o->empty()) continue;  // a trailing "/" of outer
    if (i == inner.end() || *i != *o) return false;
  }
  return true;
}

// "~" and "~/..." at the front of a typed directory mean the home directory.
fs::path ExpandHome(const std::string& directory) {
  if (directory == "~") return HomeDirectory();
  // Dropping the slash as well matters: a right operand that starts with "/" would replace the
  // home directory instead of extending it. "~name" falls through and stays as typed.
  if (directory.rfind("~/", 0) == 0) return HomeDirectory() / directory.substr(2);
  return directory;
}

std::string TwoDigits(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", value % 100);
  return text;
}

// Up to seven lines from the front of a file, each cut to `width`. Reads at
// most a megabyte, so a huge file without line ends costs no more than that.
std::vector<std::string> FirstLines(const fs::path& file, int count, int width) {
  std::vector<std::string> lines;
  std::ifstream in(file, std::ios::binary);
  if (!in) return lines;
  constexpr long kReadLimit = 1L << 20;
  std::string line;
  long read = 0;
  int ch;
  // The read comes last in the condition, so no byte is taken once the line count or the limit is
  // reached.
  while (static_cast<int>(lines.size()) < count && read < kReadLimit && (ch = in.get()) != EOF) {
    ++read;
    if (ch == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line.substr(0, static_cast<std::size_t>(width)));
      line.clear();
    } else if (Length(line) <= width) {
      line += static_cast<char>(ch);
    }
  }
  // A last line without a newline still counts. A file ending in a newline leaves `line` empty
  // here, so "abc" plus newline gives one line, not two.
  if (!line.empty() && static_cast<int>(lines.size()) < count) {
    if (line.back() == '\r') line.pop_back();
    lines.push_back(line.substr(0, static_cast<std::size_t>(width)));
  }
  return lines;
}

// Holds the state of one run of the dialog. The name and the two masks are references to the
// caller's strings, which must outlive the object; changes to the name and the mask reach the
// caller even when the dialog is cancelled. Screen positions are row and column counted from 1, on
// 25 rows of 80.
class Dialog {
 public:
  Dialog(Program& program, std::string& name, std::string& mask, const std::string& allMask,
         int mode, bool maskMayChange, int normalAttr, int reverseAttr)
      : program_(program),
        screen_(program.screen),
        name_(name),
        mask_(mask),
        allMask_(allMask),
        mode_(mode),
        maskMayChange_(maskMayChange),
        normal_(normalAttr),
        reverse_(reverseAttr) {}

  // Runs until the dialog closes; returns the result code.
  int Run(std::string& chosenName, std::string& chosenExtension) {
    // Kept as pointers because only Accept fills them in, and only when it lets the dialog close.
    chosenName_ = &chosenName;
    chosenExtension_ = &chosenExtension;
    MouseControl(program_, 0);
    DrawLayout();
    ReadLists();
    if (mode_ == file_dialog::Load) {
      // Preselects the first entry, in sorted order, that begins with the current name plus the
      // default extension. With the name DEMO and the default .BAS that is the first one starting
      // with DEMO.BAS, in any case. If none does, the field shows the mask instead.
      const std::string wanted = name_ + DefaultExtension(mask_);
      auto found = std::find_if(files_.begin(), files_.end(), [&](const std::string& entry) {
        return StartsWithIgnoringCase(entry, wanted);
      });
      if (found != files_.end()) {
        fileSel_ = static_cast<int>(found - files_.begin());
        const int index = fileSel_ + 1;
        // Scrolls by whole columns so that the entry lands in the third one. For index 30 this
        // gives 29 / 9 * 9 - 18 = 9, a page of entries 9 to 35 that holds entry 29 in its last
        // column.
        if (index > kPageEntries) fileTop_ = (index - 1) / 9 * 9 - 18;
        DrawFiles();
      } else {
        name_ = mask_;
      }
    } else if (mode_ == file_dialog::ChangeDir) {
      name_ = mask_;
    }
    DrawNameField();
    MouseControl(program_, 1);
    // Focus 1 is the name field, 2 the Files list and 3 the Dirs list.
    focus_ = mode_ == file_dialog::Save ? 1 : mode_ == file_dialog::ChangeDir ? 3 : 2;

    for (;;) {
      // The focus is looked up afresh on each round, so a step moves it just by setting focus_ and
      // returning kContinue.
      int outcome = focus_ == 1 ? NameFieldStep() : focus_ == 2 ? FilesStep() : DirsStep();
      if (outcome != kContinue) return outcome;
    }
  }

 private:
  int FileCount() const { return static_cast<int>(files_.size()); }
  // The extra 1 is the ".." entry, so the count is never zero and the last index is a valid upper
  // bound for clamping.
  int DirCount() const { return 1 + static_cast<int>(dirs_.size() + places_.size()); }

  // Numbers the list as "..", then the subdirectories, then the places. With two subdirectories,
  // index 3 is places_[0], shown as "[-/-]". ActivateDirEntry decodes the index the same way, so
  // both must change together.
  std::string DirEntry(int index) const {
    if (index == 0) return "..";
    const std::size_t i = static_cast<std::size_t>(index - 1);
    if (i < dirs_.size()) return dirs_[i];
    return "[-" + places_[i - dirs_.size()].label + "-]";
  }

  // ----- drawing -----

  void DrawLayout() {
    screen_.Clear();
    screen_.FillRect(1, 1, 24, 80, normal_, 176);
    screen_.FillRect(25, 1, 25, 80, normal_, ' ');
    screen_.PutTextAt("<Enter> to Accept Selection - <Esc> to EXIT - <Tab> to Move between Windows",
                      25, 2, normal_);
    screen_.DrawWindow(3, 7, 22, 73, normal_, reverse_);
    const char* title = mode_ == file_dialog::Save        ? " Save File "
                        : mode_ == file_dialog::ChangeDir ? " Change Dir "
                                                          : " Load File ";
    screen_.PutTextAt(title, 3, 35, reverse_);
    screen_.PutTextAt("FileName:", 5, 9, reverse_);
    screen_.DrawBox(4, 19, 6, 71, kSingleBox, reverse_);
    screen_.PaintRect(kFieldRow, kFieldCol, kFieldRow, kFieldCol + kFieldLength, reverse_);
    screen_.PutTextAt("Files", 8, 29, reverse_);
    screen_.PutTextAt("Dirs/Drives", 8, 58, reverse_);
    screen_.DrawBox(9, 9, 19, 53, kSingleBox, reverse_);
    // Fills columns 10 to 52: H at 10, the left arrow at 11, the block at 31, the right arrow at
    // 51 and E at 52. Click tests these same columns.
    screen_.PutTextAt("H" + Repeat(27, 1) + Repeat(176, 19) + Repeat(219, 1) + Repeat(176, 19) +
                          Repeat(26, 1) + "E",
                      19, 10, reverse_);
    screen_.DrawBox(9, 56, 19, 71, kSingleBox, reverse_);
    // Nine glyphs for rows 10 to 18, with the block in the middle at row 14; Click relies on these
    // rows.
    const std::string bar =
        Repeat(24, 1) + Repeat(176, 3) + Repeat(219, 1) + Repeat(176, 3) + Repeat(25, 1);
    for (int i = 0; i < 9; ++i)
      screen_.PutTextAt(bar.substr(static_cast<std::size_t>(i), 1), 10 + i, 71, reverse_);
    screen_.PutTextAt(Repeat(199, 1) + Repeat(196, 65) + Repeat(182, 1), 20, 7, reverse_);
    // Starting at column 8, the buttons cover columns 10-19, 23-35, 39-51 and 55-70, which are the
    // ranges Click tests on row 21.
    screen_.PutTextAt("  < Cancel >   < Help >-<F1>   < Info >-<F2>   < Delete >-<F10>  ", 21, 8,
                      reverse_);
  }

  void DrawNameField() {
    screen_.PaintRect(kFieldRow, kFieldCol, kFieldRow, kFieldCol + kFieldLength, reverse_);
    std::string shown = ScreenName(name_).substr(0, kFieldLength);
    // One column more than the text limit, to fill the painted field from column 20 to 70.
    shown.resize(kFieldLength + 1, ' ');
    screen_.PutTextAt(shown, kFieldRow, kFieldCol, -1);
  }

  void DrawPath() {
    screen_.FillRect(7, 9, 7, 72, reverse_, ' ');
    std::string shown = ScreenName(path_.string());
    // Keeps the end of a long path, the part that tells directories apart: three dots and the last
    // 61 characters fill the 64 columns from 9 to 72.
    if (Length(shown) > 64) shown = "..." + shown.substr(shown.size() - 61);
    screen_.PutTextAt(shown, 7, 9, reverse_);
  }

  void DrawHeader() {
    std::string found = NumberText(FileCount()) + " " + ScreenName(mask_) + " Files found";
    // The padding clears columns 7 to 73, so the free space must be drawn after it. That number is
    // placed to end at column 72 and shows 0 when the file system cannot be asked.
    found.resize(67, ' ');
    screen_.PutTextAt(found, 1, 7, reverse_);
    std::error_code ec;
    const fs::space_info space = fs::space(".", ec);
    const long long freeBytes = ec ? 0 : static_cast<long long>(space.available);
    const std::string bytes = NumberText(freeBytes) + " Bytes Free";
    screen_.PutTextAt(bytes, 1, 72 - Length(bytes) + 1, reverse_);
  }

  void DrawFiles() {
    for (int column = 0; column < 3; ++column) {
      for (int row = 0; row < 9; ++row) {
        // Entries run down each column before going on to the next: with fileTop_ at 9, row 4 of
        // column 2 shows entry 9 + 18 + 4 = 31. Cells beyond the last entry are written as blanks,
        // to wipe the former list.
        const int index = fileTop_ + column * 9 + row;
        const bool present = index < FileCount();
        screen_.PutTextAt(
            present ? EntryCell(files_[static_cast<std::size_t>(index)]) : Repeat(' ', kEntryWidth),
            kListRow + row, kFilesCol + 14 * column,
            present && index == fileSel_ ? kSelectedAttr : reverse_);
      }
    }
    // Has to follow the loop, which would otherwise blank the text out again.
    if (files_.empty()) screen_.PutTextAt("< No Files >", kListRow, kFilesCol, reverse_);
  }

  void DrawDirs() {
    for (int row = 0; row < 9; ++row) {
      const int index = dirTop_ + row;
      const bool present = index < DirCount();
      screen_.PutTextAt(present ? EntryCell(DirEntry(index)) : Repeat(' ', kEntryWidth),
                        kListRow + row, kDirsCol,
                        present && index == dirSel_ ? kSelectedAttr : reverse_);
    }
  }

  // ----- reading -----

  void ShowLoading(int col) {
    screen_.FillRect(kListRow, col, kListRow + 8, col + (col == kFilesCol ? 40 : 11), reverse_,
                     ' ');
    screen_.PutTextAt("< Loading > ", kListRow, col, reverse_);
    // Puts the notice on the screen before the reading starts, as a large or slow directory can
    // take a while.
    RefreshScreen(program_);
  }

  void ReadLists() {
    fs::path here = CurrentDirectory();
    // If the current directory cannot be found out, the path shown before stays.
    if (!here.empty()) path_ = here;
    ShowLoading(kDirsCol);
    ShowLoading(kFilesCol);
    DirectoryListing listing = ReadDirectoryListing(".", mask_, allMask_);
    files_ = std::move(listing.files);
    dirs_ = std::move(listing.dirs);
    places_ = ListPlaces();
    // The old positions refer to the old lists and may lie past the end of the new ones, so they
    // are reset before anything is drawn.
    fileTop_ = fileSel_ = dirTop_ = dirSel_ = 0;
    DrawDirs();
    DrawFiles();
    DrawPath();
    DrawHeader();
  }

  // ----- messages -----

  void Message(const std::string& text, int width) {
    std::string key;
    MessageBox(program_, text, key, std::min(width, 70), normal_, reverse_, 2);
  }

  void Refuse(const char* text) {
    Beep(program_);
    Message(text, 35);
  }

  std::string Ask(const std::string& question) {
    // Starts as a refusal; callers go ahead only when the answer is exactly "Y".
    std::string answer = "N";
    AskYesNo(program_, question, answer, normal_, reverse_, 2);
    return answer;
  }

  // ----- acceptance -----

  // `fromList`: a name picked in the Files list is a real file's name, so
  // "*" or "?" in it is no mask.
  int Accept(std::string name, std::string extension, bool fromList) {
    // A typed mask is a request for another listing, not a file. "*" with the extension "BAS"
    // makes the mask "*.BAS" if the caller allows a change; if not, the lists are read again with
    // the old mask.
    if (!fromList && (HasWildcards(name) || HasWildcards(extension))) {
      if (maskMayChange_) mask_ = name + "." + extension;
      ReadLists();
      return kContinue;
    }
    const std::string defaultExtension = DefaultExtension(mask_);
    std::string check;
    if (!defaultExtension.empty()) {
      check = name + defaultExtension;
      // The default extension carries its dot but the one handed back does not, so ".BAS" becomes
      // "BAS".
      if (extension.empty()) extension = defaultExtension.substr(1);
    } else {
      check = extension.empty() ? name : name + "." + extension;
    }
    // An empty result means that no entry has this name in any case. The target then keeps the
    // default status, which is not a regular file, so Load refuses it.
    const std::string onDisk = FindNameIgnoringCase(".", check);
    std::error_code ec;
    // Follows links, so a link to a regular file can be loaded while a dangling one cannot.
    const fs::file_status target = onDisk.empty() ? fs::file_status() : fs::status(onDisk, ec);
    if (mode_ == file_dialog::Load && !fs::is_regular_file(target)) {
      const std::string text = "SORRY - THE FILE <" + ScreenName(check) + "> DOES NOT EXIST";
      Message(text, Length(text));
      return kContinue;
    }
    // A dangling link counts as there: saving would write through it.
    if (mode_ == file_dialog::Save && !onDisk.empty() && !fs::is_directory(target) &&
        Ask("Are you sure you want to OVERWRITE the file <" + ScreenName(check) + "> ?") != "Y")
      return kContinue;
    *chosenName_ = name;
    *chosenExtension_ = extension;
    // The name goes back as it was given, not in the case found on disk. Its directory is not part
    // of it: the current directory stays where the dialog moved, and FileDialog reports that.
    return file_dialog::Accepted;
  }

  int AcceptSelectedFile() {
    if (files_.empty()) {
      Beep(program_);
      return kContinue;
    }
    std::string name, extension;
    SplitNameAndExtension(files_[static_cast<std::size_t>(fileSel_)], name, extension);
    return Accept(name, extension, true);
  }

  // Selects a place; false (after its message) when it cannot be entered.
  bool EnterPlace(const Place& place) {
    std::error_code ec;
    // The places were listed earlier, so a mount can have gone since. A missing path and one that
    // exists but cannot be entered get different messages.
    if (place.path.empty() || !fs::exists(place.path, ec)) {
      Refuse(kNotValidDrive);
      return false;
    }
    if (!ChangeDirectory(place.path)) {
      Refuse(kDriveNotReady);
      return false;
    }
    return true;
  }

  void ActivateDirEntry() {
    const int index = dirSel_;
    if (index == 0) {
      const fs::path here = CurrentDirectory();
      // At the root ".." would succeed and lead nowhere, so that case is tested first to give a
      // beep.
      if ((!here.empty() && here == here.root_path()) || !ChangeDirectory("..")) Beep(program_);
    } else if (index <= static_cast<int>(dirs_.size())) {
      if (!ChangeDirectory(dirs_[static_cast<std::size_t>(index - 1)])) Refuse(kNotValidPath);
    } else {
      EnterPlace(places_[static_cast<std::size_t>(index - 1) - dirs_.size()]);
    }
    // Runs after a failure too, so the lists show the directory as it is now even if an entry has
    // vanished.
    ReadLists();
  }

  int AcceptTyped(const std::string& text) {
    // Drive, directory and name are handled in this order because a relative directory is meant
    // from the place just entered, and Accept looks for the name in the current directory.
    std::string drive, directory, name, extension;
    if (!SplitFileSpec(text, drive, directory, name, extension)) Beep(program_);
    if (!drive.empty()) {
      const std::vector<Place> places = ListPlaces();
      // If two mounts share a label, the first one in the list is taken.
      auto place = std::find_if(places.begin(), places.end(),
                                [&](const Place& p) { return p.label == drive; });
      if (place == places.end()) {
        Refuse(kNotValidDrive);
        return kContinue;
      }
      if (!EnterPlace(*place)) return kContinue;
    }
    if (!directory.empty() && !ChangeDirectory(ExpandHome(directory))) {
      Refuse(kNotValidPath);
      // The drive may already have been entered when the directory fails, so the lists have to
      // catch up before the dialog goes on.
      ReadLists();
      return kContinue;
    }
    // A bare name needs no new listing, since nothing has moved. Without a name, the typed text
    // was only a move and the dialog stays open.
    if (name.empty() || !drive.empty() || !directory.empty()) ReadLists();
    if (name.empty()) return kContinue;
    return Accept(name, extension, false);
  }

  // ----- file information and delete -----

  void ShowFileInfo() {
    if (files_.empty()) return;
    const std::string& file = files_[static_cast<std::size_t>(fileSel_)];
    struct stat info {};
    // Looks at the entry itself, so a dangling link is still found and described.
    if (lstat(file.c_str(), &info) != 0) {
      Message("ERROR - <" + ScreenName(file) + "> DOES NOT EXIST", 37);
      return;
    }
    std::error_code ec;
    // Only a regular file, reached through links if need be, is opened; reading something like a
    // pipe could block. For such a file the size and time of the link are then replaced by those
    // of its target.
    const bool readable = fs::is_regular_file(fs::status(file, ec));
    if (readable) stat(file.c_str(), &info);
    std::vector<std::string> lines(14);
    lines[1] = ScreenName(file);
    lines[2] = Repeat(205, 66);
    std::vector<std::string> first =
        readable ? FirstLines(file, 7, 66) : std::vector<std::string>();
    for (std::size_t i = 0; i < first.size(); ++i) lines[3 + i] = first[i];
    lines[10] = Repeat(196, 66);
    std::tm when{};
    const std::time_t stamp = info.st_mtime;
    localtime_r(&stamp, &when);
    // The month counts from 0 and the year from 1900, hence the + 1 and the % 100: a tm_year of
    // 124 shows as 24.
    lines[11] = "Date = " + TwoDigits(when.tm_mon + 1) + "/" + TwoDigits(when.tm_mday) + "/" +
                TwoDigits(when.tm_year % 100) + "    Time = " + TwoDigits(when.tm_hour) + ":" +
                TwoDigits(when.tm_min) + ":" + TwoDigits(when.tm_sec);
    lines[12] = "Size = " + std::to_string(static_cast<long long>(info.st_size)) + " Bytes";
    lines[13] = "Press any key to continue. . .";
    std::string key;
    int width = 66;
    TextBox(program_, lines, key, 13, width, normal_, reverse_, 2);
  }

  void DeleteSelectedFile() {
    if (files_.empty()) {
      Beep(program_);
      return;
    }
    const std::string file = files_[static_cast<std::size_t>(fileSel_)];
    std::error_code ec;
    // Asks about the entry without following it, so a dangling link can be deleted too; the
    // removal takes the link and leaves its target.
    if (!fs::exists(fs::symlink_status(file, ec))) {
      Message("ERROR - <" + ScreenName(file) + "> DOES NOT EXIST", 37);
      return;
    }
    if (Ask("Are you sure you want to Delete <" + ScreenName(file) + "> ?") != "Y") return;
    // Remove also returns false, without an error code, when the file has gone in the meantime;
    // that is not treated as a failure.
    if (!fs::remove(file, ec) && ec) RaiseRuntimeError(program_, RuntimeErrorFromErrno(ec.value()));
    ReadLists();
  }

  // Info and Delete need the Files list; elsewhere they only explain that.
  void InfoOutsideFiles() { Message("You must be in the Files window to get the File Info", 47); }
  void DeleteOutsideFiles() { Message("You must be in the Files window to Delete", 41); }

  // ----- help -----

  void ShowHelp() {
    // The help labels are written over the dialog itself, so the whole screen is saved here and
    // put back at the end.
    const SaveBuffer saved = screen_.SaveAll();
    auto put = [&](const std::string& text, int row, int col) {
      screen_.PutTextAt(text, row, col, normal_);
    };
    put(" TYPE IN A NEW FILENAME HERE  (50 CHARACTERS MAX)  ", 5, 20);
    put(" <This is your current Directory Path> ", 7, 9);
    put(Repeat(' ', 43), 13, 10);
    put("   SELECT AN EXISTING FILENAME FROM HERE   ", 14, 10);
    put(Repeat(' ', 43), 15, 10);
    const char* const dirsLabels[] = {" .. =<move up>", " <name>=SubDir", " [-/-]=Root   ",
                                      " [-~-]=Home   "};
    for (int i = 0; i < 4; ++i) put(dirsLabels[i], 10 + i, 57);
    screen_.PutTextAt(Repeat(' ', 14), 14, 57, reverse_);
    const char* const dirsHint[] = {"SELECT A DRIVE", "      OR      ", " SUBDIRECTORY ",
                                    "  FROM HERE   "};
    for (int i = 0; i < 4; ++i) put(dirsHint[i], 15 + i, 57);
    put(" Page Left ", 19, 16);
    put(" Page Right ", 19, 35);
    put("U", 10, 72);
    put("P", 11, 72);
    for (int i = 0; i < 4; ++i) put(std::string(1, "DOWN"[i]), 15 + i, 72);
    for (int i = 0; i < 4; ++i) put(std::string(1, "Home"[i]), 19 + i, 10);
    for (int i = 0; i < 3; ++i) put(std::string(1, "End"[i]), 19 + i, 52);
    put("To EXIT", 21, 12);
    put(" File Info ", 21, 40);
    put(" Delete a File", 21, 56);
    screen_.PaintRect(25, 1, 25, 80, reverse_);
    screen_.ShowCursor(false);
    // The key or click that closes the help is dropped and does nothing in the dialog.
    WaitKeyOrClick(program_);
    screen_.RestoreAll(saved);
  }

  // ----- moving in the lists -----

  void SelectFile(int index) {
    if (files_.empty()) return;
    // Takes any index and pulls it into range, then scrolls just far enough to show it. fileTop_
    // stays a multiple of nine so that entries keep their rows: selecting 40 from the top gives 36
    // - 18 = 18, a page of 18 to 44.
    fileSel_ = std::clamp(index, 0, FileCount() - 1);
    if (fileSel_ < fileTop_) fileTop_ = fileSel_ / 9 * 9;
    if (fileSel_ >= fileTop_ + kPageEntries) fileTop_ = fileSel_ / 9 * 9 - 18;
    DrawFiles();
  }

  void SelectDir(int index) {
    dirSel_ = std::clamp(index, 0, DirCount() - 1);
    // Unlike the Files list, this one scrolls by single lines: selecting entry 12 from the top
    // sets dirTop_ to 4, which shows 4 to 12.
    if (dirSel_ < dirTop_) dirTop_ = dirSel_;
    if (dirSel_ > dirTop_ + 8) dirTop_ = dirSel_ - 8;
    DrawDirs();
  }

  // The next entry beginning with `letter` after `selected`, from the first
  // such entry again after the last; `selected` when none does.
  template <typename NameOf>
  static int JumpToLetter(int count, int selected, char letter, NameOf nameOf) {
    // Only the entry's first character is folded, so `letter` must already be upper case.
    auto begins = [&](int i) {
      const std::string name = nameOf(i);
      return !name.empty() && Upper(name[0]) == letter;
    };
    int first = -1;
    for (int i = 0; i < count && first < 0; ++i)
      if (begins(i)) first = i;
    if (first < 0) return selected;
    // Steps onward only if the selection already begins with the letter; otherwise the jump goes
    // to the first match, even one above the selection. With A, B1, B2, C, pressing B goes from A
    // or C to B1, from B1 to B2 and from B2 back to B1.
    if (selected < count && begins(selected))
      for (int i = selected + 1; i < count; ++i)
        if (begins(i)) return i;
    return first;
  }

  void FilesHome() {
    fileTop_ = 0;
    SelectFile(0);
  }

  void FilesEnd() {
    if (files_.empty()) return;
    fileSel_ = FileCount() - 1;
    // Puts the last entry's column third: for entry 40 this is (4 - 2) * 9 = 18. The max keeps
    // short lists at the top.
    fileTop_ = std::max(0, (fileSel_ / 9 - 2) * 9);
    DrawFiles();
  }

  void FilesColumnLeft() {
    if (fileSel_ >= 9) SelectFile(fileSel_ - 9);
  }

  void FilesColumnRight() {
    // If the next column is too short, the last entry is taken: of 12 files, 5 leads to 11 because
    // 14 does not exist. In the last column nothing moves.
    if (fileSel_ + 9 < FileCount())
      SelectFile(fileSel_ + 9);
    else if (fileSel_ / 9 < (FileCount() - 1) / 9)
      SelectFile(FileCount() - 1);
  }

  // The page moves by one column and the selection with it.
  void FilesPageLeft() {
    // Past this test fileTop_ is at least 9, and so is the selection, so neither goes below zero.
    if (fileTop_ == 0) return;
    fileTop_ -= 9;
    SelectFile(fileSel_ - 9);
  }

  void FilesPageRight() {
    if (fileTop_ + kPageEntries >= FileCount()) return;
    fileTop_ += 9;
    // The selection keeps its place on the screen unless the list ends first: with 30 files, 25
    // would become 34 and is held at 29.
    SelectFile(std::max(fileSel_ + 9 < FileCount() ? fileSel_ + 9 : FileCount() - 1, fileTop_));
  }

  void DirsPage(int by) {
    // Stops where the last nine entries fill the window: with 20 entries the top goes no further
    // than 11. The inner max is needed for fewer than nine entries, as clamp requires a lower
    // bound not above the upper one.
    dirTop_ = std::clamp(dirTop_ + by, 0, std::max(0, DirCount() - 9));
    dirSel_ = std::clamp(dirSel_ + by, 0, DirCount() - 1);
    SelectDir(dirSel_);
  }

  // ----- input -----

  // A click anywhere on the dialog.
  int Click(int row, int col) {
    // The ranges repeat the positions used in DrawLayout, so moving anything there means changing
    // them here. Clicks on the scroll bars leave the focus where it is; a click that hits nothing
    // beeps.
    if (row >= 4 && row <= 6 && col >= 19 && col <= 72) {
      focus_ = 1;
    } else if (row == 19 && col >= 10 && col <= 52 && col != 31) {
      if (col == 10)
        FilesHome();
      else if (col == 11)
        FilesColumnLeft();
      else if (col == 51)
        FilesColumnRight();
      else if (col == 52)
        FilesEnd();
      else if (col <= 30)
        FilesPageLeft();
      else
        FilesPageRight();
    } else if (row >= 10 && row <= 18 && col >= 10 && col <= 52) {
      // Undoes the layout of DrawFiles: row 12, column 25 is list column 15 / 14 = 1, so entry 9 +
      // 2 = 11 of the page. The min is for column 52, which would otherwise count as a fourth
      // column.
      const int index = fileTop_ + std::min((col - 10) / 14, 2) * 9 + (row - 10);
      if (index >= FileCount()) {
        // An empty cell beyond the last entry.
        Beep(program_);
      } else if (index == fileSel_ && focus_ == 2) {
        // A click on the entry already selected acts like Enter, but only when this list has the
        // focus; the first click just selects. The Dirs list works the same way.
        return AcceptSelectedFile();
      } else {
        focus_ = 2;
        SelectFile(index);
      }
    } else if (col == 71 && row >= 10 && row <= 18 && row != 14) {
      if (row == 10)
        SelectDir(dirSel_ - 1);
      else if (row == 18)
        SelectDir(dirSel_ + 1);
      else
        DirsPage(row < 14 ? -9 : 9);
    } else if (row >= 10 && row <= 18 && col >= 57 && col <= 70) {
      const int index = dirTop_ + (row - 10);
      if (index >= DirCount()) {
        Beep(program_);
      } else if (index == dirSel_ && focus_ == 3) {
        ActivateDirEntry();
      } else {
        focus_ = 3;
        SelectDir(index);
      }
    } else if (row == 21 && col >= 10 && col <= 19) {
      return file_dialog::Cancelled;
    } else if (row == 21 && col >= 23 && col <= 35) {
      ShowHelp();
    } else if (row == 21 && col >= 39 && col <= 51) {
      if (focus_ == 2)
        ShowFileInfo();
      else
        InfoOutsideFiles();
    } else if (row == 21 && col >= 55 && col <= 70) {
      if (focus_ == 2)
        DeleteSelectedFile();
      else
        DeleteOutsideFiles();
    } else {
      Beep(program_);
    }
    return kContinue;
  }

  int NameFieldStep() {
    std::string text = ScreenName(name_);
    int exitCode = 0, clickRow = 0, clickCol = 0;
    EditField(program_, text, exitCode, kFieldRow, kFieldCol, kFieldLength, clickRow, clickCol,
              true, reverse_);
    // Stored before the exit key is looked at, so text typed so far survives a change of focus.
    name_ = FileSystemName(text);
    switch (exitCode) {
      case field_exit::Enter:
        return AcceptTyped(name_);
      case field_exit::Esc:
        return file_dialog::Cancelled;
      case field_exit::Up:
        focus_ = 3;
        break;
      case field_exit::Click:
        return Click(clickRow, clickCol);
      case field_exit::F1:
        ShowHelp();
        break;
      case field_exit::F2:
        InfoOutsideFiles();
        break;
      case field_exit::F10:
        DeleteOutsideFiles();
        break;
      case field_exit::AltX:
        return file_dialog::LeftWithAltX;
      default:
        focus_ = 2;
        break;  // Tab, Down and the rest
    }
    return kContinue;
  }

  // One key or click with a list focused; the common keys of both lists.
  // Returns true when `key` was one of them (outcome set).
  bool CommonListKey(const std::string& key, int& outcome) {
    outcome = kContinue;
    // A plain key is one character; anything else is read as an extended key with its scan code in
    // the second, so such a key must hold at least two characters.
    if (key.size() == 1) {
      if (key[0] == kEsc)
        outcome = file_dialog::Cancelled;
      else if (key[0] == kTab)
        focus_ = focus_ == 2 ? 3 : 1;
      else
        return false;
      return true;
    }
    // The cast keeps codes above 127 from turning negative where char is signed.
    switch (static_cast<unsigned char>(key[1])) {
      case scan::F1:
        ShowHelp();
        return true;
      case scan::AltX:
        outcome = file_dialog::LeftWithAltX;
        return true;
      default:
        return false;
    }
  }

  int FilesStep() {
    screen_.ShowCursor(false);
    DialogInput input = WaitKeyOrClick(program_);
    if (input.clicked) return Click(input.row, input.col);
    int outcome = kContinue;
    // The keys common to both lists come first; what is left is handled below. Characters other
    // than Enter, letters and digits are ignored.
    if (CommonListKey(input.key, outcome)) return outcome;
    const std::string& key = input.key;
    if (key.size() == 1) {
      if (key[0] == kEnter) return AcceptSelectedFile();
      if (IsLetterOrDigit(key[0]) && !files_.empty())
        SelectFile(JumpToLetter(FileCount(), fileSel_, Upper(key[0]),
                                [&](int i) { return files_[static_cast<std::size_t>(i)]; }));
      return kContinue;
    }
    switch (static_cast<unsigned char>(key[1])) {
      case scan::Up:
        if (fileSel_ > 0) SelectFile(fileSel_ - 1);
        break;
      case scan::Down:
        if (fileSel_ + 1 < FileCount()) SelectFile(fileSel_ + 1);
        break;
      case scan::Left:
        FilesColumnLeft();
        break;
      case scan::Right:
        FilesColumnRight();
        break;
      case scan::Home:
        FilesHome();
        break;
      case scan::End:
        FilesEnd();
        break;
      case scan::F2:
        ShowFileInfo();
        break;
      case scan::F10:
        DeleteSelectedFile();
        break;
      default:
        break;
    }
    return kContinue;
  }

  int DirsStep() {
    screen_.ShowCursor(false);
    DialogInput input = WaitKeyOrClick(program_);
    if (input.clicked) return Click(input.row, input.col);
    int outcome = kContinue;
    if (CommonListKey(input.key, outcome)) return outcome;
    const std::string& key = input.key;
    if (key.size() == 1) {
      // Enter here moves to another directory and reads the lists again; it does not close the
      // dialog.
      if (key[0] == kEnter)
        ActivateDirEntry();
      else if (IsLetterOrDigit(key[0]))
        SelectDir(
            JumpToLetter(DirCount(), dirSel_, Upper(key[0]), [&](int i) { return DirEntry(i); }));
      return kContinue;
    }
    switch (static_cast<unsigned char>(key[1])) {
      case scan::Up:
        SelectDir(dirSel_ - 1);
        break;
      case scan::Down:
        SelectDir(dirSel_ + 1);
        break;
      case scan::PgUp:
        DirsPage(-9);
        break;
      case scan::PgDn:
        DirsPage(9);
        break;
      case scan::Home:
        SelectDir(0);
        break;
      case scan::End:
        SelectDir(DirCount() - 1);
        break;
      case scan::F2:
        InfoOutsideFiles();
        break;
      case scan::F10:
        DeleteOutsideFiles();
        break;
      default:
        break;
    }
    return kContinue;
  }

  Program& program_;
  TextScreen& screen_;
  std::string& name_;
  std::string& mask_;
  const std::string& allMask_;
  const int mode_;
  const bool maskMayChange_;
  const int normal_, reverse_;
  std::string* chosenName_ = nullptr;
  std::string* chosenExtension_ = nullptr;

  // What ReadLists last read. The selections and tops below are zero-based indexes into these
  // lists and lose their meaning when the lists are replaced.
  std::vector<std::string> files_;
  std::vector<std::string> dirs_;
  std::vector<Place> places_;
  fs::path path_;
  int fileTop_ = 0, fileSel_ = 0;
  int dirTop_ = 0, dirSel_ = 0;
  int focus_ = 2;
};

// The label of the place the directory lies in: the deepest one holding it.
std::string PlaceLabelOf(const fs::path& directory) {
  // The root is the fallback, also for an empty directory path. Otherwise the longest place path
  // that holds the directory wins: in "/home/user/docs" a home of "/home/user" beats "/".
  std::string label = "/";
  std::size_t depth = 0;
  for (const Place& place : ListPlaces()) {
    const std::size_t length = place.path.string().size();
    if (!place.path.empty() && IsWithin(directory, place.path) && length > depth) {
      label = place.label;
      depth = length;
    }
  }
  return label;
}

}  // namespace

std::vector<Place> RemovableMounts(std::string_view mountsTable) {
  std::vector<Place> places;
  std::istringstream lines{std::string(mountsTable)};
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string device, mountPoint;
    // Only the first two fields matter; a line with fewer is passed over.
    if (!(fields >> device >> mountPoint)) continue;
    const fs::path point = UnescapeMountField(mountPoint);
    bool removable = false;
    // Counts mounts below these directories, not one on the directory itself: "/media/user/STICK"
    // is taken with the label "STICK", "/mnt" is not.
    for (const char* base : {"/media", "/run/media", "/mnt"})
      if (point != base && IsWithin(point, base)) removable = true;
    const std::string label = point.filename().string();
    if (!removable || label.empty()) continue;
    places.push_back({label, point});
  }
  std::sort(places.begin(), places.end(),
            [](const Place& a, const Place& b) { return NameLess(a.label, b.label); });
  return places;
}

std::vector<Place> ListPlaces() {
  // The root always comes first, then home if there is one, then the sorted mounts. If the mount
  // table cannot be read, the text is empty and no mounts are added.
  std::vector<Place> places{{"/", "/"}};
  if (fs::path home = HomeDirectory(); !home.empty()) places.push_back({"~", home});
  std::ifstream mounts("/proc/self/mounts");
  std::stringstream table;
  table << mounts.rdbuf();
  for (Place& place : RemovableMounts(table.str())) places.push_back(std::move(place));
  return places;
}

DirectoryListing ReadDirectoryListing(const fs::path& directory, std::string_view mask,
                                      std::string_view allMask) {
  DirectoryListing listing;
  // readdir gives each entry's type with its name, so a directory of 100 000
  // files costs no stat per file; only links and file systems that do not
  // report types need one.
  DIR* stream = opendir(directory.c_str());
  if (stream == nullptr) {
    // Marks a directory that could not be opened, so a caller can tell it from an empty one.
    listing.readable = false;
    return listing;
  }
  const int dirFd = dirfd(stream);
  // readdir returns null both at the end and on an error, and only errno tells them apart. It is
  // therefore cleared here and again after each entry, because the calls in the loop may set it.
  errno = 0;
  while (const dirent* entry = readdir(stream)) {
    const char* name = entry->d_name;
    // Leaves out hidden entries along with "." and ".."; the dialog adds ".." itself.
    if (name[0] == '.' || name[0] == '\0') continue;
    unsigned char type = entry->d_type;
    if (type == DT_LNK || type == DT_UNKNOWN) {
      struct stat target {};
      if (fstatat(dirFd, name, &target, 0) == 0) {
        // DT_FIFO stands for anything that is neither directory nor regular file; such entries
        // land in neither list.
        type = S_ISDIR(target.st_mode) ? DT_DIR : S_ISREG(target.st_mode) ? DT_REG : DT_FIFO;
      } else {
        struct stat link {};
        // A dangling link is listed as a file; anything else unreadable is not.
        type = fstatat(dirFd, name, &link, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(link.st_mode)
                   ? DT_REG
                   : DT_UNKNOWN;
      }
    }
    if (type == DT_DIR) {
      // Directories are tested against allMask, so narrowing the file mask does not hide the way
      // to other directories.
      if (MaskMatches(allMask, name)) listing.dirs.emplace_back(name);
    } else if (type == DT_REG) {
      if (MaskMatches(mask, name)) listing.files.emplace_back(name);
    }
    errno = 0;
  }
  // Tested before closedir, which may change errno. The entries read up to the error are kept.
  if (errno != 0) listing.readable = false;
  closedir(stream);
  auto less = [](const std::string& a, const std::string& b) { return NameLess(a, b); };
  std::sort(listing.files.begin(), listing.files.end(), less);
  std::sort(listing.dirs.begin(), listing.dirs.end(), less);
  return listing;
}

void FileDialog(Program& program, std::string& name, std::string& mask, const std::string& allMask,
                std::string& drive, std::string& directory, std::string& chosenName,
                std::string& chosenExtension, int& result, int mode, int maskMayChange,
                int normalAttr, int reverseAttr, int exitMode) {
  const fs::path entryDirectory = CurrentDirectory();
  {
    Dialog dialog(program, name, mask, allMask, mode, maskMayChange != 0, normalAttr, reverseAttr);
    result = dialog.Run(chosenName, chosenExtension);
  }
  // Browsing moved the whole process, so leaving without a file has to undo it. This is skipped if
  // the first directory was unknown.
  if (result != file_dialog::Accepted && !entryDirectory.empty()) ChangeDirectory(entryDirectory);
  const fs::path here = CurrentDirectory();
  // Set for every result, so after a cancel the caller gets the directory it started from.
  directory = here.string();
  drive = PlaceLabelOf(here);
  // Bit 0 decides the mouse and bit 1 the cursor: 2 means mouse off and cursor on. Values outside
  // 0 to 3 leave both as the dialog left them.
  if (exitMode >= 0 && exitMode <= 3) {
    MouseControl(program, (exitMode & 1) != 0 ? 1 : 0);
    program.screen.ShowCursor(exitMode >= 2);
  }
}

}  // namespace klvd
