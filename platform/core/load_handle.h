// The handle of an asynchronous scene load, and the work behind it.
//
// The engine advances every pending load once per frame, at the start of the
// frame, doing a bounded share of the real work (read, parse, build objects,
// resolve references), so progress climbs from 0 to 1 over several frames.
// When a load completes, its scene replaces the current one at the end of
// that frame; the handle stays readable (progress 1) for whoever kept it. A
// load that fails logs every error, reports failed(), and the running scene
// stays as it was.
//
// The handle is plain state that game code may keep as long as it likes,
// even past the engine. The work (and the half-built scene, whose objects
// hold slots of the process-wide handle table) belongs to the engine alone,
// which ends it with itself: a load still pending when the engine goes away
// reports failed() and its objects are gone with the engine.
#pragma once

#include <memory>
#include <string>

namespace prowl {

class Scene;
class Engine;
class LoadWork;

class LoadHandle final {
 public:
  LoadHandle(std::string sceneName, int buildIndex);
  LoadHandle(const LoadHandle&) = delete;
  LoadHandle& operator=(const LoadHandle&) = delete;

  [[nodiscard]] float progress() const { return progress_; }
  [[nodiscard]] bool isDone() const { return done_; }
  [[nodiscard]] bool failed() const { return failed_; }
  [[nodiscard]] const std::string& sceneName() const { return sceneName_; }
  [[nodiscard]] int buildIndex() const { return buildIndex_; }

 private:
  friend class Engine;
  friend class LoadWork;
  void fail() {
    failed_ = true;
    done_ = true;
  }

  std::string sceneName_;
  int buildIndex_;
  float progress_ = 0;
  bool done_ = false;
  bool failed_ = false;
};

// One load's work, owned by the engine; it reports into its handle.
class LoadWork {
 public:
  explicit LoadWork(LoadHandle& handle) : handle_(handle) {}
  virtual ~LoadWork();  // out of line: Scene is incomplete here
  LoadWork(const LoadWork&) = delete;
  LoadWork& operator=(const LoadWork&) = delete;

 protected:
  friend class Engine;
  // One frame's share of the work. Sets progress; on the last share sets the
  // finished scene (or fails).
  virtual void advance(Engine& engine) = 0;
  void finish(std::unique_ptr<Scene> scene);
  void fail() { handle_.fail(); }
  void setProgress(float p) { handle_.progress_ = p < 0 ? 0 : (p > 1 ? 1 : p); }
  [[nodiscard]] const std::string& sceneName() const { return handle_.sceneName(); }
  [[nodiscard]] int buildIndex() const { return handle_.buildIndex(); }

 private:
  LoadHandle& handle_;  // kept alive beside this work by the engine
  std::unique_ptr<Scene> scene_;
};

// Starts reading a scene file into `handle`; defined by the scene-file module.
std::unique_ptr<LoadWork> startSceneFileLoad(Engine& engine, LoadHandle& handle, const std::string& file);

}  // namespace prowl
