// Component classes the scene fixtures are written against.
#pragma once

#include <string>
#include <vector>

#include "platform/core/class_registry.h"
#include "platform/core/log.h"
#include "platform/core/project.h"

namespace prowl::scene_test {

inline std::string fixture(const std::string& name) {
  return std::string(PROWL_TEST_FIXTURES) + "/scenes/" + name;
}

// Nested, Herd and Broken stand at 0, 1 and 2 in the build order; Pasture loads herd.yaml under a
// second name and stays outside it.
inline ProjectSettings fixtureProject() {
  ProjectSettings p;
  p.contentRoot = std::string(PROWL_TEST_FIXTURES) + "/scenes";
  p.buildOrder = {{"Nested", "nested.yaml"}, {"Herd", "herd.yaml"}, {"Broken", "broken.yaml"}};
  p.extraScenes = {{"Pasture", "herd.yaml"}};
  return p;
}

// Each method leaves its trace in a public member, so a test can tell from shown, level and opened
// which bindings ran. Only methods are described here, in the order the unknown-method error in
// broken_files_test.cpp expects to list them.
class ScenePanel : public Component {
 public:
  int shown = 0;
  int level = 0;
  Ref<ScenePanel> opened{"opened"};
  void show() { ++shown; }
  void setLevel(int l) { level = l; }
  void open(Ref<ScenePanel> p) { opened = p; }
  static void describe(ClassBuilder<ScenePanel>& c) {
    c.method("show", &ScenePanel::show)
        .method("setLevel", &ScenePanel::setLevel)
        .method("open", &ScenePanel::open);
  }
};

// A field of the base type must accept an object carrying the derived one.
class SceneShape : public Component {};
class SceneBox : public SceneShape {};

// One field of every kind a scene file can set.
class SceneKinds : public Component {
 public:
  bool flag = false;
  int count = 0;
  float speed = 0;
  std::string label;
  Vec3 offset;
  Color tint;
  Ref<SceneObject> target{"target"};
  Ref<ScenePanel> panel{"panel"};
  Ref<SceneShape> shape{"shape"};
  std::vector<Ref<SceneObject>> points;
  std::vector<float> weights;
  std::vector<std::string> words;
  std::vector<Binding> onClick;
  enum class Mood { Calm, Wild };
  Mood mood = Mood::Calm;

  // These two count hook calls and are not described as fields, so a scene file cannot set them.
  int creates = 0;
  int frames = 0;
  void onCreate() override { ++creates; }
  void onFrame() override { ++frames; }

  // The names given to choice carry no values, so they must keep the order of the Mood
  // enumerators. Keep flag and count first too: the unknown-field error in broken_files_test.cpp
  // expects them at the head of the list.
  static void describe(ClassBuilder<SceneKinds>& c) {
    c.field("flag", &SceneKinds::flag)
        .field("count", &SceneKinds::count)
        .field("speed", &SceneKinds::speed)
        .field("label", &SceneKinds::label)
        .field("offset", &SceneKinds::offset)
        .field("tint", &SceneKinds::tint)
        .field("target", &SceneKinds::target)
        .field("panel", &SceneKinds::panel)
        .field("shape", &SceneKinds::shape)
        .field("points", &SceneKinds::points)
        .field("weights", &SceneKinds::weights)
        .field("words", &SceneKinds::words)
        .field("onClick", &SceneKinds::onClick)
        .choice("mood", &SceneKinds::mood, {"Calm", "Wild"});
  }
};

// With two references, one component can keep a link to its own object in anchor while target is
// overridden from an outer prefab.
class SceneSpinner : public Component {
 public:
  float speed = 0;
  Ref<SceneObject> target{"target"};
  Ref<SceneObject> anchor{"anchor"};
  static void describe(ClassBuilder<SceneSpinner>& c) {
    c.field("speed", &SceneSpinner::speed)
        .field("target", &SceneSpinner::target)
        .field("anchor", &SceneSpinner::anchor);
  }
};

// Has to run before a scene file is loaded or checked, since the component types named there are
// found by these names.
inline void registerSceneClasses() {
  ClassRegistry::add<ScenePanel>("ScenePanel");
  ClassRegistry::add<SceneShape>("SceneShape");
  ClassRegistry::add<SceneBox>("SceneBox");
  ClassRegistry::add<SceneKinds>("SceneKinds");
  ClassRegistry::add<SceneSpinner>("SceneSpinner");
  Log::setEcho(false);
}

}  // namespace prowl::scene_test
