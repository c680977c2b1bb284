// Screenshot sizes: a frame the window drew at the super size is written as
// it is; one drawn smaller (the GL's or the pixel budget's limit) is
// enlarged to the size asked for by repeating its nearest pixels.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/core/engine.h"
#include "platform/render/render_world.h"
#include "window/stored_png.h"

namespace prowl::window_test {
namespace {

namespace fs = std::filesystem;

// A frame of w x h whose pixel (x, y) is (x, y, 7, 255), so where each
// written pixel came from can be read off it.
FrameImage coordinates(int w, int h) {
  FrameImage f{w, h, {}};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      f.rgba.insert(f.rgba.end(), {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7, 255});
  return f;
}

TEST(CaptureSize, FramesAtTheSuperSizeAreKeptAndSmallerOnesEnlarged) {
  struct Row {
    const char* what;
    int drawnW, drawnH;  // the frame the window handed over, for a 4 x 2 screen
    int superSize;
    // For a written pixel (x, y) the frame pixel it shows.
    int (*sourceX)(int), (*sourceY)(int);
  };
  const Row rows[] = {
      {"drawn at 2x", 8, 4, 2, [](int x) { return x; }, [](int y) { return y; }},
      {"screen-sized, 3x asked", 4, 2, 3, [](int x) { return x / 3; }, [](int y) { return y / 3; }},
      {"drawn at 3x, 5x asked", 12, 6, 5, [](int x) { return x * 12 / 20; },
       [](int y) { return y * 6 / 10; }},
  };
  const fs::path folder = fs::temp_directory_path() / "prowl-capture-size";
  for (const Row& r : rows) {
    fs::remove_all(folder);
    Engine engine;
    RenderWorld world(folder);
    engine.addSystem(world);
    world.attachWindow(true);
    world.setScreenSize(4, 2);
    ASSERT_TRUE(world.requestCapture("shot.png", r.superSize));
    EXPECT_EQ(world.wantedSuperSize(), r.superSize);
    world.setFrame(coordinates(r.drawnW, r.drawnH));
    EXPECT_EQ(world.wantedSuperSize(), 0);
    ASSERT_EQ(world.written().size(), 1u) << r.what;
    const FrameImage png = readStoredPng(world.written()[0]);
    ASSERT_EQ(png.width, 4 * r.superSize) << r.what;
    ASSERT_EQ(png.height, 2 * r.superSize) << r.what;
    ASSERT_EQ(png.rgba.size(), static_cast<std::size_t>(png.width * png.height * 4));
    for (int y = 0; y < png.height; ++y)
      for (int x = 0; x < png.width; ++x) {
        const std::uint8_t* p = &png.rgba[static_cast<std::size_t>((y * png.width + x) * 4)];
        ASSERT_EQ(p[0], r.sourceX(x)) << r.what << " at " << x << "," << y;
        ASSERT_EQ(p[1], r.sourceY(y)) << r.what << " at " << x << "," << y;
      }
    engine.removeSystem(world);
  }
  fs::remove_all(folder);
}

}  // namespace
}  // namespace prowl::window_test
