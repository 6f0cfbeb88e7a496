/*
 * Runs the whole-screen file dialog and finds the places that stand in for drives. FileDialog
 * notes the current directory, lets a Dialog work on its result, and goes back there unless a
 * choice was accepted. Dialog::Run repeats steps: the focused part answers with an empty Step to
 * go on or with a status to end. Names are relative to the process's current directory, so after a
 * change of it ReadLists has to refill the lists before they are used again. Keys, clicks and
 * typed names end in the same methods, with Accept as the last check on a name.
 */
#include "screen/file_dialog.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>

#include "platform/key_codes.h"
#include "platform/settings.h"
#include "screen/dialogs.h"
#include "screen/edit_field.h"
#include "screen/file_dialog_draw.h"
#include "screen/file_dialog_list.h"
#include "screen/file_spec.h"
#include "screen/key_bindings.h"
#include "screen/keys.h"
#include "screen/mouse.h"
#include "screen/runtime_error.h"
#include "screen/ui.h"

namespace klvd {

namespace fs = std::filesystem;

namespace {

constexpr int kSelectedAttr = 7;
// What one key or click leaves: the dialog goes on (empty) or ends.
using Step = std::optional<FileDialogStatus>;
constexpr Step kContinue = std::nullopt;

const char* const kNotValidPath = "SORRY - THIS IS NOT A VALID PATH";
const char* const kNotValidDrive = "SORRY - THIS IS NOT A VALID DRIVE";
const char* const kDriveNotReady = "SORRY - THE DRIVE IS NOT READY";

// A negative count gives an empty string; without the clamp the cast to size_t would turn -1 into
// a huge length.
std::string Repeat(int ch, int n) {
  return std::string(static_cast<std::size_t>(std::max(n, 0)), static_cast<char>(ch));
}

// The size as an int, so that comparisons with screen widths stay signed.
int Length(const std::string& text) { return static_cast<int>(text.size()); }

// Only a to z change ('a', 97, becomes 'A', 65); other bytes pass through whatever the locale.
char Upper(char ch) { return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 32) : ch; }

bool IsLetterOrDigit(char ch) {
  return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9');
}

// Mount tables write blanks and a few other characters as octal escapes.
std::string UnescapeMountField(std::string_view field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    // Three octal digits must follow the backslash, so stoi has only valid digits to read and a
    // lone backslash is copied as it stands. My\040Disk becomes My Disk, octal 040 being 32, the
    // blank.
    if (field[i] == '\\' && i + 3 < field.size() &&
        field.substr(i + 1, 3).find_first_not_of("01234567") == std::string_view::npos) {
      out += static_cast<char>(std::stoi(std::string(field.substr(i + 1, 3)), nullptr, 8));
      // This lands on the last digit, and the loop's own ++i steps past it.
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

// An unset or empty setting falls back to the password entry of the real user id. With neither,
// the path is empty and ListPlaces offers no home.
fs::path HomeDirectory(const std::optional<std::string>& homeSetting) {
  if (const std::string home = ValueOr(homeSetting, ""); !home.empty()) return home;
  if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr)
    return entry->pw_dir;
  return {};
}

// The error_code form turns a failure, such as a current directory that has been removed, into an
// empty path instead of an exception.
fs::path CurrentDirectory() {
  std::error_code ec;
  fs::path here = fs::current_path(ec);
  return ec ? fs::path() : here;
}

// Changes the directory of the whole process, so relative names used afterwards are looked up in
// the new one. On false the old one is still current.
bool ChangeDirectory(const fs::path& to) {
  std::error_code ec;
  fs::current_path(to, ec);
  return !ec;
}

// Whether `inner` lies in `outer` (component by component).
bool IsWithin(const fs::path& inner, const fs::path& outer) {
  // Comparing whole components keeps /media2 out of /media, which a plain text prefix would let
  // in. A directory counts as lying in itself.
  auto o = outer.begin();
  auto i = inner.begin();
  for (; o != outer.end(); ++o, ++i) {
    if (o->empty()) continue;  // a trailing "/" of outer
    if (i == inner.end() || *i != *o) return false;
  }
  return true;
}

// "~" and "~/..." at the front of a typed directory mean the home directory.
fs::path ExpandHome(const std::string& directory, const std::optional<std::string>& homeSetting) {
  if (directory == "~") return HomeDirectory(homeSetting);
  // rfind with position 0 tests only the front of the text. A form like ~name matches neither test
  // and is returned unchanged.
  if (directory.rfind("~/", 0) == 0) return HomeDirectory(homeSetting) / directory.substr(2);
  return directory;
}

// The remainder keeps the value to two digits and the format pads it: 7 gives 07.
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
  // The line count is tested before get, so no byte is taken once enough lines are in. ch is an
  // int to keep EOF apart from a byte of 255.
  while (static_cast<int>(lines.size()) < count && read < kReadLimit && (ch = in.get()) != EOF) {
    ++read;
    if (ch == '\n') {
      // line holds up to width + 1 characters, one more than is shown, so that a carriage return
      // after exactly width characters is still seen and dropped. With width 66 it sits in place
      // 67; in a longer line that place holds text, which substr cuts off.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line.substr(0, static_cast<std::size_t>(width)));
      line.clear();
    } else if (Length(line) <= width) {
      line += static_cast<char>(ch);
    }
  }
  // The last line may lack a line end, as may one broken off by the read limit; it still counts if
  // there is room.
  if (!line.empty() && static_cast<int>(lines.size()) < count) {
    if (line.back() == '\r') line.pop_back();
    lines.push_back(line.substr(0, static_cast<std::size_t>(width)));
  }
  return lines;
}

// What a key does with a list focused; where the two lists differ, the
// list that has the focus decides.
enum class ListCommand { Choose, Cancel, NextWindow, Help, Leave, Info, Delete, Move };

// key is compared with what KeyCode returns, where keys such as F1 or the arrows are negated scan
// codes.
struct ListKey {
  int key;
  ListCommand command;
  ListMove move = ListMove::Up;  // what a ListCommand::Move asks of the list
};

constexpr ListKey Moving(int key, ListMove move) { return {key, ListCommand::Move, move}; }

// The array takes its size from the entries, so another key needs only a line here; a new command
// also needs a case in RunListCommand.
constexpr std::array kListKeys{
    ListKey{kEnter, ListCommand::Choose},
    ListKey{kEsc, ListCommand::Cancel},
    ListKey{kTab, ListCommand::NextWindow},
    ListKey{-scan::F1, ListCommand::Help},
    ListKey{-scan::AltX, ListCommand::Leave},
    ListKey{-scan::F2, ListCommand::Info},
    ListKey{-scan::F10, ListCommand::Delete},
    // The moves each list makes its own way.
    Moving(-scan::Up, ListMove::Up),
    Moving(-scan::Down, ListMove::Down),
    Moving(-scan::Left, ListMove::Left),
    Moving(-scan::Right, ListMove::Right),
    Moving(-scan::PgUp, ListMove::PageUp),
    Moving(-scan::PgDn, ListMove::PageDown),
    Moving(-scan::Home, ListMove::Home),
    Moving(-scan::End, ListMove::End),
};

// available is the space an unprivileged process may use, which can be less than what is free. A
// failed query shows as 0.
long long FreeBytesHere() {
  std::error_code ec;
  const fs::space_info space = fs::space(".", ec);
  return ec ? 0 : static_cast<long long>(space.available);
}

// Tab goes round these in order: name field, Files, Dirs and back to the name field.
enum class Focus { NameField, Files, Dirs };

// One run of the dialog. It holds references into the request and the result, so both must outlive
// it; FileDialog builds and runs it within one statement. lists_ and focus_ carry the state from
// step to step.
class Dialog {
 public:
  // The dialog works on `result`: its name and mask, which come in as the
  // request's, change as the user types; its chosen name is set on
  // acceptance.
  Dialog(Ui& ui, const FileDialogRequest& request, FileDialogResult& result)
      : ui_(ui),
        screen_(ui.screen),
        name_(result.name),
        mask_(result.mask),
        allMask_(request.allMask),
        mode_(request.mode),
        maskMayChange_(request.maskMayChange),
        colors_{request.normalAttr, request.reverseAttr, kSelectedAttr},
        chosenName_(result.chosenName),
        chosenExtension_(result.chosenExtension) {}

