// The handle of an asynchronous scene load.
//
// The engine advances every pending load once per frame, at the start of the
// frame, doing a bounded share of the real work (read, parse, build objects,
// resolve references), so progress climbs from 0 to 1 over several frames.
// When a load completes, its scene replaces the current one at the end of
// that frame; the handle stays readable (progress 1) for whoever kept it. A
// load that fails logs every error, reports failed(), and the running scene
// stays as it was.
#pragma once

#include <memory>
#include <string>

namespace prowl {

class Scene;
class Engine;

class LoadHandle {
 public:
  LoadHandle(std::string sceneName, int buildIndex);
  virtual ~LoadHandle();  // out of line: Scene is incomplete here
  LoadHandle(const LoadHandle&) = delete;
  LoadHandle& operator=(const LoadHandle&) = delete;

  [[nodiscard]] float progress() const { return progress_; }
  [[nodiscard]] bool isDone() const { return done_; }
  [[nodiscard]] bool failed() const { return failed_; }
  [[nodiscard]] const std::string& sceneName() const { return sceneName_; }
  [[nodiscard]] int buildIndex() const { return buildIndex_; }

 protected:
  friend class Engine;
  // One frame's share of the work. Sets progress; on the last share sets the
  // finished scene (or fails).
  virtual void advance(Engine& engine) = 0;
  void finish(std::unique_ptr<Scene> scene);
  void fail();
  void setProgress(float p) { progress_ = p < 0 ? 0 : (p > 1 ? 1 : p); }

 private:
  std::string sceneName_;
  int buildIndex_;
  float progress_ = 0;
  bool done_ = false;
  bool failed_ = false;
  bool switched_ = false;
  std::unique_ptr<Scene> scene_;
};

// Starts reading a scene file; defined by the scene-file module.
std::shared_ptr<LoadHandle> startSceneFileLoad(Engine& engine, const std::string& sceneName, int buildIndex,
                                               const std::string& file);

}  // namespace prowl
