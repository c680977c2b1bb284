// Screenshot names: the timestamp pattern, refused prefixes and numbered
// suffixes that never overwrite.
#include "platform/render/screen_capture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

namespace prowl {
namespace {

// Checks how a screenshot gets its name and then a path that overwrites nothing. The first test
// passes fixed calendar times, built here from one-based months, to screenshotFileName and
// compares whole results, with nullopt for a refused prefix. The second works on real files in a
// temporary folder, because the answer of freeScreenshotPath depends on what already exists there.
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
    std::optional<std::string> name;
  };
  // The minute is printed twice and the month never: 14:07:09 on day 25 gives 25, 07, 02, 07, 09.
  // Hours 0 and 12 both print as 12.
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
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string name = "25.07.02.07.09.png";
  struct Row {
    const char* expected;
  };
  // Order matters: each pass writes the file it was offered, so the next call finds that name
  // taken.
  for (const Row& r : {Row{"25.07.02.07.09.png"}, Row{"25.07.02.07.09-1.png"}, Row{"25.07.02.07.09-2.png"}}) {
    const auto p = freeScreenshotPath(folder, name);
    EXPECT_EQ(p, folder / r.expected);
    std::ofstream(p) << "taken";
  }
  // With the plain name and -2 still present, the gap at -1 is filled, rather than counting on to
  // -3.
  std::filesystem::remove(folder / "25.07.02.07.09-1.png");
  EXPECT_EQ(freeScreenshotPath(folder, name), folder / "25.07.02.07.09-1.png");
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace prowl