  // Runs until the dialog closes; returns how it ended.
  FileDialogStatus Run() {
    // The pointer stays off until the first drawing is complete and comes back just before input
    // starts.
    MouseControl(ui_, 0);
    DrawDialogLayout(screen_, mode_, colors_);
    // The lists must be read before the offered name can be looked for in them, and the name field
    // is drawn after that because SelectOfferedFile may put the mask into name_.
    ReadLists();
    if (mode_ == FileDialogMode::Load)
      SelectOfferedFile();
    else if (mode_ == FileDialogMode::ChangeDir)
      name_ = mask_;
    DrawNameField(screen_, name_, colors_);
    MouseControl(ui_, 1);
    focus_ = mode_ == FileDialogMode::Save        ? Focus::NameField
             : mode_ == FileDialogMode::ChangeDir ? Focus::Dirs
                                                  : Focus::Files;
    // focus_ is read afresh on each turn because the step just done may have moved it. A step in
    // the name field lasts for a whole edit, one in a list for a single key or click.
    for (;;) {
      const Step outcome = focus_ == Focus::NameField ? NameFieldStep()
                           : focus_ == Focus::Files   ? ListStep(WhichList::Files)
                                                      : ListStep(WhichList::Dirs);
      if (outcome) return *outcome;
    }
  }

