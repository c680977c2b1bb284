// The picture quality and the interface size a player picks in the pause
// menu's settings are the ones the next run of the game starts with, kept
// under keys of our own in the store; a kept value the project cannot take
// leaves its own default.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "flow/flow_rig.h"
#include "game/frontend/quality_presets.h"
#include "game/hud/interface_size.h"

namespace prowl::flow_test {
namespace {

// A store file of this test's own, gone again at the end.
struct StoreFile {
  std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("prowl-kept-" + std::to_string(::getpid()) + ".sqlite");
  StoreFile() { remove(); }
  ~StoreFile() { remove(); }
  void remove() const {
    for (const char* end : {"", "-wal", "-shm"}) std::filesystem::remove(path.string() + end);
  }
};

std::unique_ptr<app::GameRuntime> runOn(const StoreFile& store, const char* scene) {
  app::RuntimeOptions o;
  o.prefsFile = store.path;
  o.adverts.readiness = {AdvertReadiness::Kind::Never, 0};
  auto rt = std::make_unique<app::GameRuntime>(project(), std::move(o));
  Log::setEcho(false);
  std::vector<SceneError> errors;
  EXPECT_TRUE(rt->start(scene, errors));
  for (int i = 0; i < kSettleFrames; ++i) rt->engine().frame(kFrame);
  return rt;
}

bool click(app::GameRuntime& rt, std::string_view path) {
  const bool ok = test::componentAt<Button>(rt.engine(), path).click();
  for (int i = 0; i < kSettleFrames; ++i) rt.engine().frame(kFrame);
  return ok;
}

TEST(KeptChoices, QualityAndInterfaceSizeChosenInSettingsStartTheNextRun) {
  const int projectDefault = runOn(StoreFile{}, "Level01")->engine().quality().current();
  const struct {
    const char* quality;
    int preset;
    const char* size;
    int step;
  } cases[] = {
      {"LowQuality", 0, "LargerSize", InterfaceScale::kLarger},
      {"HighQuality", 2, "SmallerSize", InterfaceScale::kSmaller},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.quality);
    StoreFile store;
    {
      auto rt = runOn(store, "Level01");
      ASSERT_NE(rt->engine().quality().current(), c.preset);
      ASSERT_TRUE(click(*rt, "Canvas/GamePlay/GameplayPanel/Pause"));
      ASSERT_TRUE(click(*rt, "Canvas/PausePanel/Settings"));
      ASSERT_TRUE(click(*rt, std::string("Canvas/PausePanel/SettingsPanel/") + c.quality));
      ASSERT_TRUE(click(*rt, std::string("Canvas/PausePanel/SettingsPanel/") + c.size));
      EXPECT_EQ(rt->engine().prefs().get(kQualityKey), c.preset + 1);
    }
    auto again = runOn(store, "Level01");
    EXPECT_EQ(again->engine().quality().current(), c.preset);
    EXPECT_EQ(again->engine().interfaceScale().choice(), c.step);
    EXPECT_EQ(again->engine().prefs().get("levelscleared"), 0) << "the game's own progress key is left alone";
  }
  // A kept preset the project does not have.
  StoreFile store;
  runOn(store, "Level01")->engine().prefs().set(kQualityKey, 9);
  Log::clear();
  EXPECT_EQ(runOn(store, "Level01")->engine().quality().current(), projectDefault);
  EXPECT_TRUE(Log::mentions("is not a preset of this project"));
}

}  // namespace
}  // namespace prowl::flow_test
