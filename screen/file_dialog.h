// The program's one dialog for choosing a file to load, naming a file to
// save or choosing a directory: a whole-screen window with a name field, the
// files that match a mask in three columns of nine, and the subdirectories
// and places beside them.
//
// Drives are places here: the root "[-/-]", the home directory "[-~-]" and
// each mounted removable medium "[-NAME-]". The dialog changes the process's
// current directory as the user moves about; the caller opens the chosen
// file relative to it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "screen/colors.h"

namespace klvd {

struct Ui;

// What the dialog is for: its title and what acceptance checks. Load wants
// an existing file, Save asks before an existing file is overwritten,
// ChangeDir chooses a directory.
enum class FileDialogMode { Load, Save, ChangeDir };

// How the dialog ended. Cancelled (Esc, the Cancel button) and LeftWithAltX
// make the entry directory current again.
enum class FileDialogStatus { Accepted, Cancelled, LeftWithAltX };

// What the dialog leaves behind: the mouse pointer hidden or shown and the
// text cursor off or on.
enum class FileDialogExitMode {
  PointerHiddenCursorOff,
  PointerShownCursorOff,
  PointerHiddenCursorOn,
  PointerShownCursorOn,
};

// A place standing in for a drive: its label ("/", "~" or the medium's
// name) and where it is.
struct Place {
  std::string label;
  std::filesystem::path path;
};

// Mounted removable media found in a mounts table (the format of
// /proc/self/mounts): mount points below /media, /run/media and /mnt,
// labelled with their last path component, sorted by label.
std::vector<Place> RemovableMounts(std::string_view mountsTable);

// The root, the home directory (the HOME setting, else the password
// entry's) and the mounted removable media, in that order.
std::vector<Place> ListPlaces(const std::optional<std::string>& homeSetting);

// What one directory holds for the dialog, each list sorted by NameLess.
// Hidden entries (a leading ".") are left out. Files are regular files,
// links to them and dangling links; other special files are never listed,
// since opening one (a FIFO) could block. `readable` is false when the
// directory could not be listed; the lists are then empty.
struct DirectoryListing {
  std::vector<std::string> files;
  std::vector<std::string> dirs;
  bool readable = true;
};
DirectoryListing ReadDirectoryListing(const std::filesystem::path& directory, std::string_view mask,
                                      std::string_view allMask);

// What the dialog is asked.
struct FileDialogRequest {
  FileDialogMode mode = FileDialogMode::Load;
  // The name offered: on loading it selects the first file it begins.
  std::string name;
  // The Files list's mask ("*.DVA", "*.*"); a typed wildcard name replaces
  // it when maskMayChange is set.
  std::string mask;
  bool maskMayChange = false;
  // The subdirectory list's mask.
  std::string allMask = "*.*";
  // The window's two colours, the program's NormalAttr and ReverseAttr.
  int normalAttr = ColorSet{}.NormalAttr;
  int reverseAttr = ColorSet{}.ReverseAttr;
  FileDialogExitMode exitMode = FileDialogExitMode::PointerHiddenCursorOn;
};

// What the dialog gives back.
struct FileDialogResult {
  FileDialogStatus status = FileDialogStatus::Cancelled;
  // The name field's text and the Files list's mask at the end.
  std::string name;
  std::string mask;
  // The place label and the absolute current directory after the dialog
  // (the entry ones unless accepted).
  std::string drive;
  std::string directory;
  // The file chosen when accepted: the caller opens chosenName + "." +
  // chosenExtension (chosenName alone when the extension is empty).
  std::string chosenName;
  std::string chosenExtension;
};

// Runs the dialog. Names are file-system names (UTF-8); the screen shows
// them in CP437. The screen is left as the dialog drew it: callers save and
// restore it.
FileDialogResult FileDialog(Ui& ui, const FileDialogRequest& request);

}  // namespace klvd
