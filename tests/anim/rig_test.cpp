// Rigs posed by the real engine: the gaits' feet stay planted, the fore legs
// follow the paws, blends cross-fade, and every state a character's machine
// can reach has a clip. The look and clip files' faults name file, line and
// field.
#include <gtest/gtest.h>

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/game_runtime.h"
#include "platform/anim/anim_classes.h"
#include "platform/anim/animation_controller.h"
#include "platform/anim/animation_state_machine.h"
#include "platform/anim/animation_system.h"
#include "platform/anim/body_look.h"
#include "platform/anim/rig.h"
#include "platform/anim/rig_clips.h"
#include "platform/core/log.h"
#include "support/scene_lookup.h"

namespace prowl {
namespace {

constexpr double kDt = 0.02;

class Running {
 public:
  // A fixture of tests/fixtures/render, or with `level`, a scene of the game.
  explicit Running(const std::string& fixture, bool level = false) {
    ProjectSettings p;
    std::vector<SceneError> errors;
    EXPECT_TRUE(loadProject(std::string(PROWL_CONTENT_DIR) + "/project.yaml", p, errors));
    if (!level)
      p.extraScenes.push_back({"Fixture", std::string(PROWL_TEST_FIXTURES) + "/render/" + fixture + ".yaml"});
    app::registerRuntimeClasses();
    runtime_ = std::make_unique<app::GameRuntime>(p, app::RuntimeOptions{});
    Log::setEcho(false);
    if (!runtime_->start(level ? fixture : "Fixture", errors))
      for (const SceneError& e : errors) ADD_FAILURE() << e.text();
  }
  Engine& engine() { return runtime_->engine(); }
  app::GameRuntime& runtime() { return *runtime_; }
  void run(double seconds) {
    for (int i = 0; i < static_cast<int>(seconds / kDt + 0.5); ++i) engine().frame(kDt);
  }

