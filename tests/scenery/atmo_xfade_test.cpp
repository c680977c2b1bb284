// The sky, sun and fog cross-fade: creation values, who sets it off, where
// it ends after fadeTime, and how the two fades hand over.
#include <gtest/gtest.h>

#include <vector>

#include "game/scenery/atmo_xfade.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "scenery/stage.h"

namespace prowl::stage_test {
namespace {

struct World {
  Color tint;
  Color light;
  float intensity;
  bool fogOn;
  Color fog;
  float density;
};

World look(Stage& s) {
  const Fog& f = s.render().fog();
  return {s.get<Material>("Sky").data().color("_Tint"),
          s.get<Light>("Sun").color,
          s.get<Light>("Sun").intensity,
          f.enabled,
          f.color,
          f.density};
}

void expectNear(Color got, Color want, const char* what) {
  EXPECT_NEAR(got.r, want.r, 1e-6) << what;
  EXPECT_NEAR(got.g, want.g, 1e-6) << what;
  EXPECT_NEAR(got.b, want.b, 1e-6) << what;
  EXPECT_NEAR(got.a, want.a, 1e-6) << what;
}

// The intensity rounds onto its bound a step or two before t reaches 1 and
// ends the fade there, so the colours stop a hair short of their targets.
void expectWorld(const World& got, const World& want, const char* what) {
  expectNear(got.tint, want.tint, what);
  expectNear(got.light, want.light, what);
  EXPECT_FLOAT_EQ(got.intensity, want.intensity) << what;
  EXPECT_EQ(got.fogOn, want.fogOn) << what;
  expectNear(got.fog, want.fog, what);
  EXPECT_NEAR(got.density, want.density, 1e-6) << what;
}

const Color kGrey{0.5f, 0.5f, 0.5f, 1};
const Color kBlack{0, 0, 0, 1};
const World kBright{kGrey, kGrey, 0.85f, true, kGrey, 0.004f};
const World kDark{kBlack, kBlack, 0.2f, true, kBlack, 0.02f};

void move(Stage& s, const char* who, Vec3 to, int frames = 1) {
  s.at(who).transform().setPosition(to);
  s.frames(frames);
}

TEST(AtmoXfade, CreationBrightensColoursAndSwitchesFogOnLeavingAmountsAlone) {
  Stage s("atmo");
  // Intensity 0.85 and density 0.004 come from the scene, not from creation.
  expectWorld(look(s), kBright, "created");
  EXPECT_FLOAT_EQ(s.get<AtmoXfade>("Cave").curIntensity, 0.85f);
}

TEST(AtmoXfade, OnlyTheColliderWithThePlayerMaterialStartsAFade) {
  struct Row {
    const char* who;
    bool fades;
  };
  for (const Row& r : {Row{"Deer", false}, Row{"Rock", false}, Row{"Player", true}}) {
    Stage s("atmo");
    move(s, r.who, {0, 0, 0}, 2);
    auto& fade = s.get<AtmoXfade>("Cave");
    EXPECT_EQ(fade.fadeState == AtmoXfade::FadeState::FadeDark, r.fades) << r.who;
    EXPECT_EQ(s.engine().runningRoutines(), r.fades ? 1u : 0u) << r.who;
    EXPECT_EQ(look(s).tint == kGrey, !r.fades) << r.who;
    move(s, r.who, {30, 0, 0}, 2);
    EXPECT_EQ(fade.fadeState, AtmoXfade::FadeState::FadeBright) << r.who;
  }
}

TEST(AtmoXfade, AfterFadeTimeEveryTargetIsReachedAndTheFadeEnds) {
  Stage s("atmo");
  auto& fade = s.get<AtmoXfade>("Cave");
  move(s, "Player", {0, 0, 0});
  // Slow at first: the first steps, at t near 0, hardly change anything.
  s.frames(1);
  const World early = look(s);
  EXPECT_GT(early.intensity, 0.849f);
  EXPECT_LT(early.intensity, 0.85f);
  EXPECT_GT(early.tint.r, 0.49f);
  s.frames(98);  // fadeTime is 2 s
  expectWorld(look(s), kDark, "dark after fadeTime");
  s.frames(3);
  EXPECT_EQ(s.engine().runningRoutines(), 0u);
  EXPECT_FLOAT_EQ(fade.curIntensity, 0.2f);

  // Already at the bound: a new dark fade ends at once, without a step.
  s.engine().startRoutine(fade, fade.FadeDark());
  EXPECT_EQ(s.engine().runningRoutines(), 0u);
  expectWorld(look(s), kDark, "no step at the bound");

  move(s, "Player", {30, 0, 0});
  s.frames(100);
  expectWorld(look(s), kBright, "bright after fadeTime");
  s.frames(3);
  EXPECT_EQ(s.engine().runningRoutines(), 0u);
}

TEST(AtmoXfade, LeavingHalfwayStopsTheDarkFadeAndBrightensFromThere) {
  Stage s("atmo");
  move(s, "Player", {0, 0, 0}, 50);
  const World half = look(s);
  EXPECT_LT(half.intensity, 0.8f);
  EXPECT_GT(half.intensity, 0.2f);
  move(s, "Player", {30, 0, 0}, 2);
  EXPECT_EQ(s.engine().runningRoutines(), 1u) << "the dark fade ended at its next step";
  EXPECT_GT(look(s).intensity, half.intensity - 1e-3f);
  s.frames(100);
  expectWorld(look(s), kBright, "back to bright");
}

TEST(AtmoXfade, FieldsLeftAloneKeepTheirDefaultsAndADesignerCanSetItDark) {
  Stage s("atmo_defaults");
  const auto& fade = s.get<AtmoXfade>("Cave");
  struct Row {
    const char* field;
    Color got, want;
  };
  const Row colours[] = {{"skyBright", fade.skyBright, kGrey},     {"skyDark", fade.skyDark, kBlack},
                         {"lightBright", fade.lightBright, kGrey}, {"lightDark", fade.lightDark, kBlack},
                         {"fogBright", fade.fogBright, kGrey},     {"fogDark", fade.fogDark, kBlack}};
  for (const Row& r : colours) EXPECT_EQ(r.got, r.want) << r.field;
  EXPECT_FLOAT_EQ(fade.minLightIntensity, 0.2f);
  EXPECT_FLOAT_EQ(fade.maxLightIntensity, 0.85f);
  EXPECT_TRUE(fade.useRenderFog);
  EXPECT_FLOAT_EQ(fade.minFog, 0.004f);
  EXPECT_FLOAT_EQ(fade.maxFog, 0.02f);
  EXPECT_EQ(fade.fadeState, AtmoXfade::FadeState::FadeBright);
  EXPECT_FLOAT_EQ(fade.fadeTime, 80);
  EXPECT_EQ(s.get<AtmoXfade>("Hollow").fadeState, AtmoXfade::FadeState::FadeDark)
      << "as the scene file sets it";
}

// What the player sees of a cave whose fadeTime was left alone, frame by
// frame until its fade is long over, against the same cave set to `fadeTime`.
std::vector<World> darkening(float fadeTime, bool set) {
  Stage s("atmo_defaults");
  if (set) s.get<AtmoXfade>("Cave").fadeTime = fadeTime;
  move(s, "Player", {0, 0, 0});
  std::vector<World> seen;
  for (int f = 0; f < 30 * 50; ++f) {
    seen.push_back(look(s));
    s.frames(1);
  }
  EXPECT_EQ(s.engine().runningRoutines(), 0u) << "the fade is over";
  EXPECT_FLOAT_EQ(s.get<Light>("Sun").intensity, 0.2f);
  return seen;
}

bool same(const World& a, const World& b) {
  return a.tint == b.tint && a.light == b.light && a.intensity == b.intensity && a.fog == b.fog &&
         a.density == b.density;
}

TEST(AtmoXfade, LeftAloneTheFadeRunsAsOneOfEightySeconds) {
  const std::vector<World> alone = darkening(0, false);
  const std::vector<World> eighty = darkening(80, true);
  const std::vector<World> sixty = darkening(60, true);
  int differs = 0;
  for (std::size_t f = 0; f < alone.size(); ++f) {
    EXPECT_TRUE(same(alone[f], eighty[f])) << "frame " << f;
    differs += !same(alone[f], sixty[f]);
  }
  // A shorter fade would have been told apart: it darkens faster.
  EXPECT_GT(differs, 100);
}

TEST(AtmoXfade, WithoutRenderFogTheFogIsSwitchedOffAndNeverTouched) {
  Stage s("atmo_nofog");
  const Fog& fog = s.render().fog();
  EXPECT_FALSE(fog.enabled);
  move(s, "Player", {0, 0, 0}, 60);
  EXPECT_FLOAT_EQ(s.get<Light>("Sun").intensity, 0.2f);
  EXPECT_FALSE(fog.enabled);
  EXPECT_EQ(fog.color, (Color{0.7f, 0.7f, 0.7f, 1}));
  EXPECT_FLOAT_EQ(fog.density, 0.03f);
}

}  // namespace
}  // namespace prowl::stage_test
