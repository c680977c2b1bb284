// Finding what a test looks at in the running scene, by path, with a clear
// failure when a fixture does not hold it.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/core/engine.h"

namespace prowl::test {

inline SceneObject& objectAt(Engine& engine, std::string_view path) {
  SceneObject* o = engine.scene().findPath(path);
  if (!o) throw std::runtime_error("no object " + std::string(path) + " in " + engine.scene().name());
  return *o;
}

template <class T>
T& componentAt(Engine& engine, std::string_view path) {
  T* t = objectAt(engine, path).find<T>();
  if (!t) throw std::runtime_error("nothing of that kind at " + std::string(path));
  return *t;
}

}  // namespace prowl::test
