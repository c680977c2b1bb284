// The small helpers on one scene: facing, sounds, the keyboard push, the
// depth-write fix and the screenshot key.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "game/misc/audio_play.h"
#include "game/misc/camera_script.h"
#include "game/misc/check_point.h"
#include "game/misc/keyboard_push.h"
#include "game/misc/screenshot_manager.h"
#include "platform/audio/audio_source.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/material.h"
#include "scenery/stage.h"

namespace prowl::stage_test {
namespace {

// Steps the helpers frame by frame in the "misc" scene and checks what they leave on objects,
// bodies, voices, materials and disk. Each test builds its own stage, finds objects by path, sets
// input or state, and runs frames before it looks at a result that needs them. Directions are
// compared through the dot product of unit vectors, which is 1 when they agree and falls as they
// part. The screenshot tests also share a fixture that gives each of them a folder to write into.
float along(const SceneObject& o, Vec3 dir) { return dot(o.transform().forward(), dir.normalized()); }

TEST(CameraScript, FacesTheTargetAndKeepsTheLastFacingWhenItGoes) {
  Stage s("misc");
  SceneObject& looker = s.at("Looker");
  SceneObject& target = s.at("Target");
  struct Row {
    Vec3 target;
    Vec3 facing;
  };
  // Each facing is the target's own direction from the origin, so the rows count on the looker
  // standing there. They need not be unit length, since both uses below normalize them.
  for (const Row& r : {Row{{10, 0, 0}, {1, 0, 0}}, Row{{0, 0, -4}, {0, 0, -1}}, Row{{3, 3, 3}, {1, 1, 1}},
                       Row{{0, -2, 5}, {0, -2, 5}}}) {
    SCOPED_TRACE(testing::Message() << r.target.x << "," << r.target.y << "," << r.target.z);
    target.transform().setPosition(r.target);
    s.frames(1);
    EXPECT_NEAR(along(looker, r.facing), 1, 1e-4);
    // No roll: the view's right stays level, and its up is world up bent
    // only as far as the tilt towards the target needs.
    const Vec3 f = r.facing.normalized();
    // Takes from world up its part along the view, then rescales. For a facing of (0, -2, 5) this
    // gives about (0, 0.93, 0.37). A facing straight up or down would leave a zero vector, so no
    // row has one.
    const Vec3 up = (Vec3::up() - f * dot(Vec3::up(), f)).normalized();
    EXPECT_NEAR(looker.transform().right().y, 0, 1e-5);
    EXPECT_NEAR(dot(looker.transform().up(), up), 1, 1e-5);
  }
  const Quat last = looker.transform().rotation();
  s.engine().destroy(target);
  s.frames(2);
  // Moving the looker shows that it no longer tracks the old spot: from here the last target at
  // (0, -2, 5) lies behind it, and turning to it would change the rotation.
  looker.transform().setPosition({0, 0, 20});
  s.frames(2);
  EXPECT_EQ(looker.transform().rotation(), last);
}

TEST(AudioPlay, EachCallLayersAOneShotOverTheOwnClip) {
  Stage s("misc");
  auto& source = s.get<AudioSource>("Speaker");
  // The source's own clip has to be sounding before the calls, or the voice count below would be
  // one short.
  source.play();
  s.frames(1);
  auto& player = s.get<AudioPlay>("Speaker");
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(s.engine().callMethod(player, "Audio_Play"));
  EXPECT_EQ(source.oneShotsPlayed(), 3);
  EXPECT_EQ(source.activeVoices(), 4);  // the own clip and three overlapping roars
  EXPECT_EQ(source.clip, "sounds/animal_idle.wav");
  int roars = 0;
  // Voices without a clip and the source's own voice are passed over, which leaves just the
  // layered one-shots.
  for (const Voice& v : source.voices())
    if (v.clip && !v.own) {
      ++roars;
      EXPECT_FLOAT_EQ(v.volume, source.volume);
    }
  EXPECT_EQ(roars, 3);
}

// No frame is run, so these are the values as the scene loaded them. The SuperSize of 5 is also
// what the image size in the last screenshot test rests on.
TEST(Helpers, LeftAloneKeepTheirDefaults) {
  Stage s("misc");
  EXPECT_EQ(s.get<CheckPoint>("Marker").pointDist, 0);
  EXPECT_EQ(s.get<KeyboardPush>("Still").speed, 0);
  EXPECT_EQ(s.get<ScreenshotManager>("Shooter").SuperSize, 5);
  EXPECT_EQ(s.get<ScreenshotManager>("Shooter").FileName, "");
}

TEST(KeyboardPush, PushesItsBodyByTheKeyboardAxesOncePerFrame) {
  struct Row {
    const char* what;
    std::vector<int> keys;
    // Speed times the axes: left and right drive x, up and down drive z. Down with right gives
    // (10, 0, -10), so a diagonal is not scaled back to length 10.
    Vec3 force;  // on Pushed, speed 10
  };
  const Row rows[] = {
      {"no input", {}, {0, 0, 0}},
      {"right", {key::Right}, {10, 0, 0}},
      {"left", {key::Left}, {-10, 0, 0}},
      {"up", {key::Up}, {0, 0, 10}},
      {"down and right", {key::Down, key::Right}, {10, 0, -10}},
  };
  for (const Row& r : rows) {
    // A new stage for each row, so neither held keys nor gained speed carry over into the next.
    Stage s("misc");
    auto& pushed = s.get<KeyboardPush>("Pushed");
    auto& still = s.get<KeyboardPush>("Still");
    for (int k : r.keys) s.engine().input().press(k);
    s.frames(1);
    // Added in the frame, consumed by the next frame's step.
    EXPECT_EQ(pushed.rb->pendingForce(), r.force) << r.what;
    // A tenth of the force at speed 10 is the bare axis input, 1 for a held key.
    EXPECT_EQ(pushed.run, r.force * 0.1f) << r.what;
    EXPECT_EQ(still.rb->pendingForce(), Vec3()) << r.what << ": speed 0 pushes with nothing";
    // The keys stay down, so the force is added anew each frame. A step is worth about 0.2 m/s,
    // and the tolerance of 0.3 lets the count be off by one.
    s.frames(25);
    // Half a second of 10 N on 1 kg is 5 m/s.
    const Vec3 v = pushed.rb->velocity();
    EXPECT_NEAR(v.x, r.force.x * 0.5f, 0.3f) << r.what;
    EXPECT_NEAR(v.z, r.force.z * 0.5f, 0.3f) << r.what;
    EXPECT_NEAR(v.y, 0, 1e-4) << r.what;
    EXPECT_EQ(still.rb->velocity(), Vec3()) << r.what;
  }
}

TEST(ShaderFix, WritesDepthOnActiveCopiesAndLeavesTheAssetAlone) {
  Stage s("misc");
  struct Row {
    const char* path;
    bool copied;
    int zWrite;  // on every material it draws with
  };
  // Only the active objects under "Fixed" get copies with depth writing on. The inactive child and
  // the object outside that branch still draw with what they were given.
  for (const Row& r : {Row{"Fixed", true, 1}, Row{"Fixed/On", true, 1}, Row{"Fixed/Off", false, 0},
                       Row{"Elsewhere", false, 0}}) {
    auto& surface = s.get<Surface>(r.path);
    EXPECT_EQ(surface.hasOwnMaterials(), r.copied) << r.path;
    for (std::size_t i = 0; i < surface.materials.size(); ++i)
      EXPECT_EQ(surface.drawnMaterial(i)->getInt("_ZWrite"), r.zWrite) << r.path << " #" << i;
  }
  // The shared asset still reads 0, so the change went into the copies and not into the material
  // other objects may use.
  EXPECT_EQ(s.get<Material>("Assets/Opaque").data().getInt("_ZWrite"), 0);
  // Switched on later, it is not fixed after the fact.
  s.at("Fixed/Off").setActive(true);
  s.frames(1);
  EXPECT_EQ(s.get<Surface>("Fixed/Off").drawnMaterial(0)->getInt("_ZWrite"), 0);
}

class ScreenshotKey : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("prowl-shots-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // The folder is removed but not made again, which lets the headless test take its absence as
    // proof that nothing was written.
    std::filesystem::remove_all(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::filesystem::path folder_;
};

TEST_F(ScreenshotKey, HeadlessHoldingLSaysOnceThatThereIsNoFrame) {
  Stage s("misc", folder_);
  s.engine().input().press(key::L);
  // The key is held for many frames, yet one message is expected: the press counts, not the
  // holding.
  s.frames(30);
  s.engine().input().release(key::L);
  s.frames(2);
  int said = 0;
  for (const LogLine& l : Log::lines())
    if (l.text.starts_with("screen capture: no drawn frame (headless), ") &&
        l.text.ends_with(".png not written"))
      ++said;
  EXPECT_EQ(said, 1);
  EXPECT_FALSE(std::filesystem::exists(folder_));
}

TEST_F(ScreenshotKey, WithAWindowEachPressWritesTheFrameSuperSizedWithoutOverwriting) {
  Stage s("misc", folder_);
  s.render().attachWindow(true);
  s.get<ScreenshotManager>("Shooter").FileName = "hunt_";
  // A 2 x 1 frame: one red pixel, one blue.
  const FrameImage frame{2, 1, {255, 0, 0, 255, 0, 0, 255, 255}};
  for (int press = 0; press < 2; ++press) {
    s.engine().input().press(key::L);
    s.frames(3);  // held: still one capture
    s.engine().input().release(key::L);
    // The frame is handed over after the key is up, and no step follows the last one, so its file
    // must be written by the time this returns.
    s.render().setFrame(frame);
  }
  // Fatal on a mismatch, because the last check indexes both entries.
  ASSERT_EQ(s.render().written().size(), 2u);
  for (const auto& p : s.render().written()) {
    EXPECT_EQ(p.parent_path(), folder_);
    EXPECT_TRUE(p.filename().string().starts_with("hunt_")) << p;
    EXPECT_EQ(p.extension(), ".png");
    ASSERT_TRUE(std::filesystem::exists(p));
    // IHDR: width and height are five times the frame's.
    std::ifstream in(p, std::ios::binary);
    // A PNG opens with an 8-byte signature, then the IHDR chunk's length and type, 4 bytes each.
    // Width therefore sits at bytes 16 to 19 and height at 20 to 23, highest byte first.
    std::vector<unsigned char> head(24);
    in.read(reinterpret_cast<char*>(head.data()), 24);
    EXPECT_EQ(head[1], 'P');
    EXPECT_EQ((head[16] << 24) | (head[17] << 16) | (head[18] << 8) | head[19], 10);
    EXPECT_EQ((head[20] << 24) | (head[21] << 16) | (head[22] << 8) | head[23], 5);
  }
  // Two presses in quick succession with the same prefix must still get different names, or the
  // second would replace the first.
  EXPECT_NE(s.render().written()[0], s.render().written()[1]);
}

}  // namespace
}  // namespace prowl::stage_test
