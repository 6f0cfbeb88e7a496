/*
 * Checks the helpers behind a DOS-style file dialog: splitting typed specs, matching masks,
 * ordering names, converting between UTF-8 and CP437, and finding files and mounts. Most tests
 * pass plain strings and compare the results; the name lookup works on a real temporary directory
 * that its test creates and removes. No test relies on state left by another.
 */
#include "screen/file_spec.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <vector>

#include "screen/file_dialog.h"

namespace klvd {
namespace {

namespace fs = std::filesystem;

TEST(SplitFileSpec, PartsOfTypedSpecs) {
  struct Case {
    std::string text, drive, directory, name, extension;
  };
  const Case cases[] = {
      {"TEST", "", "", "TEST", ""},
      {"TEST.TXT", "", "", "TEST", "TXT"},
      {"A:TEST.DVA", "A", "", "TEST", "DVA"},
      {"~:notes.txt", "~", "", "notes", "txt"},
      {"sub/TEST.DVA", "", "sub", "TEST", "DVA"},
      {"/TEST.DVA", "", "/", "TEST", "DVA"},  // a lone "/" stays
      {"/usr/lib/x.so", "", "/usr/lib", "x", "so"},
      {"sub/", "", "sub", "", ""},
      {"../", "", "..", "", ""},
      {"..", "", "..", "", ""},  // ".." names a directory
      {"../..", "", "../..", "", ""},
      {"~", "", "~", "", ""},
      {"A:..", "A", "..", "", ""},
      {"*.BAK", "", "", "*", "BAK"},
      {"archive.tar.gz", "", "", "archive.tar", "gz"},          // the last "." splits
      {".profile", "", "", ".profile", ""},                     // a leading "." is the name's
      {"LONGERNAME.LONGEXT", "", "", "LONGERNAME", "LONGEXT"},  // never cut to 8.3
      {"my file.dva", "", "", "my file", "dva"},
      {"", "", "", "", ""},
  };
  for (const Case& c : cases) {
    // Every output starts as "x", so a part that is left unset shows up as a mismatch where "" is
    // expected.
    std::string drive = "x", directory = "x", name = "x", extension = "x";
    EXPECT_TRUE(SplitFileSpec(c.text, drive, directory, name, extension)) << c.text;
    EXPECT_EQ(drive, c.drive) << c.text;
    EXPECT_EQ(directory, c.directory) << c.text;
    EXPECT_EQ(name, c.name) << c.text;
    EXPECT_EQ(extension, c.extension) << c.text;
  }
}

// A colon is accepted only as the second character, as in "A:TEST.DVA"; a further one, as in
// "A:B:C", also makes the split fail. Failure must still empty all four outputs.
TEST(SplitFileSpec, ColonOutsideSecondPlaceGivesNothing) {
  for (const char* text : {":A", "AB:C", "A:B:C", "sub/a:b"}) {
    std::string drive = "x", directory = "x", name = "x", extension = "x";
    EXPECT_FALSE(SplitFileSpec(text, drive, directory, name, extension)) << text;
    EXPECT_EQ(drive + directory + name + extension, "") << text;
  }
}

TEST(MaskMatches, DosMasksIgnoringCase) {
  struct Case {
    const char* mask;
    const char* name;
    bool matches;
  };
  // "*.*" also takes names without a dot, while "*." refuses "x.txt". A star may run across dots,
  // so "*.DVA" fits "a.b.dva", but the mask must cover the whole name, so "test.dva.bak" fails.
  const Case cases[] = {
      {"*.*", "test.dva", true},      {"*.*", "README", true},
      {"*.DVA", "test.dva", true},    {"*.DVA", "TEST.DVA", true},
      {"*.DVA", "test.dvax", false},  {"*.DVA", "test.dva.bak", false},
      {"*.DVA", "a.b.dva", true},     {"*.DVA", "dva", false},
      {"*.", "README", true},         {"*.", "x.txt", false},
      {"T?ST.*", "test.x", true},     {"T?ST.*", "toast.x", false},
      {"*", "anything.at.all", true}, {"TEST", "test", true},
      {"TEST", "test.dva", false},    {"*.D?A", "x.dca", true},
      {"A*B.*", "aXXb.txt", true},    {"A*B.*", "aXXc.txt", false},
      {"*.*", "café.dva", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MaskMatches(c.mask, c.name), c.matches) << c.mask << " " << c.name;
}

TEST(DefaultExtension, OnlyForAPlainExtension) {
  EXPECT_EQ(DefaultExtension("*.DVA"), ".DVA");
  EXPECT_EQ(DefaultExtension("*.*"), "");
  EXPECT_EQ(DefaultExtension("*.D?A"), "");
  EXPECT_EQ(DefaultExtension("*"), "");
  EXPECT_EQ(DefaultExtension("TEST"), "");
}

TEST(NameLess, CaseInsensitiveThenStable) {
  std::vector<std::string> names{"b", "A", "a", "B10", "b2", "C"};
  std::sort(names.begin(), names.end(),
            [](const std::string& x, const std::string& y) { return NameLess(x, y); });
  // std::sort promises no order for equal elements, so "A" before "a" has to come from NameLess
  // itself. Digits compare as characters: "B10" precedes "b2" because '1' is below '2'.
  EXPECT_EQ(names, (std::vector<std::string>{"A", "a", "b", "B10", "b2", "C"}));
}

TEST(ScreenName, Cp437WherePossibleElseQuestionMark) {
  EXPECT_EQ(ScreenName("plain.txt"), "plain.txt");
  EXPECT_EQ(ScreenName("caf\xC3\xA9.dva"), "caf\x82.dva");          // é is 130 in CP437
  EXPECT_EQ(ScreenName("\xE6\x97\xA5\xE6\x9C\xAC.dva"), "??.dva");  // no CP437 glyph
  EXPECT_EQ(ScreenName("bad\xFF\xC3"), "bad??");                    // broken UTF-8
  EXPECT_EQ(ScreenName("tab\there"), "tab?here");
  EXPECT_EQ(FileSystemName("caf\x82.dva"), "caf\xC3\xA9.dva");
  // The literal is split because a hex escape takes in every hex digit that follows, so the "e"
  // would become part of \x9F.
  EXPECT_EQ(FileSystemName(ScreenName("Gr\xC3\xBC\xC3\x9F"
                                      "e")),
            "Gr\xC3\xBC\xC3\x9F"
            "e");
}

TEST(FindNameIgnoringCase, ExactFirstThenAnyCase) {
  // The process id keeps test processes running at the same time out of each other's directory.
  const fs::path dir = fs::temp_directory_path() / ("klvd-text-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "test.dva") << "x";
  std::ofstream(dir / "Other.TXT") << "x";
  fs::create_symlink(dir / "nowhere", dir / "gone.dva");
  // The result is the name as stored on disk, not as typed.
  EXPECT_EQ(FindNameIgnoringCase(dir, "TEST.DVA"), "test.dva");
  EXPECT_EQ(FindNameIgnoringCase(dir, "test.dva"), "test.dva");
  EXPECT_EQ(FindNameIgnoringCase(dir, "other.txt"), "Other.TXT");
  EXPECT_EQ(FindNameIgnoringCase(dir, "GONE.DVA"), "gone.dva");  // dangling links are entries too
  EXPECT_EQ(FindNameIgnoringCase(dir, "missing"), "");
  EXPECT_EQ(FindNameIgnoringCase(dir / "no-such-dir", "x"), "");
  fs::remove_all(dir);
}

TEST(RemovableMounts, MediaMountsWithTheirNames) {
  // Mounts below /media, /run/media and /mnt are kept, but /mnt itself and the lookalike /media2
  // are not. The label is the last path component, with the octal escape \040 decoded to a space.
  // Results leave table order: "backup" comes before "CAMERA", which a plain byte sort would not
  // give.
  const char* table =
      "/dev/sda1 / ext4 rw 0 0\n"
      "proc /proc proc rw 0 0\n"
      "/dev/sdb1 /media/user/USB\\040STICK vfat rw 0 0\n"
      "/dev/sdc1 /run/media/user/CAMERA vfat rw 0 0\n"
      "/dev/sdd1 /mnt/backup ext4 rw 0 0\n"
      "tmpfs /mnt tmpfs rw 0 0\n"
      "/dev/sde1 /media2/x ext4 rw 0 0\n"
      "garbage\n";
  std::vector<Place> places = RemovableMounts(table);
  ASSERT_EQ(places.size(), 3u);
  EXPECT_EQ(places[0].label, "backup");
  EXPECT_EQ(places[0].path, "/mnt/backup");
  EXPECT_EQ(places[1].label, "CAMERA");
  EXPECT_EQ(places[2].label, "USB STICK");
  EXPECT_EQ(places[2].path, "/media/user/USB STICK");
}

}  // namespace
}  // namespace klvd
