// What the window shows: small scenes drawn by the scene renderer into an
// offscreen frame and read back. Needs a display (CI runs these under Xvfb
// with a software GL); without one they are skipped with the reason. Every
// drawn frame is kept as a PNG under the build's test artifacts.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/game_runtime.h"
#include "game/scenery/atmo_xfade.h"
#include "platform/core/log.h"
#include "platform/render/gl/gl.h"
#include "platform/render/gl/scene_renderer.h"
#include "platform/render/material.h"
#include "platform/render/render_world.h"
#include "platform/render/screen_capture.h"
#include "platform/window/gl_window.h"
#include "render/drawn_frame.h"
#include "support/scene_lookup.h"

namespace prowl {
namespace {

using test::Drawn;
using test::expectColor;
using test::kHeight;
using test::kWidth;
using test::Rgb;

TEST(SceneDraw, SkyShowsItsTintAndTheFogOwnsTheHorizon) {
  SKIP_WITHOUT_DISPLAY();
  Drawn d("sky");
  RenderWorld& rw = *d.engine().system<RenderWorld>();
  Material& sky = test::componentAt<Material>(d.engine(), "World/Sky");
  struct Case {
    const char* name;
    bool fog;
    Color tint;
  };
  for (const Case& c : {Case{"sky_default_tint", false, sky.data().color("_Tint")},
                        Case{"sky_dark_red_tint", false, {0.5f, 0.1f, 0.1f, 1}},
                        Case{"sky_fog_on", true, {0.1f, 0.2f, 0.7f, 1}}}) {
    sky.data().setColor("_Tint", c.tint);
    rw.fog().enabled = c.fog;
    d.draw(c.name);
    const Rgb top = d.mean(0, 0, 1, 0.03f);
    // The pixel rows on either side of the middle are the horizon.
    const Rgb horizon = d.mean(0, 0.49f, 1, 0.51f);
    if (c.fog) {
      expectColor(horizon, rw.fog().color, 4, std::string(c.name) + ": horizon is the fog colour");
      // Thick fog (density 0.01) covers most of the sky too.
      EXPECT_GT(top.r, top.b) << c.name << ": fog red over a blue tint";
    } else {
      expectColor(top, c.tint, 4, std::string(c.name) + ": top of the frame is the tint");
      EXPECT_GT(horizon.luma(), top.luma()) << c.name << ": the sky pales towards the horizon";
    }
  }
}

TEST(SceneDraw, WindowFramebufferGetsTheSameFrameAtEveryPreset) {
  SKIP_WITHOUT_DISPLAY();
  Drawn d("sky");
  const Color tint = test::componentAt<Material>(d.engine(), "World/Sky").data().color("_Tint");
  for (int preset = 0; preset < 3; ++preset) {
    d.engine().quality().select(preset, true);
    const FrameImage& f = d.drawToWindow("window_" + d.engine().quality().currentName());
    ASSERT_EQ(f.width, d.window().width());
    const std::uint8_t* top = &f.rgba[static_cast<std::size_t>(f.width / 2) * 4];
    EXPECT_NEAR(top[0], tint.r * 255, 4) << preset;
    EXPECT_NEAR(top[1], tint.g * 255, 4) << preset;
    EXPECT_NEAR(top[2], tint.b * 255, 4) << preset;
  }
}

TEST(SceneDraw, ZebraStripesEmissionAndObjectsComingAndGoing) {
  SKIP_WITHOUT_DISPLAY();
  Drawn d("subjects");
  d.draw("subjects_plain");
  int dark = 0, light = 0;
  d.forPixels(0.22f, 0.35f, 0.5f, 0.75f, [&](Rgb c) {
    dark += c.luma() < 60;
    light += c.luma() > 170;
  });
  EXPECT_GT(dark, 30) << "black stripes on the zebra";
  EXPECT_GT(light, 30) << "white stripes on the zebra";
  // Neither shade is in the empty sky.
  int skyOdd = 0;
  d.forPixels(0, 0, 1, 0.15f, [&](Rgb c) { skyOdd += c.luma() < 60 || c.luma() > 170; });
  EXPECT_EQ(skyOdd, 0);

  const Rgb before = d.mean(0.62f, 0.45f, 0.68f, 0.55f);
  Surface& glow = test::componentAt<Surface>(d.engine(), "Glow");
  glow.ownMaterial().enableKeyword("_EMISSION");
  d.draw("subjects_emission");
  const Rgb after = d.mean(0.62f, 0.45f, 0.68f, 0.55f);
  EXPECT_GT(after.luma(), before.luma() + 100) << "emission adds its colour";
  EXPECT_GT(d.renderer().lastFrame().objectsDrawn, 1);

  // Destroyed, the cube is gone; a zebra copied into its place shows instead.
  const Rgb sky = d.mean(0.88f, 0.45f, 0.94f, 0.55f);  // open sky at the same height
  d.engine().destroy(test::objectAt(d.engine(), "Glow"));
  d.engine().frame(0.02);
  d.draw("subjects_destroyed");
  const Rgb gone = d.mean(0.62f, 0.45f, 0.68f, 0.55f);
  EXPECT_LT(gone.luma(), after.luma() - 50);
  EXPECT_NEAR(gone.b, sky.b, 6) << "sky where the cube was";
  SceneObject& copy = d.engine().instantiate(test::objectAt(d.engine(), "Zebra"));
  copy.transform().setPosition({2.6f, 0, 0});
  d.draw("subjects_copied");
  dark = light = 0;
  d.forPixels(0.55f, 0.35f, 0.85f, 0.75f, [&](Rgb c) {
    dark += c.luma() < 60;
    light += c.luma() > 170;
  });
  EXPECT_GT(dark, 30) << "the copied zebra is drawn";
  EXPECT_GT(light, 30) << "the copied zebra is drawn";
}

TEST(SceneDraw, WaterFillsTheLowHalfOfItsBasin) {
  SKIP_WITHOUT_DISPLAY();
  Drawn d("lake");
  d.draw("lake");
  const Rgb west = d.mean(0.1f, 0.3f, 0.4f, 0.7f), east = d.mean(0.6f, 0.3f, 0.9f, 0.7f);
  EXPECT_GT(west.b, west.g) << "water over the low ground";
  EXPECT_GT(east.g, east.b) << "grass on the high ground";
}

TEST(SceneDraw, MainTextureAndItsOffsetPaintTheSurface) {
  SKIP_WITHOUT_DISPLAY();
  Drawn d("textured", true);
  MaterialData& painted = test::componentAt<Surface>(d.engine(), "Panel").ownMaterial();
  struct Case {
    float offset;
    bool white;
  };
  // The panel's middle samples the texture near u = 0 before the offset.
  for (const Case& c : {Case{0.25f, false}, Case{0.75f, true}, Case{1.25f, false}}) {
    painted.setTextureOffset("_MainTex", {c.offset, 0});
    d.draw("textured_offset_" + std::to_string(static_cast<int>(c.offset * 100)));
    const Rgb panel = d.mean(0.39f, 0.47f, 0.41f, 0.53f);
    if (c.white)
      EXPECT_GT(panel.luma(), 150) << c.offset;
    else
      EXPECT_LT(panel.luma(), 20) << c.offset;
  }
  // A texture file that is not there leaves the material's own colour.
  const Rgb plain = d.mean(0.59f, 0.47f, 0.61f, 0.53f);
  EXPECT_GT(plain.luma(), 150);
  EXPECT_FALSE(Log::mentions("no-such-texture"));
}

TEST(SceneDraw, QualityPresetsChangeScaleShadowsAndSamples) {
  SKIP_WITHOUT_DISPLAY();
  Drawn d("subjects");
  struct Case {
    int preset;
    int width;
    bool shadows;
    bool multisampled;
  };
  // No preset multisamples: it cost the top preset four times the middle's
  // pixel work on a software renderer.
  for (const Case& c : {Case{0, 160, false, false}, Case{1, 320, true, false}, Case{2, 320, true, false}}) {
    d.engine().quality().select(c.preset, true);
    const FrameImage& image = d.draw("quality_" + d.engine().quality().currentName());
    const SceneRenderer::FrameInfo& f = d.renderer().lastFrame();
    EXPECT_EQ(f.renderWidth, c.width) << c.preset;
    EXPECT_EQ(f.shadows, c.shadows) << c.preset;
    EXPECT_EQ(f.samples > 1, c.multisampled) << c.preset;
    // Half size is shown unfiltered: every two by two block of the frame is
    // one colour, where a filtered scale-up blends neighbours at each edge.
    int blended = 0, edges = 0;
    for (int y = 0; y + 1 < image.height; y += 2)
      for (int x = 0; x + 1 < image.width; x += 2) {
        const auto at = [&](int dx, int dy) {
          const std::size_t i = (static_cast<std::size_t>(y + dy) * static_cast<std::size_t>(image.width) +
                                 static_cast<std::size_t>(x + dx)) *
                                4;
          return image.rgba[i] | image.rgba[i + 1] << 8 | image.rgba[i + 2] << 16;
        };
        const bool same = at(0, 0) == at(1, 0) && at(0, 0) == at(0, 1) && at(0, 0) == at(1, 1);
        blended += same ? 0 : 1;
        if (x + 2 < image.width) edges += at(1, 0) != at(2, 0) ? 1 : 0;
      }
    if (c.width * 2 == image.width) {
      EXPECT_EQ(blended, 0) << c.preset;
      EXPECT_GT(edges, 100) << c.preset << ": the frame shows something to tell";
    } else {
      EXPECT_GT(blended, 100) << c.preset << ": at full size neighbours differ";
    }
  }
}

// A cave's cross-fade as the window shows it: outside, the bright haze sits
// at the horizon; once the player's body has been inside for the fade's
// time, the horizon is the fade's dark fog colour.
TEST(SceneDraw, TheCaveFadeTurnsTheHorizonToItsDarkFog) {
  SKIP_WITHOUT_DISPLAY();
  Drawn d("atmo");
  const RenderWorld& rw = *d.engine().system<RenderWorld>();
  const auto& fade = test::componentAt<AtmoXfade>(d.engine(), "Cave");
  for (int i = 0; i < 5; ++i) d.engine().frame(0.02);
  ASSERT_TRUE(rw.fog().enabled) << "the fade takes over the scene's fog";
  d.draw("atmo_outside");
  expectColor(d.mean(0, 0.49f, 1, 0.51f), fade.fogBright, 6, "outside: the haze at the horizon");
  const Rgb groundOutside = d.mean(0, 0, 1, 0.2f);

  test::objectAt(d.engine(), "Player").transform().setPosition({0, 1, 30});
  for (int i = 0; i < 150; ++i) d.engine().frame(0.02);  // 3 s, past the 2 s fade
  EXPECT_NEAR(rw.fog().density, fade.maxFog, 1e-4f);
  d.draw("atmo_inside");
  expectColor(d.mean(0, 0.49f, 1, 0.51f), fade.fogDark, 6, "inside: the dark fog at the horizon");
  // The near ground takes on the fog as well.
  const Rgb groundInside = d.mean(0, 0, 1, 0.2f);
  auto offFog = [&](Rgb c) {
    return std::fabs(c.r - fade.fogDark.r * 255) + std::fabs(c.g - fade.fogDark.g * 255) +
           std::fabs(c.b - fade.fogDark.b * 255);
  };
  EXPECT_LT(offFog(groundInside), offFog(groundOutside) * 0.8f);
}

}  // namespace
}  // namespace prowl
