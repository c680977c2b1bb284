// The render data the scenery writes: per-object copies, properties and
// keywords, the colour helpers, and the fog and lights in the run dump.
#include <gtest/gtest.h>

#include "platform/core/json.h"
#include "platform/core/report.h"
#include "platform/render/color.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "scenery/stage.h"

namespace prowl::stage_test {
namespace {

TEST(ColourHelpers, GammaCurveBlendsAndEases) {
  struct Gamma {
    float in, out;
  };
  // Negative input is held at 0, but input above 1 is not capped and comes out above 1. The 0.002
  // case sits on the straight part of the curve near black, where the slope is 12.92.
  for (const Gamma& g : {Gamma{0, 0}, Gamma{-0.52f, 0}, Gamma{0.002f, 0.02584f}, Gamma{0.5f, 0.735357f},
                         Gamma{1, 1}, Gamma{3.51f, 1.72518f}})
    EXPECT_NEAR(linearToGamma(g.in), g.out, 1e-4) << g.in;
  struct Blend {
    float t;
    Color out;
  };
  const Color a{0, 0, 0, 0}, b{1, 0.5f, 0.25f, 1};
  // t is held to 0..1, so -1 gives a and 7 gives b. Alpha is blended like the other channels.
  for (const Blend& r :
       {Blend{-1, a}, Blend{0, a}, Blend{0.5f, {0.5f, 0.25f, 0.125f, 0.5f}}, Blend{1, b}, Blend{7, b}})
    EXPECT_EQ(lerp(a, b, r.t), r.out) << r.t;
  struct Ease {
    float t, out;
  };
  // The range runs downwards from 2 to 1, and t outside 0..1 stays at the nearer end. At 0.5 the
  // weight is 3 * 0.25 - 2 * 0.125 = 0.5, giving 1.5.
  for (const Ease& e : {Ease{-1, 2}, Ease{0, 2}, Ease{0.5f, 1.5f}, Ease{1, 1}, Ease{3, 1}})
    EXPECT_FLOAT_EQ(smoothstep(2, 1, e.t), e.out) << e.t;
  EXPECT_EQ((Color{1, 0, 0, 1} * 0.5f), (Color{0.5f, 0, 0, 0.5f}));
}

TEST(Surface, CopiesLeaveTheAssetAndOtherUsersAlone) {
  Stage s("misc");
  auto& asset = s.get<Material>("Assets/Opaque");
  auto& elsewhere = s.get<Surface>("Elsewhere");
  EXPECT_EQ(elsewhere.drawnMaterial(0), &asset.data()) << "drawn with the asset until copied";
  // Asking for the own material is what makes the copy; from here on the surface draws with it
  // instead of the asset.
  MaterialData& own = elsewhere.ownMaterial();
  EXPECT_EQ(elsewhere.drawnMaterial(0), &own);
  EXPECT_EQ(own.name, "Opaque (Instance)");
  own.setColor("_EmissionColor", {1, 0, 0, 1});
  own.setFloat("_Glossiness", 0.25f);
  own.setTexture("_EmissionMap", "textures/x.png");
  own.setTextureOffset("_MainTex", {0, 2.5f});
  own.enableKeyword("_EMISSION");
  // Enabling a keyword twice must keep a single entry, so that one disable below clears it.
  own.enableKeyword("_EMISSION");
  EXPECT_EQ(own.keywords().size(), 1u);
  EXPECT_EQ(own.color("_EmissionColor"), (Color{1, 0, 0, 1}));
  EXPECT_FLOAT_EQ(own.getFloat("_Glossiness"), 0.25f);
  EXPECT_EQ(own.texture("_EmissionMap"), "textures/x.png");
  EXPECT_EQ(own.textureOffset("_MainTex"), (TextureOffset{0, 2.5f}));
  own.disableKeyword("_EMISSION");
  EXPECT_FALSE(own.isKeywordEnabled("_EMISSION"));
  // The asset is read only after every write to the copy, so a value leaking through would show
  // here.
  const MaterialData& shared = asset.data();
  EXPECT_EQ(shared.color("_EmissionColor"), (Color{0, 0, 0, 1}));
  EXPECT_EQ(shared.texture("_EmissionMap"), "");
  EXPECT_EQ(shared.textureOffset("_MainTex"), TextureOffset{});
}

TEST(RenderDump, FogAndLightsSections) {
  Stage s("atmo");
  JsonWriter w(false);
  Report::writeAll(w, s.engine());
  const std::string dump = w.str();
  // The text is matched literally, so key order, number format and the lack of spaces all count.
  EXPECT_NE(dump.find(R"("fog":{"enabled":true,"density":0.004,"color":[0.5,0.5,0.5,1]})"), std::string::npos)
      << dump;
  // The closing bracket right after the Sun entry also pins it as the only light listed.
  EXPECT_NE(dump.find(R"("lights":[{"path":"Sun","intensity":0.85,"color":[0.5,0.5,0.5,1]}])"),
            std::string::npos)
      << dump;
}

}  // namespace
}  // namespace prowl::stage_test
