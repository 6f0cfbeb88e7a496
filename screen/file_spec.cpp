/*
 * Splits typed file text, tests names against masks, orders and finds names without regard to
 * ASCII case, and converts them between UTF-8 and CP437. The functions share no state.
 * SplitNameAndExtension decides where an extension begins for SplitFileSpec, MaskMatches and
 * DefaultExtension alike, so a change there reaches all three.
 */
#include "screen/file_spec.h"

#include <system_error>

#include "platform/cp437.h"

namespace klvd {

namespace {

// Only a to z change; the bytes of a non-ASCII UTF-8 character are 0x80 or above and pass through.
char Upper(char ch) { return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 32) : ch; }

// Glob match of one mask part: "*" any run, "?" any one character.
bool GlobMatches(std::string_view pattern, std::string_view text) {
  std::size_t p = 0, t = 0;
  // The last "*" met, and where the text after its run begins.
  std::size_t starP = std::string_view::npos, starT = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starT = t;
    } else if (p < pattern.size() && (pattern[p] == '?' || Upper(pattern[p]) == Upper(text[t]))) {
      ++p;
      ++t;
    } else if (starP != std::string_view::npos) {
      // On a mismatch the last "*" takes one more character and the rest is tried again. For "*ab"
      // on "aab" the run starts empty, "b" fails against the second "a", the run takes the first
      // "a", and "ab" then matches.
      p = starP + 1;
      t = ++starT;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

void SplitNameAndExtension(std::string_view fileName, std::string& name, std::string& extension) {
  const std::size_t dot = fileName.rfind('.');
  // "a.tar.gz" gives "a.tar" and "gz"; "name." gives "name" and an empty extension, the same as
  // "name".
  if (dot == std::string_view::npos || dot == 0) {
    name = std::string(fileName);
    extension.clear();
  } else {
    name = std::string(fileName.substr(0, dot));
    extension = std::string(fileName.substr(dot + 1));
  }
}

bool SplitFileSpec(std::string_view text, std::string& drive, std::string& directory,
                   std::string& name, std::string& extension) {
  // `text` must not view one of these strings, which are cleared before it is read. "C:/a/b.txt"
  // gives "C", "/a", "b" and "txt".
  drive.clear();
  directory.clear();
  name.clear();
  extension.clear();
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == ':' && i != 1) return false;
  std::string_view rest = text;
  if (text.size() >= 2 && text[1] == ':') {
    drive = std::string(1, text[0]);
    rest = text.substr(2);
  }
  const std::size_t slash = rest.rfind('/');
  std::string_view last = slash == std::string_view::npos ? rest : rest.substr(slash + 1);
  // Tested before the split at the dot, which would turn ".." into the name "." with an empty
  // extension.
  if (last == "." || last == ".." || last == "~") {
    directory = std::string(rest);
    return true;
  }
  // Without the case for the front, "/x" would give "", the same as no directory at all.
  if (slash != std::string_view::npos)
    directory = slash == 0 ? "/" : std::string(rest.substr(0, slash));
  SplitNameAndExtension(last, name, extension);
  return true;
}

bool HasWildcards(std::string_view text) {
  return text.find_first_of("*?") != std::string_view::npos;
}

bool MaskMatches(std::string_view mask, std::string_view fileName) {
  if (mask.find('.') == std::string_view::npos) return GlobMatches(mask, fileName);
  std::string maskName, maskExt, name, ext;
  SplitNameAndExtension(mask, maskName, maskExt);
  if (maskName == mask) return GlobMatches(mask, fileName);  // ".X": a plain name
  // A name such as "README" has an empty extension here, which "*.*" still takes because "*"
  // accepts an empty run.
  SplitNameAndExtension(fileName, name, ext);
  return GlobMatches(maskName, name) && GlobMatches(maskExt, ext);
}

std::string DefaultExtension(std::string_view mask) {
  std::string name, ext;
  SplitNameAndExtension(mask, name, ext);
  if (ext.empty() || HasWildcards(ext)) return "";
  return "." + ext;
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         SameNameIgnoringCase(text.substr(0, prefix.size()), prefix);
}

bool NameLess(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    // Unsigned, so that bytes from 0x80 sort after ASCII whether or not char is signed.
    const unsigned char x = static_cast<unsigned char>(Upper(a[i]));
    const unsigned char y = static_cast<unsigned char>(Upper(b[i]));
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  // Reached only by names that are equal but for case: "A" comes before "a".
  return a < b;
}

std::string FindNameIgnoringCase(const std::filesystem::path& directory, const std::string& name) {
  namespace fs = std::filesystem;
  if (name.empty()) return "";
  std::error_code ec;
  // symlink_status looks at the link itself, so one whose target is gone still exists here.
  if (fs::exists(fs::symlink_status(directory / name, ec))) return name;
  // Failures go to ec: a directory that cannot be opened or read further ends the loop, and the
  // result is "".
  fs::directory_iterator it(directory, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::string entry = it->path().filename().string();
    if (SameNameIgnoringCase(entry, name)) return entry;
  }
  return "";
}

std::string ScreenName(std::string_view fileSystemName) {
  std::string out;
  out.reserve(fileSystemName.size());
  std::size_t i = 0;
  while (i < fileSystemName.size()) {
    const unsigned char lead = static_cast<unsigned char>(fileSystemName[i]);
    // How many bytes follow the lead byte; -1 for a byte that cannot start a character.
    int extra = lead < 0x80             ? 0
                : (lead & 0xE0) == 0xC0 ? 1
                : (lead & 0xF0) == 0xE0 ? 2
                : (lead & 0xF8) == 0xF0 ? 3
                                        : -1;
    // The lead byte's own bits, to which each following byte adds six. C3 A9 starts with 3 and
    // becomes 3 * 64 + 0x29 = 0xE9.
    char32_t cp = extra == 0   ? lead
                  : extra == 1 ? (lead & 0x1F)
                  : extra == 2 ? (lead & 0x0F)
                               : (lead & 0x07);
    // The whole sequence must fit in the name before its bytes are read.
    bool valid = extra >= 0 && i + static_cast<std::size_t>(extra) < fileSystemName.size();
    for (int k = 1; valid && k <= extra; ++k) {
      const unsigned char next =
          static_cast<unsigned char>(fileSystemName[i + static_cast<std::size_t>(k)]);
      if ((next & 0xC0) != 0x80)
        valid = false;
      else
        cp = (cp << 6) | (next & 0x3F);
    }
    if (!valid) {
      // Only one byte is passed over, so decoding resumes at the next byte that starts a
      // character.
      out += '?';
      ++i;
      continue;
    }
    i += static_cast<std::size_t>(extra) + 1;
    if (cp < 0x20 || cp == 0x7F) {
      out += '?';
    } else if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else {
      const std::uint8_t code = UnicodeToCp437(cp);
      // Only codes from 0x80 up are taken, so a non-ASCII character cannot end up as an ASCII or
      // control code.
      out += code >= 0x80 ? static_cast<char>(code) : '?';
    }
  }
  return out;
}

std::string FileSystemName(std::string_view screenText) {
  std::string out;
  out.reserve(screenText.size());
  for (char ch : screenText) {
    const unsigned char code = static_cast<unsigned char>(ch);
    // ASCII is the same in both forms. A "?" that ScreenName put in for another character stays
    // "?", so such a name does not come back.
    if (code < 0x80)
      out += ch;
    else
      AppendUtf8(out, Cp437ToUnicode(code));
  }
  return out;
}

}  // namespace klvd