 private:
  // Needs a files list that is not empty, which callers test first. The reference points into
  // lists_ and must not be used after ReadLists has refilled it.
  const std::string& SelectedFile() const {
    return lists_.files[static_cast<std::size_t>(lists_.fileWindow.selected)];
  }

  void Draw(WhichList which) { DrawList(screen_, lists_, which, colors_); }

  // Draws the list again after a move that asks for it.
  void Moved(WhichList which, bool redraw) {
    if (redraw) Draw(which);
  }

  // The name offered for loading selects the first file it begins; without
  // one the field shows the mask.
  void SelectOfferedFile() {
    // With the default extension .DVA, the name GAME looks for an entry beginning with GAME.DVA,
    // in capitals or not.
    const std::string wanted = name_ + DefaultExtension(mask_);
    auto found = std::find_if(
        lists_.files.begin(), lists_.files.end(),
        [&](const std::string& entry) { return StartsWithIgnoringCase(entry, wanted); });
    if (found == lists_.files.end()) {
      name_ = mask_;
      return;
    }
    // ReadLists has already drawn the list, so it must be drawn again for the new selection to
    // show.
    SelectEntry(lists_.fileWindow, static_cast<int>(found - lists_.files.begin()));
    Draw(WhichList::Files);
  }

  // ----- reading -----

  void ShowLoading(WhichList which) {
    DrawLoading(screen_, which, colors_);
    // The notice has to reach the screen before the directory is read, which can take a while on a
    // slow medium.
    RefreshScreen(ui_);
  }

  // Brings both lists, the path and the header in line with the current directory and mask_; to be
  // called after either has changed.
  void ReadLists() {
    fs::path here = CurrentDirectory();
    // If the current directory cannot be determined, the path shown stays the last known one.
    if (!here.empty()) path_ = here;
    ShowLoading(WhichList::Dirs);
    ShowLoading(WhichList::Files);
    DirectoryListing listing = ReadDirectoryListing(".", mask_, allMask_);
    SetLists(lists_, std::move(listing), ListPlaces(ui_.platform.settings.home));
    Draw(WhichList::Dirs);
    Draw(WhichList::Files);
    DrawPath(screen_, path_, colors_);
    DrawHeader(screen_, lists_.fileWindow.count, mask_, FreeBytesHere(), colors_);
  }

