// `prowl soak`: its judgement on given lap figures, and a short soak of the
// real game run as a user runs it. No test here judges how fast this machine
// is: the step times of a short run say more about other jobs than about
// the game, so the binary's run leaves them unjudged.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "app/soak_command.h"
#include "support/run_binary.h"

namespace prowl {
namespace {
namespace fs = std::filesystem;

// A short soak in a scratch folder of its own.
test::BinaryResult runProwl(const std::vector<std::string>& args) {
  std::string pattern = (fs::temp_directory_path() / "prowl-soak-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) return {};
  const fs::path dir = pattern;
  test::BinaryResult r = test::runProwl(args, dir);
  std::error_code ec;
  fs::remove_all(dir, ec);
  return r;
}

struct LapLine {
  int lap, levels;
  long frames, steppedFrames;
  double memory, mean, max;
};

// Under AddressSanitizer freed memory waits in a quarantine of its own, so
// resident memory grows by design there and says nothing about leaks (the
// leak checker does that job in such a build).
#if defined(__SANITIZE_ADDRESS__)
constexpr const char* kMemoryTolerance = "1000";
#else
constexpr const char* kMemoryTolerance = "10";
#endif

TEST(SoakVerdict, ComparesTheFirstLapWithTheLastOnGivenFigures) {
  struct Row {
    const char* what;
    app::LapFigures first, last;
    bool judgeStepTime;
    const char* failed;  // the verdict's list, empty when it passes
  };
  // Tolerances 10% memory, 25% step time, three missions a lap.
  const Row rows[] = {
      {"flat", {3, 100000, 0.020e-3}, {3, 100000, 0.020e-3}, true, ""},
      {"memory grown", {3, 100000, 0.020e-3}, {3, 120000, 0.020e-3}, true, "memory grew 20.0%"},
      {"time grown", {3, 100000, 0.020e-3}, {3, 100000, 0.030e-3}, true, "the mean step time grew 50.0%"},
      {"both grown",
       {3, 100000, 0.020e-3},
       {3, 115000, 0.026e-3},
       true,
       "memory grew 15.0%, the mean step time grew 30.0%"},
      {"both at their tolerance", {3, 100000, 0.020e-3}, {3, 110000, 0.025e-3}, true, ""},
      {"both shrunk", {3, 100000, 0.020e-3}, {3, 50000, 0.010e-3}, true, ""},
      {"time grown, not judged", {3, 100000, 0.020e-3}, {3, 100000, 0.030e-3}, false, ""},
      {"memory grown, time not judged",
       {3, 100000, 0.020e-3},
       {3, 120000, 0.030e-3},
       false,
       "memory grew 20.0%"},
      {"a lap short of its missions",
       {3, 100000, 0.020e-3},
       {2, 100000, 0.020e-3},
       true,
       "a lap did not play every mission"},
      {"no step measured in the first lap", {3, 100000, 0}, {3, 100000, 0.020e-3}, true, ""},
  };
  app::SoakOptions o;
  o.levels = 3;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    o.judgeStepTime = r.judgeStepTime;
    const app::SoakVerdict v = app::judgeSoak(r.first, r.last, o);
    EXPECT_EQ(v.failed, r.failed);
    EXPECT_EQ(v.passed(), std::string(r.failed).empty());
  }
  const app::SoakVerdict grown = app::judgeSoak({3, 100000, 0.020e-3}, {3, 120000, 0.030e-3}, o);
  EXPECT_NEAR(grown.memoryGrowth, 20.0, 1e-9);
  EXPECT_NEAR(grown.stepGrowth, 50.0, 1e-9);
}

TEST(Soak, ShortSoakPrintsEveryLapAndComparesTheFirstWithTheLast) {
  const test::BinaryResult r = runProwl({"soak", "--laps", "2", "--levels", "3", "--memory-tolerance",
                                         kMemoryTolerance, "--step-tolerance", "off"});
  ASSERT_EQ(r.exit, 0) << r.out << r.err;

  const std::regex lapPattern(
      R"(lap (\d+): (\d+) levels, (\d+) frames \(([\d.]+) s of run time\) in ([\d.]+) s; memory ([\d.]+) MiB; )"
      R"(step time mean ([\d.]+) ms, max ([\d.]+) ms over (\d+) frames)");
  std::vector<LapLine> laps;
  for (std::sregex_iterator it(r.out.begin(), r.out.end(), lapPattern), end; it != end; ++it) {
    const std::smatch& m = *it;
    laps.push_back({std::stoi(m[1]), std::stoi(m[2]), std::stol(m[3]), std::stol(m[9]), std::stod(m[6]),
                    std::stod(m[7]), std::stod(m[8])});
  }
  ASSERT_EQ(laps.size(), 2u) << r.out;
  for (std::size_t i = 0; i < laps.size(); ++i) {
    const LapLine& lap = laps[i];
    SCOPED_TRACE("lap " + std::to_string(lap.lap));
    EXPECT_EQ(lap.lap, static_cast<int>(i) + 1);
    EXPECT_EQ(lap.levels, 3);
    // Three missions take the bot at least 40 s of game time at 60 fps.
    EXPECT_GT(lap.frames, 40 * 60);
    EXPECT_GT(lap.steppedFrames, lap.frames / 2);
    EXPECT_LE(lap.steppedFrames, lap.frames);
    EXPECT_GT(lap.memory, 1.0);
    EXPECT_GE(lap.max, lap.mean);
  }

  const std::regex comparePattern(
      R"(first lap vs last: memory ([\d.]+) -> ([\d.]+) MiB \(([-+][\d.]+)%, tolerance (\d+)%\); )"
      R"(mean step time ([\d.]+) -> ([\d.]+) ms \(([-+][\d.]+)%, not judged\))");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.out, m, comparePattern)) << r.out;
  EXPECT_DOUBLE_EQ(std::stod(m[1]), laps[0].memory);
  EXPECT_DOUBLE_EQ(std::stod(m[2]), laps[1].memory);
  EXPECT_DOUBLE_EQ(std::stod(m[5]), laps[0].mean);
  EXPECT_DOUBLE_EQ(std::stod(m[6]), laps[1].mean);
  EXPECT_NEAR(std::stod(m[3]), (laps[1].memory - laps[0].memory) / laps[0].memory * 100, 0.5);
  EXPECT_EQ(m[4].str(), kMemoryTolerance);
  EXPECT_NE(r.out.find("\nsoak: passed\n"), std::string::npos) << r.out;
}

TEST(Soak, RefusesBadCounts) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"soak", "--laps", "0"}, "--laps needs a whole number from 1 to 1000, got \"0\""},
      {{"soak", "--levels", "41"}, "--levels needs a whole number from 1 to 40, got \"41\""},
      {{"soak", "--step-tolerance", "-5"},
       "--step-tolerance needs a percentage of 0 or more, or off, got \"-5\""},
      {{"soak", "--lap", "2"}, "unknown option --lap"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const test::BinaryResult r = runProwl(c.args);
    EXPECT_EQ(r.exit, 2);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
  }
}

}  // namespace
}  // namespace prowl
