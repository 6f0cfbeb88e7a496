// The environment read into the settings record: every variable lands in
// its own field, and unset stays apart from empty.
#include "platform/settings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace klvd {
namespace {

// The map takes the place of the process environment. The pointers handed to ReadSettings point
// into the map's own strings, and in these tests that map is a temporary which dies at the end of
// the calling statement.
Settings ReadFrom(const std::map<std::string, std::string>& environment) {
  return ReadSettings([&environment](const char* name) -> const char* {
    auto found = environment.find(name);
    // A missing name gives null and a name with an empty value gives a pointer to "", so the two
    // cases reach ReadSettings as different things.
    return found == environment.end() ? nullptr : found->second.c_str();
  });
}

TEST(ReadSettings, EachVariableLandsInItsField) {
  const Settings s = ReadFrom({{"KLVD_COM1", "/dev/ttyUSB3"},
                               {"KLVD_COM4", "tcp:h:7"},
                               {"KLVD_SERVICE_WORD", "WORD"},
                               {"KLVD_LOCK_DIR", "/tmp/locks"},
                               {"KLVD_SYSFS", "/tmp/sys"},
                               {"KLVD_FONT", "/f.psf"},
                               {"KLVD_PRINTER", "lpr -P x"},
                               {"KLVD_GRAPHICS", "sixel"},
                               {"TERM", "xterm"},
                               {"NO_COLOR", "1"},
                               {"SHELL", "/bin/zsh"},
                               {"HOME", "/home/u"},
                               {"PATH", "/bin:/usr/bin"}});
  EXPECT_EQ(s.comDevices[0], "/dev/ttyUSB3");
  // Names count from 1 and the array from 0: KLVD_COM4 is comDevices[3]. The two devices not named
  // stay unset in their own places, and the fourth does not move down to fill the gap.
  EXPECT_EQ(s.comDevices[1], std::nullopt);
  EXPECT_EQ(s.comDevices[2], std::nullopt);
  EXPECT_EQ(s.comDevices[3], "tcp:h:7");
  EXPECT_EQ(s.serviceWord, "WORD");
  EXPECT_EQ(s.lockDirectory, "/tmp/locks");
  EXPECT_EQ(s.sysfs, "/tmp/sys");
  EXPECT_EQ(s.font, "/f.psf");
  EXPECT_EQ(s.printer, "lpr -P x");
  EXPECT_EQ(s.graphics, "sixel");
  EXPECT_EQ(s.term, "xterm");
  EXPECT_TRUE(s.noColor);
  EXPECT_EQ(s.shell, "/bin/zsh");
  EXPECT_EQ(s.home, "/home/u");
  EXPECT_EQ(s.path, "/bin:/usr/bin");
}

TEST(ReadSettings, UnsetAndEmptyStayApart) {
  // An empty map answers null for every name.
  const Settings none = ReadFrom({});
  EXPECT_EQ(none.serviceWord, std::nullopt);
  EXPECT_EQ(none.path, std::nullopt);
  EXPECT_EQ(none.comDevices[0], std::nullopt);
  EXPECT_FALSE(none.noColor);

  const Settings empty =
      ReadFrom({{"KLVD_SERVICE_WORD", ""}, {"PATH", ""}, {"KLVD_COM1", ""}, {"NO_COLOR", ""}});
  EXPECT_EQ(empty.serviceWord, "");
  EXPECT_EQ(empty.path, "");
  EXPECT_EQ(empty.comDevices[0], "");
  EXPECT_FALSE(empty.noColor);  // NO_COLOR counts only when it has a value
}

// ValueOr treats empty like unset, while CString keeps them apart: null for unset, a pointer to ""
// for empty.
TEST(SettingValues, EmptyOrUnsetGiveTheFallbackAndNullStaysNull) {
  EXPECT_EQ(ValueOr(std::nullopt, "/var/lock"), "/var/lock");
  EXPECT_EQ(ValueOr(std::string(), "/var/lock"), "/var/lock");
  EXPECT_EQ(ValueOr(std::string("/x"), "/var/lock"), "/x");
  EXPECT_EQ(CString(std::nullopt), nullptr);
  EXPECT_STREQ(CString(std::string()), "");
}

}  // namespace
}  // namespace klvd