  // ----- messages -----

  void Message(const std::string& text, int width) {
    std::string key;
    // The width is capped because a message that contains a file name can be longer than the
    // screen allows.
    MessageBox(ui_, text, key, std::min(width, 70), colors_.normal, colors_.reverse, 2);
  }

  // The width of 35 goes with the fixed texts above, the longest of which has 33 characters.
  void Refuse(const char* text) {
    Beep(ui_);
    Message(text, 35);
  }

  // The answer starts as N and callers go ahead only on Y, so any other outcome leaves the file
  // alone.
  std::string Ask(const std::string& question) {
    std::string answer = "N";
    AskYesNo(ui_, question, answer, colors_.normal, colors_.reverse, 2);
    return answer;
  }

  // ----- acceptance -----

  // `fromList`: a name picked in the Files list is a real file's name, so
  // "*" or "?" in it is no mask.
  Step Accept(std::string name, std::string extension, bool fromList) {
    if (!fromList && (HasWildcards(name) || HasWildcards(extension))) {
      // Typed *.TXT arrives as * and TXT and becomes the new mask. Where the mask is fixed, the
      // typed wildcards are dropped and the lists are just read again.
      if (maskMayChange_) mask_ = name + "." + extension;
      ReadLists();
      return kContinue;
    }
    const std::string defaultExtension = DefaultExtension(mask_);
    std::string check;
    if (!defaultExtension.empty()) {
      check = name + defaultExtension;
      // The default extension includes its dot, while the chosen extension goes without: .DVA
      // becomes DVA.
      if (extension.empty()) extension = defaultExtension.substr(1);
    } else {
      check = extension.empty() ? name : name + "." + extension;
    }
    // The search ignores case, so the checks below look at the file under its spelling on disk. An
    // empty result means no such entry; the default file_status is then not a regular file, and
    // Load refuses the name.
    const std::string onDisk = FindNameIgnoringCase(".", check);
    std::error_code ec;
    const fs::file_status target = onDisk.empty() ? fs::file_status() : fs::status(onDisk, ec);
    if (mode_ == FileDialogMode::Load && !fs::is_regular_file(target)) {
      const std::string text = "SORRY - THE FILE <" + ScreenName(check) + "> DOES NOT EXIST";
      Message(text, Length(text));
      return kContinue;
    }
    // A dangling link counts as there: saving would write through it.
    if (mode_ == FileDialogMode::Save && !onDisk.empty() && !fs::is_directory(target) &&
        Ask("Are you sure you want to OVERWRITE the file <" + ScreenName(check) + "> ?") != "Y")
      return kContinue;
    // Set only after the checks, so a refused name leaves the result's chosen name as it was.
    chosenName_ = name;
    chosenExtension_ = extension;
    return FileDialogStatus::Accepted;
  }

  Step AcceptSelectedFile() {
    if (lists_.files.empty()) {
      Beep(ui_);
      return kContinue;
    }
    std::string name, extension;
    SplitNameAndExtension(SelectedFile(), name, extension);
    return Accept(name, extension, true);
  }

