// The GLSL of the scene's programs, one body a shader for every GL the game
// runs on: the desktop's GL 3.3 core and the browser's GL ES 3.0 differ only
// in the first lines (the version, and the precision ES asks for), which
// the build picks. A program's variant switches (shadowed, textured,
// skinned) are defines after those lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace prowl::gl {

enum class ShaderDialect { Desktop, Embedded };

// The dialect of the GL this build draws with.
constexpr ShaderDialect buildDialect() {
#ifdef __EMSCRIPTEN__
  return ShaderDialect::Embedded;
#else
  return ShaderDialect::Desktop;
#endif
}

// The lines every shader of `dialect` starts with.
std::string_view shaderPrologue(ShaderDialect dialect);

struct ProgramSource {
  std::string label;  // names the program and its variant in build errors
  std::string vertex, fragment;
};

// The lit object program, in the variant with the given switches; `bones`
// is the size of a skinned body's bone array.
ProgramSource objectProgram(ShaderDialect dialect, bool skinned, bool shadowed, bool textured, int bones);
// Depth only, for the shadow map.
ProgramSource depthProgram(ShaderDialect dialect, bool skinned, int bones);
// The sky behind everything, worked out from the view ray at the corners of a
// grid over the screen: drawn as kSkyColumns * kSkyRows * 6 vertices, with
// no vertex data.
inline constexpr int kSkyColumns = 8, kSkyRows = 48;
ProgramSource skyProgram(ShaderDialect dialect);
// A frame drawn smaller shown on the whole of a bigger one, its pixels
// repeated rather than filtered.
ProgramSource presentProgram(ShaderDialect dialect);

// Every program and variant the scene renderer builds.
std::vector<ProgramSource> allScenePrograms(ShaderDialect dialect, int bones);

}  // namespace prowl::gl
