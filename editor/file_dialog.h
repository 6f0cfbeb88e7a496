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

namespace klvd {

struct Editing;

// Results of FileDialog.
namespace file_dialog {
inline constexpr int Accepted = 0, Cancelled = 2, LeftWithAltX = 45;
// Modes: the window's title and what acceptance checks.
inline constexpr int Load = 0, Save = 1, ChangeDir = 2;
}  // namespace file_dialog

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

// Runs the dialog.
//  name       in/out: the name offered, and the name field's text at the end
//  mask       in/out: the Files list's mask ("*.DVA", "*.*"); changed by a
//             typed wildcard name when maskMayChange is non-zero
//  allMask    the mask of the subdirectory list
//  drive, directory  out: the place label and the absolute current
//             directory after the dialog (the entry ones after Esc or Alt-X)
//  chosenName, chosenExtension  out: the file chosen; the caller opens
//             chosenName + "." + chosenExtension (chosenName alone when the
//             extension is empty)
//  result     out: 0 accepted, 2 cancelled (the entry directory is current
//             again), 45 left with Alt-X (likewise)
//  mode       0 load (the file must exist), 1 save (an existing file needs
//             the overwrite answer), 2 change directory
//  exitMode   0 pointer hidden / cursor off, 1 shown / off, 2 hidden / on,
//             3 shown / on
// Names are file-system names (UTF-8); the screen shows them in CP437.
// The screen is left as the dialog drew it: callers save and restore it.
void FileDialog(Editing& ed, std::string& name, std::string& mask, const std::string& allMask,
                std::string& drive, std::string& directory, std::string& chosenName,
                std::string& chosenExtension, int& result, int mode, int maskMayChange,
                int normalAttr, int reverseAttr, int exitMode);

}  // namespace klvd
