// The house advert: readiness settings, the panel it shows, and both ways it closes.
#include "platform/services/advert_service.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/json.h"
#include "platform/core/log.h"
#include "platform/core/report.h"
#include "platform/input/script.h"
#include "platform/services/service_classes.h"

namespace prowl {
namespace {

constexpr double kFrame = 0.25;  // exact in binary, so times add up without drift

std::string section(const char* name, Engine& engine) {
  for (const Report::Entry& e : Report::sections())
    if (e.name == name) {
      JsonWriter w(false);
      e.write(w, engine);
      return w.str();
    }
  return "no section";
}

std::size_t errorCount() {
  std::size_t n = 0;
  for (const LogLine& l : Log::lines()) n += l.level == LogLevel::Error;
  return n;
}

// An engine running an empty scene, with the service added.
struct Rig {
  explicit Rig(AdvertSettings settings) : adverts(engine, std::move(settings)) {
    Log::setEcho(false);
    Log::clear();
    registerServiceClasses();
    engine.activate(std::make_unique<Scene>("Field"));
    engine.addSystem(adverts);
  }
  ~Rig() { engine.removeSystem(adverts); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine.frame(kFrame);
  }
  Engine engine;
  AdvertService adverts;
};

AdvertSettings settings(const char* readiness, double closeAfter) {
  AdvertSettings s;
  std::optional<AdvertReadiness> r = AdvertReadiness::parse(readiness);
  EXPECT_TRUE(r.has_value()) << readiness;
  if (r) s.readiness = *r;
  s.closeAfterSeconds = closeAfter;
  return s;
}

TEST(AdvertReadiness, ReadsAlwaysNeverAndEveryNSeconds) {
  const struct {
    const char* text;
    bool ok;
  } cases[] = {{"always", true},   {"never", true},      {"every 30", true},   {"every 2.5", true},
               {"every 0", false}, {"every -3", false},  {"every", false},     {"every 5s", false},
               {"Always", false},  {"sometimes", false}, {"every inf", false}, {"", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::optional<AdvertReadiness> r = AdvertReadiness::parse(c.text);
    ASSERT_EQ(r.has_value(), c.ok);
    if (r) {
      EXPECT_EQ(r->text(), c.text);
    }
  }
}

TEST(AdvertService, ReadinessFollowsItsSetting) {
  // Readiness is asked at the start, 9.75 s and 10 s in; then one is shown
  // and closed at once, and readiness is asked 9.75 s and 10 s after that.
  const struct {
    const char* readiness;
    bool atStart;
    bool firstBefore10;
    bool firstAt10;
    int shown;
    bool before10;
    bool at10;
  } cases[] = {
      {"always", true, true, true, 1, true, true},
      {"never", false, false, false, 0, false, false},
      // The first waits as the later ones do, so a pause at once meets none.
      {"every 10", false, false, true, 1, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.readiness);
    Rig rig(settings(c.readiness, 100));
    EXPECT_EQ(rig.adverts.ready(), c.atStart);
    rig.frames(39);
    EXPECT_EQ(rig.adverts.ready(), c.firstBefore10);
    rig.frames(1);
    EXPECT_EQ(rig.adverts.ready(), c.firstAt10);
    rig.adverts.show();
    EXPECT_EQ(rig.adverts.shownCount(), c.shown);
    EXPECT_EQ(rig.adverts.showing(), c.shown == 1);
    EXPECT_FALSE(rig.adverts.ready());  // never while one shows, nor ever for "never"
    rig.adverts.close();
    rig.frames(39);
    EXPECT_EQ(rig.adverts.ready(), c.before10);
    rig.frames(1);
    EXPECT_EQ(rig.adverts.ready(), c.at10);
    EXPECT_EQ(errorCount(), 0u);
  }
}

TEST(AdvertService, ClosesItselfAfterItsSecondsOfUnscaledTimeWhileTheGameIsFrozen) {
  Rig rig(settings("always", 3));
  rig.engine.clock().setScale(0);
  rig.engine.listener().setMasterVolume(0.25f);
  rig.adverts.show();
  rig.frames(11);
  EXPECT_TRUE(rig.adverts.showing());
  EXPECT_EQ(section("labels", rig.engine),
            R"([{"path":"HouseAdvert/Tag","text":"Advert"},{"path":"HouseAdvert/Title","text":")" +
                rig.adverts.settings().title + R"("},{"path":"HouseAdvert/Message","text":")" +
                rig.adverts.settings().message + R"("},{"path":"HouseAdvert/Close","text":"Close"}])");
  rig.frames(1);
  EXPECT_FALSE(rig.adverts.showing());
  EXPECT_EQ(rig.engine.scene().findPath("HouseAdvert"), nullptr);
  EXPECT_EQ(section("labels", rig.engine), "[]");
  // It left game time and sound as the game set them.
  EXPECT_EQ(rig.engine.clock().scale(), 0);
  EXPECT_EQ(rig.engine.listener().masterVolume(), 0.25f);
  EXPECT_EQ(errorCount(), 0u);
}

TEST(AdvertService, CloseButtonTakesARunScriptsClickByPath) {
  Rig rig(settings("every 10", 30));
  std::vector<ScriptError> errors;
  ScriptPlayer player(parseScript("1 click HouseAdvert/Close\n", "close.script", errors));
  ASSERT_TRUE(errors.empty());

  rig.frames(40);  // the first is ready ten seconds in
  rig.adverts.show();
  EXPECT_EQ(
      section("adverts", rig.engine),
      R"({"readiness":"every 10","closeAfterSeconds":30,"shown":1,"showing":true,"swallowing":false,"ready":false})");
  for (int i = 0; i < 5; ++i) {
    player.apply(rig.engine, i * kFrame);
    rig.engine.frame(kFrame);
  }
  EXPECT_FALSE(rig.adverts.showing());
  EXPECT_EQ(rig.engine.scene().findPath("HouseAdvert"), nullptr);
  EXPECT_EQ(
      section("adverts", rig.engine),
      R"({"readiness":"every 10","closeAfterSeconds":30,"shown":1,"showing":false,"swallowing":true,"ready":false})")
      << "closed a frame ago: its dim still takes presses";
  EXPECT_TRUE(Log::contains("advert: house advert closed by its close button"));
  EXPECT_EQ(errorCount(), 0u);
}

}  // namespace
}  // namespace prowl
