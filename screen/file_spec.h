// File names and paths as the file dialog reads them: splitting typed text
// into place, directory, name and extension, DOS-style masks, and the two
// spellings of a name (the file system's UTF-8 bytes, the screen's CP437).
//
// Paths use "/" as the separator. Names are not cut to 8.3 and keep their
// case; masks and look-ups of existing files ignore (ASCII) case.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace klvd {

// Splits `text` into its parts:
//  - drive: the character before a ":" in the second position ("" without);
//  - directory: everything before the last "/", without it ("/" stays when
//    it is the only one, at the front); a last part of ".", ".." or "~" is a
//    directory too, so "../.." or "~" name no file;
//  - name and extension: the last part split at its last "." (a "." in
//    front only, as in ".profile", belongs to the name).
// A ":" anywhere but the second position gives nothing: every part empty
// and false returned (the caller sounds the bell).
bool SplitFileSpec(std::string_view text, std::string& drive, std::string& directory,
                   std::string& name, std::string& extension);

// A file name split at its last "." into name and extension, as above.
void SplitNameAndExtension(std::string_view fileName, std::string& name, std::string& extension);

// Whether `text` holds "*" or "?".
bool HasWildcards(std::string_view text);

// DOS-style mask test, ignoring case. A mask with a "." matches its name and
// extension parts separately, each with "*" and "?" ("*.*" matches every
// name, "*." the names without an extension); a mask without one matches
// the whole name.
bool MaskMatches(std::string_view mask, std::string_view fileName);

// The mask's extension with its dot (".DVA") when it holds no wildcard and
// the mask has one, else "".
std::string DefaultExtension(std::string_view mask);

// ASCII case-insensitive comparisons for names.
bool SameNameIgnoringCase(std::string_view a, std::string_view b);
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix);
// A strict weak order: case-insensitive, then byte order between names that
// differ only in case, so the order never depends on the listing.
bool NameLess(std::string_view a, std::string_view b);

// The entry of `directory` named `name` ignoring case: the exact name when
// it is there (dangling links included), else the first listed entry that
// differs only in case, else "".
std::string FindNameIgnoringCase(const std::filesystem::path& directory, const std::string& name);

// A file-system name (UTF-8) as CP437 text for the screen: characters
// without a CP437 glyph, control characters and broken UTF-8 become "?".
std::string ScreenName(std::string_view fileSystemName);

// CP437 text (as typed into a field) as a file-system name in UTF-8.
std::string FileSystemName(std::string_view screenText);

}  // namespace klvd
