#include "app/game_runtime.h"

#include <charconv>

#include "app/classes.h"
#include "game/frontend/quality_presets.h"
#include "game/hud/interface_size.h"
#include "platform/anim/anim_classes.h"
#include "platform/anim/animation_system.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/mixer.h"
#include "platform/nav/navigation.h"
#include "platform/physics/physics_world.h"
#include "platform/prefs/preference_store.h"
#include "platform/render/render_classes.h"
#include "platform/render/render_world.h"
#include "platform/services/service_classes.h"
#include "platform/ui/minimap.h"
#include "platform/ui/pointer_router.h"

namespace prowl::app {

// A windowed game calls this before loading its script and project, and the constructor calls it
// again, so whatever is registered here must tolerate being registered twice.
void registerRuntimeClasses() {
  registerPhysicsClasses();
  registerNavigationClasses();
  registerAnimationClasses();
  registerAudioClasses();
  registerServiceClasses();
  registerMinimapClasses();
  registerRenderClasses();
  registerAppClasses();
}

AdvertSettings houseAdverts() {
  AdvertSettings s;
  s.readiness = {AdvertReadiness::Kind::Every, kAdvertGapSeconds};
  // A newcomer's first hunt meets no advert: the unlock level reaches 2
  // when mission 1 is first cleared, after that clear's own panel.
  s.notBeforeKey = "levelscleared";
  s.notBeforeValue = 2;
  s.title = "The hunt goes on";
  s.message = "Forty missions, from the stag\nto the elephant. Come back\nfor the next one!";
  s.icon = "\uF1B0";  // the paw of the menu and the splash
  return s;
}

GameRuntime::GameRuntime(ProjectSettings project, RuntimeOptions options)
    : engine_(std::make_unique<Engine>(std::move(project))) {
  registerRuntimeClasses();
  AudioClips::setContentRoot(engine_->project().contentRoot);
  // Before any scene: components read stored keys in their first hooks.
  engine_->setPreferences(options.prefsFile.empty() ? std::make_unique<PreferenceStore>()
                                                    : std::make_unique<PreferenceStore>(options.prefsFile));
  // The player's quality choice outlasts the program (a browser reload too).
  restoreQuality(*engine_);
  restoreInterfaceSize(*engine_);
  physics_ = std::make_unique<PhysicsWorld>(*engine_);
  // Scenery tells the player's body from every other by this material name
  // (the darkening caves, for one), so it must exist before any level loads.
  physics_->setMaterial("Player", PhysicsMaterial{});
  navigation_ = std::make_unique<NavigationSystem>(*engine_);
  if (!options.navMeshCache.empty()) navigation_->setCacheFolder(options.navMeshCache);
  navigation_->setShippedFolder(std::move(options.shippedNavMeshes));
  animation_ = std::make_unique<AnimationSystem>();
  adverts_ = std::make_unique<AdvertService>(*engine_, std::move(options.adverts));
  render_ = std::make_unique<RenderWorld>(options.screenshotFolder);
  audio_ = std::make_unique<AudioMixer>(*engine_, options.audio);
  pointers_ = std::make_unique<PointerRouter>(*engine_);
  for (EngineSystem* s :
       std::initializer_list<EngineSystem*>{physics_.get(), navigation_.get(), animation_.get(),
                                            adverts_.get(), render_.get(), audio_.get(), pointers_.get()})
    engine_->addSystem(*s);
}

GameRuntime::~GameRuntime() {
  // The scene must go while the systems can still hear of it, and the
  // systems must leave while the engine is still there.
  engine_->activate(std::make_unique<Scene>(""));
  for (EngineSystem* s :
       std::initializer_list<EngineSystem*>{pointers_.get(), audio_.get(), render_.get(), adverts_.get(),
                                            animation_.get(), navigation_.get(), physics_.get()})
    engine_->removeSystem(*s);
  // The systems go before the engine they may refer to, latest built first.
  pointers_.reset();
  audio_.reset();
  render_.reset();
  adverts_.reset();
  animation_.reset();
  navigation_.reset();
  physics_.reset();
  engine_.reset();
}

bool GameRuntime::start(std::string_view scene, std::vector<SceneError>& errors) {
  const ProjectSettings& project = engine_->project();
  int index = -1;
  const SceneEntry* entry = nullptr;
  // Only a word that is a number to its last character counts as an index: "3" does, while "3rd"
  // stops at the r and is looked up as a name.
  auto [end, ec] = std::from_chars(scene.data(), scene.data() + scene.size(), index);
  if (ec == std::errc() && end == scene.data() + scene.size()) {
    // An index out of range, such as "-1", leaves entry null and falls through to the error below.
    if (index >= 0 && index < static_cast<int>(project.buildOrder.size())) entry = &project.buildOrder[index];
  } else {
    entry = project.find(scene);
    // Replaces whatever from_chars left behind, such as the 3 of "3rd".
    index = project.buildIndexOf(scene);
  }
  if (!entry) {
    SceneError e;
    e.message = "the project has no scene \"" + std::string(scene) + "\"";
    errors.push_back(std::move(e));
    return false;
  }
  std::unique_ptr<Scene> loaded =
      loadSceneFile(project.resolve(entry->file), entry->name, index, project, errors);
  if (!loaded) return false;
  engine_->activate(std::move(loaded));
  return true;
}

}  // namespace prowl::app