  // Selects a place; false (after its message) when it cannot be entered.
  bool EnterPlace(const Place& place) {
    std::error_code ec;
    // A place that has gone, such as an unplugged medium, gets a different message from one that
    // is there but cannot be entered. The lists are left to the caller.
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

  // Entry 0 is the parent directory, then come the subdirectories, then the places. With 3
  // subdirectories, entry 3 is dirs[2] and entry 4 is places[0], the root.
  void ActivateDirEntry() {
    const int index = lists_.dirWindow.selected;
    if (index == 0) {
      const fs::path here = CurrentDirectory();
      // Going to ".." from the root succeeds and stays there, so the root has to be tested for
      // separately to give the beep.
      if ((!here.empty() && here == here.root_path()) || !ChangeDirectory("..")) Beep(ui_);
    } else if (index <= static_cast<int>(lists_.dirs.size())) {
      if (!ChangeDirectory(lists_.dirs[static_cast<std::size_t>(index - 1)])) Refuse(kNotValidPath);
    } else {
      EnterPlace(lists_.places[static_cast<std::size_t>(index - 1) - lists_.dirs.size()]);
    }
    // Runs after a failure too, so an entry that has gone disappears from the lists.
    ReadLists();
  }

  // Follows the typed text part by part: the place first, then the directory as seen from there,
  // then the name, which Accept checks in the directory reached.
  Step AcceptTyped(const std::string& text) {
    std::string drive, directory, name, extension;
    if (!SplitFileSpec(text, drive, directory, name, extension)) Beep(ui_);
    if (!drive.empty()) {
      // The places are listed afresh, so a medium mounted since the last ReadLists can be named
      // too. The label must match exactly, capitals included.
      const std::vector<Place> places = ListPlaces(ui_.platform.settings.home);
      auto place = std::find_if(places.begin(), places.end(),
                                [&](const Place& p) { return p.label == drive; });
      if (place == places.end()) {
        Refuse(kNotValidDrive);
        return kContinue;
      }
      if (!EnterPlace(*place)) return kContinue;
    }
    if (!directory.empty() && !ChangeDirectory(ExpandHome(directory, ui_.platform.settings.home))) {
      Refuse(kNotValidPath);
      // The place may already have been entered by now, so the lists must follow even though the
      // directory was refused.
      ReadLists();
      return kContinue;
    }
    // Without a name the text at most moved the dialog elsewhere; the lists are read again and the
    // dialog goes on.
    if (name.empty() || !drive.empty() || !directory.empty()) ReadLists();
    if (name.empty()) return kContinue;
    return Accept(name, extension, false);
  }

  // ----- file information and delete -----

  void ShowFileInfo() {
    if (lists_.files.empty()) return;
    const std::string& file = SelectedFile();
    struct stat info {};
    // lstat looks at a link itself, so a dangling link still has a date and a size to show.
    if (lstat(file.c_str(), &info) != 0) {
      Message("ERROR - <" + ScreenName(file) + "> DOES NOT EXIST", 37);
      return;
    }
    std::error_code ec;
    const bool readable = fs::is_regular_file(fs::status(file, ec));
    // For a link to a regular file this replaces the link's data with the target's. If there is no
    // regular file behind the name, its contents are not read either, since opening a FIFO could
    // block.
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
    // tm_mon counts from 0 and tm_year from 1900: month 0 shows as 01 and year 124 as 24.
    lines[11] = "Date = " + TwoDigits(when.tm_mon + 1) + "/" + TwoDigits(when.tm_mday) + "/" +
                TwoDigits(when.tm_year % 100) + "    Time = " + TwoDigits(when.tm_hour) + ":" +
                TwoDigits(when.tm_min) + ":" + TwoDigits(when.tm_sec);
    lines[12] = "Size = " + std::to_string(static_cast<long long>(info.st_size)) + " Bytes";
    lines[13] = "Press any key to continue. . .";
    std::string key;
    int width = 66;
    TextBox(ui_, lines, key, 13, width, colors_.normal, colors_.reverse, 2);
  }

  void DeleteSelectedFile() {
    if (lists_.files.empty()) {
      Beep(ui_);
      return;
    }
    // A copy, because ReadLists refills the list the name comes from.
    const std::string file = SelectedFile();
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link can be deleted as well; remove then
    // takes the link and not its target.
    if (!fs::exists(fs::symlink_status(file, ec))) {
      Message("ERROR - <" + ScreenName(file) + "> DOES NOT EXIST", 37);
      return;
    }
    if (Ask("Are you sure you want to Delete <" + ScreenName(file) + "> ?") != "Y") return;
    // remove returns false without an error when the file has gone in the meantime, and that is
    // passed over; only a real failure is raised.
    if (!fs::remove(file, ec) && ec) RaiseRuntimeError(ui_, RuntimeErrorFromErrno(ec.value()));
    ReadLists();
  }

  // Info and Delete need the Files list; elsewhere they only explain that.
  void InfoOutsideFiles() { Message("You must be in the Files window to get the File Info", 47); }
  void DeleteOutsideFiles() { Message("You must be in the Files window to Delete", 41); }

  // The overlay is written over the dialog, so the whole screen is saved first and put back
  // afterwards. The key or click that ends the help does nothing else.
  void ShowHelp() {
    const SaveBuffer saved = screen_.SaveAll();
    DrawHelpOverlay(screen_, colors_);
    screen_.ShowCursor(false);
    WaitKeyOrClick(ui_);
    screen_.RestoreAll(saved);
  }

  // ----- clicks -----

  // The Files list's scroll bar on row 19: Home, column left, page left,
  // page right, column right, End.
  static ListMove FilesBarMove(int col) {
    // Click keeps out column 31, the middle of the bar, so 12 to 30 page left and 32 to 50 page
    // right.
    if (col == 10) return ListMove::Home;
    if (col == 11) return ListMove::Left;
    if (col == 51) return ListMove::Right;
    if (col == 52) return ListMove::End;
    return col <= 30 ? ListMove::PageLeft : ListMove::PageRight;
  }

  // The Dirs list's scroll bar in column 71: up, page up, page down, down.
  static ListMove DirsBarMove(int row) {
    // Row 14 is kept out by Click, so rows 11 to 13 page up and 15 to 17 page down.
    if (row == 10) return ListMove::Up;
    if (row == 18) return ListMove::Down;
    return row < 14 ? ListMove::PageUp : ListMove::PageDown;
  }

  // focus_ is left alone, so a list can be scrolled with the mouse while another part keeps the
  // keys.
  void ClickScrollBar(WhichList which, ListMove move) {
    Moved(which, MoveSelection(lists_, which, move));
  }

  // A click on an entry selects it and focuses its list; a click on the
  // selected entry of the focused list chooses it.
  Step ClickEntry(WhichList which, int index) {
    ListWindow& list = WindowOf(lists_, which);
    const Focus own = which == WhichList::Files ? Focus::Files : Focus::Dirs;
    // A cell past the last entry is blank on the screen and only beeps; in an empty list that goes
    // for each cell.
    if (index >= list.count) {
      Beep(ui_);
    } else if (index == list.selected && focus_ == own) {
      return Choose(which);
    } else {
      // A click on the selected entry of a list without the focus also comes here: it just moves
      // the focus, and a second click chooses.
      focus_ = own;
      Moved(which, SelectEntry(list, index));
    }
    return kContinue;
  }

  // The buttons on row 21; Info and Delete act only in the Files list.
  Step ClickButton(int col) {
    // The ranges are those of the button strip that DrawDialogLayout puts at column 8, so the two
    // must be changed together. The strip begins with two blanks, which puts the 10 characters of
    // < Cancel > at 10 to 19.
    if (col >= 10 && col <= 19) return FileDialogStatus::Cancelled;
    if (col >= 23 && col <= 35)
      ShowHelp();
    else if (col >= 39 && col <= 51)
      Info(focus_ == Focus::Files ? WhichList::Files : WhichList::Dirs);
    else if (col >= 55 && col <= 70)
      Delete(focus_ == Focus::Files ? WhichList::Files : WhichList::Dirs);
    else
      Beep(ui_);
    return kContinue;
  }

  // A click anywhere on the dialog.
  Step Click(int row, int col) {
    const bool listRow = row >= 10 && row <= 18;
    if (row >= 4 && row <= 6 && col >= 19 && col <= 72) {
      focus_ = Focus::NameField;
    } else if (row == 19 && col >= 10 && col <= 52 && col != 31) {
      ClickScrollBar(WhichList::Files, FilesBarMove(col));
    } else if (listRow && col >= 10 && col <= 52) {
      // The index counts down one list column after another, each 14 screen columns wide. Row 12,
      // column 40 gives 30 / 14 = 2, so top + 2 * 9 + 2 = top + 20. Column 52 would give 3, and
      // min keeps it at 2.
      return ClickEntry(
          WhichList::Files,
          lists_.fileWindow.top + std::min((col - 10) / 14, 2) * kListRows + (row - 10));
    } else if (col == 71 && listRow && row != 14) {
      // The middle cell of either bar, row 14 here and column 31 on row 19, matches no case and
      // ends in the beep.
      ClickScrollBar(WhichList::Dirs, DirsBarMove(row));
    } else if (listRow && col >= 57 && col <= 70) {
      return ClickEntry(WhichList::Dirs, lists_.dirWindow.top + (row - 10));
    } else if (row == 21) {
      return ClickButton(col);
    } else {
      Beep(ui_);
    }
    return kContinue;
  }

  // ----- keys -----

  Step NameFieldStep() {
    // The field edits the screen's characters, so the name is converted before and after; between
    // steps name_ keeps the file system's form.
    std::string text = ScreenName(name_);
    int exitCode = 0, clickRow = 0, clickCol = 0;
    EditField(ui_, text, exitCode, kFieldRow, kFieldCol, kFieldLength, clickRow, clickCol, true,
              colors_.reverse);
    // Stored before the exit code is looked at, so that after a click the typed text is already in
    // name_.
    name_ = FileSystemName(text);
    switch (exitCode) {
      case field_exit::Enter:
        return AcceptTyped(name_);
      case field_exit::Esc:
        return FileDialogStatus::Cancelled;
      case field_exit::Up:
        focus_ = Focus::Dirs;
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
        return FileDialogStatus::LeftWithAltX;
      default:
        focus_ = Focus::Files;
        break;  // Tab, Down and the rest
    }
    return kContinue;
  }

  // Enter in a list: the selected file is taken, the selected directory or
  // place entered.
  Step Choose(WhichList which) {
    if (which == WhichList::Files) return AcceptSelectedFile();
    ActivateDirEntry();
    return kContinue;
  }

  void Info(WhichList which) {
    if (which == WhichList::Files)
      ShowFileInfo();
    else
      InfoOutsideFiles();
  }

  void Delete(WhichList which) {
    if (which == WhichList::Files)
      DeleteSelectedFile();
    else
      DeleteOutsideFiles();
  }

  Step RunListCommand(WhichList which, const ListKey& bound) {
    switch (bound.command) {
      case ListCommand::Choose:
        return Choose(which);
      case ListCommand::Cancel:
        return FileDialogStatus::Cancelled;
      case ListCommand::Leave:
        return FileDialogStatus::LeftWithAltX;
      case ListCommand::NextWindow:
        focus_ = which == WhichList::Files ? Focus::Dirs : Focus::NameField;
        break;
      case ListCommand::Help:
        ShowHelp();
        break;
      case ListCommand::Info:
        Info(which);
        break;
      case ListCommand::Delete:
        Delete(which);
        break;
      case ListCommand::Move:
        Moved(which, MoveSelection(lists_, which, bound.move));
        break;
    }
    return kContinue;
  }

  // One key or click with a list focused; a letter or digit selects the
  // next entry beginning with it.
  Step ListStep(WhichList which) {
    // The lists mark their position by the highlight, so the text cursor stays off while they
    // wait.
    screen_.ShowCursor(false);
    DialogInput input = WaitKeyOrClick(ui_);
    if (input.clicked) return Click(input.row, input.col);
    const int key = KeyCode(input.key);
    // Bound keys come first; only what the table lacks can be a letter or digit to search for. The
    // search is given a capital whichever case was typed.
    if (const ListKey* bound = FindBoundKey(kListKeys, key)) return RunListCommand(which, *bound);
    if (input.key.size() == 1 && IsLetterOrDigit(input.key[0]))
      Moved(which, SelectEntry(WindowOf(lists_, which),
                               NextStartingWith(lists_, which, Upper(input.key[0]))));
    return kContinue;
  }

  Ui& ui_;
  TextScreen& screen_;
  std::string& name_;
  std::string& mask_;
  const std::string& allMask_;
  const FileDialogMode mode_;
  const bool maskMayChange_;
  const DialogColors colors_;
  std::string& chosenName_;
  std::string& chosenExtension_;

  DialogLists lists_;
  // The directory last read, kept for display only; files are reached through the process's
  // current directory.
  fs::path path_;
  Focus focus_ = Focus::Files;
};

// The label of the place the directory lies in: the deepest one holding it.
std::string PlaceLabelOf(const fs::path& directory, const std::optional<std::string>& homeSetting) {
  // Places that hold the directory all lie on its way up to the root, so the longest path is the
  // deepest. For /home/user/src the root has length 1 and a home of /home/user has 10, so "~"
  // wins. At equal length the earlier place stays.
  std::string label = "/";
  std::size_t depth = 0;
  for (const Place& place : ListPlaces(homeSetting)) {
    const std::size_t length = place.path.string().size();
    if (!place.path.empty() && IsWithin(directory, place.path) && length > depth) {
      label = place.label;
      depth = length;
    }
  }
  return label;
}

// Puts the pointer and the cursor as the caller asked.
void LeaveAs(Ui& ui, FileDialogExitMode exitMode) {
  const bool pointerShown = exitMode == FileDialogExitMode::PointerShownCursorOff ||
                            exitMode == FileDialogExitMode::PointerShownCursorOn;
  const bool cursorOn = exitMode == FileDialogExitMode::PointerHiddenCursorOn ||
                        exitMode == FileDialogExitMode::PointerShownCursorOn;
  MouseControl(ui, pointerShown ? 1 : 0);
  ui.screen.ShowCursor(cursorOn);
}

}  // namespace

std::vector<Place> RemovableMounts(std::string_view mountsTable) {
  std::vector<Place> places;
  std::istringstream lines{std::string(mountsTable)};
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string device, mountPoint;
    // Only the first two fields matter; a line without both is skipped.
    if (!(fields >> device >> mountPoint)) continue;
    const fs::path point = UnescapeMountField(mountPoint);
    bool removable = false;
    // The base directories themselves do not count, only what lies below them: /mnt is left out,
    // while /mnt/disk gets the label disk.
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

std::vector<Place> ListPlaces(const std::optional<std::string>& homeSetting) {
  // The root is put in unconditionally, so the result is never empty.
  std::vector<Place> places{{"/", "/"}};
  if (fs::path home = HomeDirectory(homeSetting); !home.empty()) places.push_back({"~", home});
  std::ifstream mounts("/proc/self/mounts");
  std::stringstream table;
  // If the table cannot be opened nothing is copied, and the list ends after the root and the home
  // directory.
  table << mounts.rdbuf();
  for (Place& place : RemovableMounts(table.str())) places.push_back(std::move(place));
  return places;
}

FileDialogResult FileDialog(Ui& ui, const FileDialogRequest& request) {
  // Taken before the dialog runs, since Run may change the process's directory.
  const fs::path entryDirectory = CurrentDirectory();
  FileDialogResult result;
  result.name = request.name;
  result.mask = request.mask;
  result.status = Dialog(ui, request, result).Run();
  // This must come before the directory is asked for again, or directory and drive would describe
  // where the user had wandered. After acceptance the process stays where the chosen name is to be
  // opened.
  if (result.status != FileDialogStatus::Accepted && !entryDirectory.empty())
    ChangeDirectory(entryDirectory);
  const fs::path here = CurrentDirectory();
  result.directory = here.string();
  result.drive = PlaceLabelOf(here, ui.platform.settings.home);
  LeaveAs(ui, request.exitMode);
  return result;
}

}  // namespace klvd
