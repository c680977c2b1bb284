// The interface a service implements to take part in the engine's frame
// (physics, navigation, animation, UI). Kept apart from engine.h so that a
// service's header names it without pulling in the whole engine, and a
// change to the engine rebuilds only the files that call it.
#pragma once

namespace prowl {

class Component;
class Scene;

class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  virtual void sceneActivated(Scene&) {}
  virtual void sceneDeactivating(Scene&) {}
  // Before a component's onCreate / after its onDestroy.
  virtual void componentCreated(Component&) {}
  virtual void componentDestroyed(Component&) {}
  // Phase 2, after the components' onStep calls.
  virtual void step(double) {}
  // Phase 4, after the components' onFrame calls.
  virtual void frame(double) {}
};

}  // namespace prowl
