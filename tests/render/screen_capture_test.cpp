// Screenshot names: the timestamp pattern, refused prefixes and numbered
// suffixes that never overwrite.
#include "platform/render/screen_capture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "support/environment_variable.h"

namespace prowl {
namespace {

// Takes the month as people count it, 1 to 12, and stores it from 0 as std::tm wants. The year is
// fixed, counted from 1900, and the weekday and day of the year stay zero, so a name under test
// must not depend on those two.
std::tm at(int day, int month, int hour, int minute, int second) {
  std::tm t{};
  t.tm_mday = day;
  t.tm_mon = month - 1;
  t.tm_year = 126;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return t;
}

TEST(ScreenshotName, IsPrefixThenDayMinuteTwelveHourMinuteSecond) {
  struct Row {
    const char* prefix;
    std::tm time;
    // Empty when the prefix must be refused, so one comparison covers both outcomes.
    std::optional<std::string> name;
  };
  // The minute fills both the second and the fourth field and the month appears nowhere: 14:07:09
  // on the 25th gives 25.07.02.07.09. Hours 0 and 12 are both written 12. A dot inside a prefix is
  // kept, as in "a.b", but ".." alone is refused, as are the prefixes holding a slash or
  // backslash.
  const Row rows[] = {
      {"", at(25, 3, 14, 7, 9), "25.07.02.07.09.png"},
      {"", at(25, 11, 2, 7, 9), "25.07.02.07.09.png"},  // twelve hours and months apart: the same
      {"shot_", at(1, 1, 0, 0, 0), "shot_01.00.12.00.00.png"},
      {"noon", at(9, 6, 12, 30, 5), "noon09.30.12.30.05.png"},
      {"Level 3 ", at(31, 12, 23, 59, 59), "Level 3 31.59.11.59.59.png"},
      {"a.b", at(2, 2, 1, 2, 3), "a.b02.02.01.02.03.png"},
      {"../", at(25, 3, 14, 7, 9), std::nullopt},
      {"..", at(25, 3, 14, 7, 9), std::nullopt},
      {"sub/dir", at(25, 3, 14, 7, 9), std::nullopt},
      {"c:\\shots\\", at(25, 3, 14, 7, 9), std::nullopt},
      {"/etc/", at(25, 3, 14, 7, 9), std::nullopt},
  };
  for (const Row& r : rows) EXPECT_EQ(screenshotFileName(r.prefix, r.time), r.name) << '"' << r.prefix << '"';
}

TEST(ScreenshotName, AnExistingFileGetsTheNextFreeNumber) {
  const auto folder = std::filesystem::temp_directory_path() / "prowl-shot-names";
  // The folder's name is the same on every run, so files left by an interrupted one would shift
  // the numbers expected below.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string name = "25.07.02.07.09.png";
  struct Row {
    const char* expected;
  };
  for (const Row& r : {Row{"25.07.02.07.09.png"}, Row{"25.07.02.07.09-1.png"}, Row{"25.07.02.07.09-2.png"}}) {
    const auto p = freeScreenshotPath(folder, name);
    EXPECT_EQ(p, folder / r.expected);
    // Creating the file is what makes the name taken; without it the next pass would get the same
    // path again.
    std::ofstream(p) << "taken";
  }
  // With the plain name and -2 still there, the gap at -1 must be filled: the lowest free number
  // counts, not one past the highest.
  std::filesystem::remove(folder / "25.07.02.07.09-1.png");
  EXPECT_EQ(freeScreenshotPath(folder, name), folder / "25.07.02.07.09-1.png");
  std::filesystem::remove_all(folder);
}

TEST(ScreenshotFolder, IsThePicturesFolderElseTheDataFolderNeverTheCurrentOne) {
  namespace fs = std::filesystem;
  // mkdtemp writes the unique name over the X's in place, so the string has to be writable and
  // holds the real path only after the call.
  std::string pattern = (fs::temp_directory_path() / "prowl-shots-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path config = pattern;
  struct Case {
    const char* pictures;  // XDG_PICTURES_DIR; nullptr: unset
    const char* userDirs;  // user-dirs.dirs; nullptr: none
    const char* data;      // XDG_DATA_HOME; nullptr: unset
    const char* expected;
  };
  // The environment variable wins over user-dirs.dirs, and the data folder is used only when
  // neither names a usable pictures folder.
  const Case cases[] = {
      {"/srv/pictures", nullptr, "/srv/data", "/srv/pictures/Prowl"},
      {nullptr, "# made by hand\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n", nullptr, "/home/hunter/Bilder/Prowl"},
      {nullptr, "XDG_PICTURES_DIR=\"/media/photos\"\n", nullptr, "/media/photos/Prowl"},
      {"/srv/pictures", "XDG_PICTURES_DIR=\"/media/photos\"\n", nullptr, "/srv/pictures/Prowl"},
      // The home itself is the desktop's way of saying there is none.
      {nullptr, "XDG_PICTURES_DIR=\"$HOME/\"\n", nullptr, "/home/hunter/.local/share/prowl/screenshots"},
      {nullptr, "XDG_PICTURES_DIR=\"$HOME\"\n", "/srv/data", "/srv/data/prowl/screenshots"},
      {"/home/hunter", nullptr, nullptr, "/home/hunter/.local/share/prowl/screenshots"},
      {nullptr, "# XDG_PICTURES_DIR=\"/media/photos\"\nXDG_MUSIC_DIR=\"$HOME/Music\"\n", nullptr,
       "/home/hunter/.local/share/prowl/screenshots"},
      {nullptr, "XDG_PICTURES_DIR=\"Pictures\"\n", nullptr, "/home/hunter/.local/share/prowl/screenshots"},
      // A relative XDG folder is no folder.
      {"pictures", nullptr, "/srv/data", "/srv/data/prowl/screenshots"},
      {nullptr, nullptr, "data", "/home/hunter/.local/share/prowl/screenshots"},
  };
  // A fixed home makes the $HOME expansion and the last fallback predictable, and the temporary
  // config folder keeps the machine's own user-dirs.dirs out of the results.
  const test::EnvironmentVariable home("HOME", "/home/hunter");
  const test::EnvironmentVariable configHome("XDG_CONFIG_HOME", config.c_str());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pictures ? c.pictures : "(unset)") + " | " +
                 (c.userDirs ? c.userDirs : "(none)") + " | " + (c.data ? c.data : "(unset)"));
    // The cases share one config folder, so the previous file must go or a case with none would
    // read it.
    fs::remove(config / "user-dirs.dirs");
    if (c.userDirs) std::ofstream(config / "user-dirs.dirs") << c.userDirs;
    const test::EnvironmentVariable pictures("XDG_PICTURES_DIR", c.pictures);
    const test::EnvironmentVariable data("XDG_DATA_HOME", c.data);
    EXPECT_EQ(defaultScreenshotFolder(), fs::path(c.expected));
  }
  fs::remove_all(config);
}

}  // namespace
}  // namespace prowl
