// A flat walled yard for the navigation tests, and a navigation system whose
// cache lives in a folder of the test's own.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/engine_rig.h"
#include "platform/nav/navigation.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"

namespace prowl::nav_test {

inline NavMeshSettings testSettings() {
  NavMeshSettings s;
  s.cellSize = 0.25f;
  s.agentRadius = 0.4f;
  return s;
}

struct CacheFolder {
  CacheFolder() {
    static int counter = 0;
    path = (std::filesystem::temp_directory_path() /
            ("prowl-nav-" + std::to_string(::getpid()) + "-" + std::to_string(++counter)))
               .string();
    std::filesystem::remove_all(path);
  }
  ~CacheFolder() { std::filesystem::remove_all(path); }
  std::string path;
};

struct NavRig : rig::Rig {
  NavRig() {
    registerPhysicsClasses();
    registerNavigationClasses();
    nav.setCacheFolder(cache.path);
    engine.addSystem(nav);
  }

  CacheFolder cache;
  NavigationSystem nav{engine, testSettings()};

  // A 30 m square of flat ground centred on the origin; with a wall, a 1 m
  // thick, 3 m high, `wallLength` long wall across x = 0.
  void yard(float wallLength = 0, float wallZ = 0) {
    SceneObject& ground = object("Ground");
    ground.setTag("Terrain");
    ground.transform().setPosition({-15, 0, -15});
    auto& t = ground.add<TerrainCollider>();
    t.size = 30;
    t.samples = 16;
    if (wallLength > 0) {
      SceneObject& wall = object("Wall");
      wall.transform().setPosition({0, 1.5f, wallZ});
      wall.add<BoxCollider>().size = {1, 3, wallLength};
    }
  }
  NavigationAgent& agent(std::string name, Vec3 at, float radius = 0.4f) {
    SceneObject& o = object(std::move(name));
    o.transform().setPosition(at);
    // The animal's own capsule must not become part of the walkable geometry.
    o.add<CapsuleCollider>().radius = radius;
    auto& a = o.add<NavigationAgent>();
    a.radius = radius;
    return a;
  }
  void seconds(double s) { frames(static_cast<int>(s * 60 + 0.5), rig::k60); }
};

}  // namespace prowl::nav_test
