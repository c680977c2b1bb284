// A running game: the engine plus every system that takes part in its
// frames, added in the order the phase loop needs (the physics world steps;
// then per frame navigation, animation and adverts; the pointer router last,
// as it only answers the window's presses). The program and the scene tests both
// start the game through this, so tests run what players run.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/data_paths.h"
#include "platform/audio/mixer.h"
#include "platform/core/engine.h"
#include "platform/render/screen_capture.h"
#include "platform/scene/scene_file.h"
#include "platform/services/advert_service.h"

namespace prowl {
class AnimationSystem;
class NavigationSystem;
class PhysicsWorld;
class PointerRouter;
class RenderWorld;
}  // namespace prowl

namespace prowl::app {

// The game's house advert: a paw on the card, and ready at most once in
// three minutes of the player's time, so a player who pauses often is not
// met by an advert each time.
inline constexpr double kAdvertGapSeconds = 180;
[[nodiscard]] AdvertSettings houseAdverts();

struct RuntimeOptions {
  // The preference store file; empty keeps the store in memory.
  std::filesystem::path prefsFile;
  AdvertSettings adverts = houseAdverts();
  // Where built navigation meshes are kept; empty for the default cache folder.
  std::string navMeshCache;
  // The meshes made when the game was built, one a shipped level; a level
  // with one builds none on its first run. Empty for none.
  std::string shippedNavMeshes = shippedNavMeshFolder();
  // Loopback renders the mix into memory (headless runs, tests); a window run
  // plays it on the sound device, and runs silent when none opens.
  AudioMixer::Output audio = AudioMixer::Output::Loopback;
  // Relative screenshot names land here.
  std::filesystem::path screenshotFolder = defaultScreenshotFolder();
};

class GameRuntime {
 public:
  GameRuntime(ProjectSettings project, RuntimeOptions options);
  ~GameRuntime();
  GameRuntime(const GameRuntime&) = delete;
  GameRuntime& operator=(const GameRuntime&) = delete;

  [[nodiscard]] Engine& engine() { return *engine_; }
  [[nodiscard]] PhysicsWorld& physics() { return *physics_; }
  [[nodiscard]] NavigationSystem& navigation() { return *navigation_; }
  [[nodiscard]] AnimationSystem& animation() { return *animation_; }
  [[nodiscard]] AdvertService& adverts() { return *adverts_; }
  [[nodiscard]] RenderWorld& render() { return *render_; }
  [[nodiscard]] AudioMixer& audio() { return *audio_; }
  // Where a window's mouse and touches go; headless nothing feeds it.
  [[nodiscard]] PointerRouter& pointers() { return *pointers_; }

  // Loads a scene (a project scene name, or a build index written as digits)
  // at once and makes it the running scene. False, with every fault in
  // `errors`, when it cannot; the running scene then stays.
  bool start(std::string_view scene, std::vector<SceneError>& errors);

 private:
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<PhysicsWorld> physics_;
  std::unique_ptr<NavigationSystem> navigation_;
  std::unique_ptr<AnimationSystem> animation_;
  std::unique_ptr<AdvertService> adverts_;
  std::unique_ptr<RenderWorld> render_;
  std::unique_ptr<AudioMixer> audio_;
  std::unique_ptr<PointerRouter> pointers_;
};

// Registers every class a scene file of the game may name.
void registerRuntimeClasses();

}  // namespace prowl::app