 private:
  std::unique_ptr<app::GameRuntime> runtime_;
};

// A gait's feet in the file's order (hind left, fore left, hind right, fore
// right) are legs 2, 0, 3, 1 of the rig.
constexpr int kLegOfFoot[4] = {2, 0, 3, 1};

struct GaitCase {
  const char* name;
  const char* walker;            // the fixture's object
  float speed;                   // m/s over the ground
  std::array<float, 4> landing;  // touchdowns, hind left first
  float slide;                   // most a planted foot may move, metres
};

class Gaits : public ::testing::TestWithParam<GaitCase> {};

// The walker is carried along at a steady speed; each foot's touchdowns are
// taken where it comes down onto the ground, and its ground contact where it
// stays at the ground's height.
TEST_P(Gaits, FeetLandInTheGaitsOrderAndStayPutWhilePlanted) {
  const GaitCase& c = GetParam();
  Running r("walkers");
  SceneObject& walker = test::objectAt(r.engine(), c.walker);
  const Rig& rig = test::componentAt<Rig>(r.engine(), c.walker);
  Vec3 at = walker.transform().position();
  const auto step = [&] {
    at.x += c.speed * static_cast<float>(kDt);
    walker.transform().setPosition(at);
    r.engine().frame(kDt);
  };
  for (int i = 0; i < 100; ++i) step();  // up to speed
  std::array<float, 4> landedAt{-1, -1, -1, -1};
  std::array<bool, 4> wasDown{};
  std::array<Vec3, 4> plantedAt{};
  std::array<float, 4> worstSlide{};
  const double startPhase = rig.gaitPhase();
  for (int i = 0; i < 400; ++i) {
    step();
    const float cycle = static_cast<float>(rig.gaitPhase() - startPhase);
    for (int f = 0; f < 4; ++f) {
      const Vec3 foot = walker.transform().toWorld(rig.footPosition(kLegOfFoot[f]));
      const bool down = foot.y < 0.01f;
      if (down && !wasDown[static_cast<std::size_t>(f)]) {
        plantedAt[static_cast<std::size_t>(f)] = foot;
        if (cycle > 1 && landedAt[static_cast<std::size_t>(f)] < 0)
          landedAt[static_cast<std::size_t>(f)] = cycle - std::floor(cycle);
      }
      if (down && wasDown[static_cast<std::size_t>(f)]) {
        Vec3 d = foot - plantedAt[static_cast<std::size_t>(f)];
        d.y = 0;
        worstSlide[static_cast<std::size_t>(f)] =
            std::max(worstSlide[static_cast<std::size_t>(f)], d.length());
      }
      wasDown[static_cast<std::size_t>(f)] = down;
    }
  }
  for (int f = 0; f < 4; ++f) {
    ASSERT_GE(landedAt[static_cast<std::size_t>(f)], 0) << c.name << ": foot " << f << " never came down";
    // Touchdowns relative to the hind left's, on the cycle's circle.
    float got = landedAt[static_cast<std::size_t>(f)] - landedAt[0];
    float want = c.landing[static_cast<std::size_t>(f)] - c.landing[0];
    float diff = std::fabs((got - std::floor(got)) - (want - std::floor(want)));
    diff = std::min(diff, 1 - diff);
    EXPECT_LT(diff, 0.06f) << c.name << ": foot " << f << " lands at " << got
                           << " of the cycle after the hind left";
    EXPECT_LT(worstSlide[static_cast<std::size_t>(f)], c.slide) << c.name << ": foot " << f << " slides";
  }
}

INSTANTIATE_TEST_SUITE_P(Rig, Gaits,
                         ::testing::Values(GaitCase{"walk", "Walker", 1.2f, {0, 0.25f, 0.5f, 0.75f}, 0.01f},
                                           GaitCase{"trot", "Walker", 3.0f, {0, 0.5f, 0.5f, 0}, 0.01f},
                                           GaitCase{"gallop", "Walker", 7.0f, {0, 0.6f, 0.1f, 0.5f}, 0.01f},
                                           // A giraffe paces: both legs of a side nearly together.
                                           GaitCase{"pace", "Pacer", 1.2f, {0, 0.06f, 0.5f, 0.56f}, 0.01f}),
                         [](const ::testing::TestParamInfo<GaitCase>& p) {
                           return std::string(p.param.name);
                         });

TEST(Rig, TheCycleFollowsTheGroundCoveredNotTheClock) {
  Running r("walkers");
  SceneObject& walker = test::objectAt(r.engine(), "Walker");
  const Rig& rig = test::componentAt<Rig>(r.engine(), "Walker");
  r.run(1);
  EXPECT_NEAR(rig.gaitPhase(), 0, 1e-9) << "standing still, the legs do not cycle";
  // The slowest gait of the clip file, in metres.
  const float stride =
      rig.rigClips()->gaits.front().stride * (rig.skeleton().upperLeg + rig.skeleton().lowerLeg);
  const double before = rig.gaitPhase();
  for (int i = 0; i < 50; ++i) {
    walker.transform().setPosition({0.02f * static_cast<float>(i + 1), 0, 0});  // 1 m/s for 1 s
    r.engine().frame(kDt);
  }
  EXPECT_NEAR(rig.gaitPhase() - before, 1.0 / stride, 0.01) << "one metre is one metre's share of strides";
}

// A run that draws nothing leaves the bones alone, but what game code reads
// of a rig (its footfalls follow the gait) moves on exactly as when posed.
TEST(Rig, WithoutPosingTheGaitMovesOnAndTheBonesStayPut) {
  Running posed("walkers"), unposed("walkers");
  unposed.runtime().animation().setPosing(false);
  const Rig& a = test::componentAt<Rig>(posed.engine(), "Walker");
  const Rig& b = test::componentAt<Rig>(unposed.engine(), "Walker");
  const std::uint64_t posesBefore = b.poseCount();
  const BoneMatrices bonesBefore = b.boneMatrices();
  for (int i = 0; i < 50; ++i) {
    const Vec3 at{0.03f * static_cast<float>(i + 1), 0, 0};
    test::objectAt(posed.engine(), "Walker").transform().setPosition(at);
    test::objectAt(unposed.engine(), "Walker").transform().setPosition(at);
    posed.engine().frame(kDt);
    unposed.engine().frame(kDt);
  }
  EXPECT_GT(a.gaitPhase(), 0.5);
  EXPECT_EQ(b.gaitPhase(), a.gaitPhase());
  EXPECT_EQ(b.groundSpeed(), a.groundSpeed());
  EXPECT_EQ(b.poseCount(), posesBefore);
  EXPECT_EQ(b.boneMatrices(), bonesBefore);
  EXPECT_NE(a.boneMatrices(), bonesBefore) << "the walking body was posed anew";
}

TEST(Rig, TheForeLegsFollowThePawsThroughAnAttack) {
  Running r("rig");
  const Rig& rig = test::componentAt<Rig>(r.engine(), "Player");
  SceneObject& paw = test::objectAt(r.engine(), "Player/Paws/LeftPaw");
  auto& machine = test::componentAt<AnimationStateMachine>(r.engine(), "Player");
  r.run(0.5);
  const Vec3 standing = rig.footPosition(0);
  EXPECT_NEAR(standing.y, rig.offset.y, 0.01) << "the fore foot stands on the ground";
  machine.play("Attack");
  r.run(0.26);  // the paws are at their farthest from 0.2 s to 0.32 s
  const Vec3 lunge = paw.transform().localPosition();
  ASSERT_GT(lunge.z, 1.2f) << "the controller's clip moves the paw out";
  EXPECT_LT((rig.footPosition(0) - lunge).length(), 0.12f)
      << "the visible fore foot is where the paw collider is";
  EXPECT_GT(rig.footPosition(0).z, standing.z + 0.5f);
  r.run(1.2);
  EXPECT_LT((rig.footPosition(0) - standing).length(), 0.05f) << "back on the ground after the strike";
}

TEST(Rig, BlendsCrossFadeInsteadOfPopping) {
  Running r("rig");
  const Rig& rig = test::componentAt<Rig>(r.engine(), "Player");
  auto& machine = test::componentAt<AnimationStateMachine>(r.engine(), "Player");
  r.run(0.5);
  const float standing = rig.jointPosition(Bone::Chest).y;
  machine.setBool("restBool", true);
  r.run(1.5);
  const float lying = rig.jointPosition(Bone::Chest).y;
  EXPECT_LT(lying, standing - 0.35f) << "rest lies down";
  machine.setBool("restBool", false);  // getting up
  float worstStep = 0, last = lying;
  for (int i = 0; i < 40; ++i) {
    r.engine().frame(kDt);
    const float y = rig.jointPosition(Bone::Chest).y;
    worstStep = std::max(worstStep, std::fabs(y - last));
    last = y;
  }
  EXPECT_NEAR(last, standing, 0.03f) << "standing again";
  // The 0.3 s blend spreads the rise over 15 frames.
  EXPECT_LT(worstStep, (standing - lying) / 6) << "no frame carries the whole rise";

  // A cut with no blend of its own (the controller plays the attack at once)
  // still fades out of the pose shown.
  machine.setBool("restBool", true);
  r.run(1.5);
  ASSERT_NEAR(rig.jointPosition(Bone::Chest).y, lying, 0.02f);
  machine.play("Attack");
  worstStep = 0, last = lying;
  for (int i = 0; i < 5; ++i) {
    r.engine().frame(kDt);
    const float y = rig.jointPosition(Bone::Chest).y;
    worstStep = std::max(worstStep, std::fabs(y - last));
    last = y;
  }
  EXPECT_GT(last, lying + 0.2f) << "up for the strike";
  EXPECT_LT(worstStep, (standing - lying) / 3) << "the cut does not pop";
}

TEST(Rig, ADeathEndsOnTheSideAtTheGround) {
  Running r("walkers");
  const Rig& rig = test::componentAt<Rig>(r.engine(), "Walker");
  auto& machine = test::componentAt<AnimationStateMachine>(r.engine(), "Walker");
  r.run(0.5);
  machine.setBool("dieBool", true);
  r.run(2.5);
  const BodyLook& look = *rig.bodyLook();
  const Vec3 chest = rig.jointPosition(Bone::Chest);
  EXPECT_LT(chest.y, look.bodyWidth * 0.75f) << "the torso lies on the ground";
  EXPECT_GT(chest.y, look.bodyWidth * 0.3f) << "and not under it";
  // Fallen onto its side: the legs stick out sideways from the torso.
  const Vec3 foot = rig.footPosition(0);
  EXPECT_GT(std::fabs(foot.x - chest.x), look.legLength * 0.8f);
}

// Extreme but valid looks (no legs, no neck, no tail, a tiny scale) still
// pose to finite frames, standing still and on the move.
TEST(Rig, LooksWithoutLegsOrNeckPoseToFiniteFrames) {
  const std::string look = ::testing::TempDir() + "legless.yaml";
  std::ofstream(look)
      << "bodyLength: 1\nbodyHeight: 0.4\nlegLength: 0\nneckLength: 0\ntailLength: 0\nscale: 0.00001\n";
  registerAnimationClasses();
  Engine engine;
  AnimationSystem animation;
  engine.addSystem(animation);
  auto scene = std::make_unique<Scene>("Legless");
  SceneObject& o = scene->create("Body");
  auto& machine = o.add<AnimationStateMachine>();
  machine.setControllerFile(std::string(PROWL_CONTENT_DIR) + "/anim/Animal.yaml");
  auto& rig = o.add<Rig>();
  rig.look = look;
  rig.clips = std::string(PROWL_CONTENT_DIR) + "/clips/Prey.yaml";
  engine.activate(std::move(scene));
  for (int i = 0; i < 100; ++i) {
    o.transform().setPosition({0.05f * static_cast<float>(i), 0, 0});
    engine.frame(kDt);
  }
  ASSERT_GT(rig.poseCount(), 0u);
  for (float v : rig.boneMatrices()) ASSERT_TRUE(std::isfinite(v));
  engine.activate(std::make_unique<Scene>(""));
  engine.removeSystem(animation);
}

// A clip file that is not there is logged with its name once, and the body
// still stands at rest rather than vanishing.
TEST(Rig, AMissingClipFileIsLoggedAndTheBodyStandsAtRest) {
  Log::setEcho(false);
  Log::clear();
  registerAnimationClasses();
  Engine engine;
  AnimationSystem animation;
  engine.addSystem(animation);
  auto scene = std::make_unique<Scene>("Missing");
  SceneObject& o = scene->create("Body");
  auto& rig = o.add<Rig>();
  rig.look = std::string(PROWL_CONTENT_DIR) + "/looks/Zebra.yaml";
  rig.clips = ::testing::TempDir() + "no_such_clips.yaml";
  engine.activate(std::move(scene));
  engine.frame(kDt);
  EXPECT_TRUE(Log::mentions("no_such_clips.yaml")) << "the missing file is named";
  EXPECT_GT(rig.jointPosition(Bone::Chest).y, rig.bodyLook()->legLength) << "standing, not collapsed";
  const auto& m = rig.boneMatrices();
  EXPECT_FLOAT_EQ(m[15], 1) << "the rest pose's matrices, not zeros";
  engine.activate(std::make_unique<Scene>(""));
  engine.removeSystem(animation);
}

// A level may give one instance another look: the elephant calf of mission
// 27 is no tusked bull.
TEST(RigContent, ALevelsOverrideGivesTheCalfItsOwnLook) {
  Running r("Level27", true);
  SceneObject* calf = nullptr;
  r.engine().scene().forEach([&](SceneObject& o) {
    if (o.name() == "ElephantChild") calf = &o;
  });
  ASSERT_NE(calf, nullptr);
  const Rig* rig = calf->find<Rig>();
  ASSERT_NE(rig, nullptr);
  ASSERT_NE(rig->bodyLook(), nullptr);
  EXPECT_NE(rig->bodyLook()->file.find("ElephantChild.yaml"), std::string::npos);
  EXPECT_EQ(rig->bodyLook()->horn, BodyLook::Horn::None);
}

// Every prefab with a rig: its controller's states each have a clip, and its
// look and clip files load.
TEST(RigContent, EveryStateOfEveryRiggedCharacterHasAClip) {
  const std::string content = PROWL_CONTENT_DIR;
  int rigged = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(content + "/prefabs")) {
    if (entry.path().extension() != ".yaml") continue;
    const YAML::Node root = YAML::LoadFile(entry.path().string());
    std::string controller, clips, look;
    for (const YAML::Node& c : root["prefab"]["components"]) {
      const auto type = c["type"].as<std::string>();
      if (type == "AnimationStateMachine") controller = c["controller"].as<std::string>();
      if (type == "Rig") clips = c["clips"].as<std::string>(), look = c["look"].as<std::string>();
    }
    if (clips.empty()) continue;
    ++rigged;
    const std::string what = entry.path().filename().string();
    std::vector<SceneError> errors;
    ASSERT_NE(loadRigClipsFile(content + "/" + clips, errors), nullptr) << what;
    const auto set = loadRigClipsFile(content + "/" + clips, errors);
    EXPECT_NE(sharedBodyLook(content + "/" + look), nullptr) << what;
    const auto machine = loadControllerFile(content + "/" + controller, errors);
    ASSERT_NE(machine, nullptr) << what;
    for (const AnimState& s : machine->layers[0].states)
      EXPECT_NE(set->clip(s.name), nullptr)
          << what << ": state \"" << s.name << "\" has no clip in " << clips;
  }
  EXPECT_EQ(rigged, 18) << "the predator and the seventeen species";
  // Looks the levels name for some instances (the elephant calf) load too.
  for (const auto& entry : std::filesystem::directory_iterator(content + "/looks")) {
    if (entry.path().filename() == "shapes.yaml") continue;
    std::vector<SceneError> errors;
    const std::string text = [&] {
      std::ifstream in(entry.path());
      return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    EXPECT_NE(parseBodyLook(text, entry.path().string(), errors), nullptr)
        << (errors.empty() ? entry.path().string() : errors.front().text());
  }
}

struct BadFile {
  const char* what;
  bool clips;  // a clip file, else a look file
  const char* text;
  int line;
  const char* field;
  const char* says;
};

class BadRigFiles : public ::testing::TestWithParam<BadFile> {};

TEST_P(BadRigFiles, NameTheLineAndTheField) {
  const BadFile& b = GetParam();
  std::vector<SceneError> errors;
  const bool loaded = b.clips ? parseRigClips(b.text, "x.yaml", errors) != nullptr
                              : parseBodyLook(b.text, "x.yaml", errors) != nullptr;
  EXPECT_FALSE(loaded) << b.what;
  ASSERT_FALSE(errors.empty()) << b.what;
  EXPECT_EQ(errors[0].file, "x.yaml");
  EXPECT_EQ(errors[0].line, b.line) << b.what << ": " << errors[0].text();
  EXPECT_EQ(errors[0].field, b.field) << b.what << ": " << errors[0].text();
  EXPECT_NE(errors[0].message.find(b.says), std::string::npos) << b.what << ": " << errors[0].text();
}

INSTANTIATE_TEST_SUITE_P(
    Rig, BadRigFiles,
    ::testing::Values(
        BadFile{"misspelt look key", false, "bodyLength: 1\nlegLenght: 0.5\n", 2, "legLenght", "legLength"},
        BadFile{"length not a number", false, "bodyLength: long\n", 1, "bodyLength", "expected a number"},
        BadFile{"negative length", false, "bodyLength: 1\nlegLength: -2\n", 2, "legLength", "0 or more"},
        BadFile{"colour out of range", false, "main: [1.5, 0, 0]\n", 1, "main", "from 0 to 1"},
        BadFile{"unknown coat", false, "coat: tartan\n", 1, "coat", "stripes"},
        BadFile{"unknown bone", true, "clips:\n  Idle:\n    keys:\n      - {at: 0, tial: [0, 0, 0]}\n", 4,
                "tial", "tail"},
        BadFile{"key outside its state", true,
                "clips:\n  Idle:\n    keys:\n      - {at: 1.5, neck: [0, 0, 0]}\n", 4, "at", "from 0 to 1"},
        BadFile{"keys out of order", true,
                "clips:\n  Idle:\n    keys:\n      - {at: 0.5, neck: [1, 0, 0]}\n      - {at: 0.2, neck: [0, "
                "0, 0]}\n",
                5, "neck", "rising"},
        BadFile{"turn of two numbers", true, "clips:\n  Idle:\n    keys:\n      - {at: 0, neck: [1, 0]}\n", 4,
                "neck", "three numbers"},
        BadFile{"gait without feet", true, "gaits:\n  - {name: walk, feet: [0, 0.5]}\n", 2, "feet", "four"},
        BadFile{"gait duty of 1", true, "gaits:\n  - {name: walk, feet: [0, 0.25, 0.5, 0.75], duty: 1}\n", 2,
                "duty", "between"},
        BadFile{"missing base", true, "base: nowhere.yaml\n", 1, "base", "faults"},
        BadFile{"instead of no clip", true, "clips:\n  Idle:\n    instead: {when: onLand, clip: Walk}\n", 1,
                "instead", "no clip here"},
        BadFile{"instead without its parameter", true, "clips:\n  Idle:\n    instead: {clip: Idle}\n", 3,
                "instead", "both"},
        BadFile{"instead of a clip that gives way itself", true,
                "clips:\n  A:\n    instead: {when: x, clip: B}\n  B:\n    instead: {when: x, clip: A}\n", 1,
                "instead", "gives way itself"},
        BadFile{"instead not a map", true, "clips:\n  Idle:\n    instead: Walk\n", 3, "instead", "expected"}),
    [](const ::testing::TestParamInfo<BadFile>& p) {
      std::string n = p.param.what;
      std::replace(n.begin(), n.end(), ' ', '_');
      return n;
    });

}  // namespace
}  // namespace prowl
