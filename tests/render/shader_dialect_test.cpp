// Every scene shader, in every variant, is valid GLSL both as the desktop's
// GL 3.3 core and as the browser's GL ES 3.00, checked by the reference
// compiler's front end (glslangValidator), so a shader that only a desktop
// driver would take fails here rather than in a browser.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/anim/rig.h"
#include "platform/render/gl/shaders.h"

namespace prowl::gl {
namespace {

struct Checked {
  int status = -1;
  std::string log;
};

// Runs the validator on one stage's source; the file's suffix names the stage.
Checked validate(const std::string& source, const char* suffix) {
  static const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("prowl-glsl-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  static int serial = 0;
  const std::filesystem::path file = dir / ("shader" + std::to_string(serial++) + suffix);
  std::ofstream(file) << source;
  Checked out;
  const std::string command = "glslangValidator " + file.string() + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return out;
  std::array<char, 512> buf{};
  while (std::fgets(buf.data(), buf.size(), pipe)) out.log += buf.data();
  out.status = ::pclose(pipe);
  std::filesystem::remove(file);
  return out;
}

bool haveValidator() { return std::system("command -v glslangValidator >/dev/null 2>&1") == 0; }

TEST(ShaderDialect, EveryProgramCompilesAsDesktopAndAsEmbeddedGlsl) {
  ASSERT_TRUE(haveValidator()) << "glslangValidator is missing: tools/setup-deps.sh installs glslang-tools";
  for (const ShaderDialect dialect : {ShaderDialect::Desktop, ShaderDialect::Embedded}) {
    const std::vector<ProgramSource> programs = allScenePrograms(dialect, static_cast<int>(kBoneCount));
    ASSERT_EQ(programs.size(), 12u);  // 8 object variants, 2 depth, the sky, the present
    for (const ProgramSource& p : programs) {
      const char* name = dialect == ShaderDialect::Desktop ? "desktop" : "embedded";
      const Checked vs = validate(p.vertex, ".vert"), fs = validate(p.fragment, ".frag");
      EXPECT_EQ(vs.status, 0) << name << " " << p.label << " vertex:\n" << vs.log;
      EXPECT_EQ(fs.status, 0) << name << " " << p.label << " fragment:\n" << fs.log;
    }
  }
}

// The validator itself must turn away what ES lacks, or the test above
// proves nothing: each of these is fine on a desktop driver and wrong in ES.
TEST(ShaderDialect, TheCheckRejectsWhatEmbeddedGlslLacks) {
  ASSERT_TRUE(haveValidator());
  const std::string es(shaderPrologue(ShaderDialect::Embedded));
  struct Case {
    const char* what;
    std::string source;
  };
  const Case cases[] = {
      {"an int where a float is wanted", es + "out vec4 c;\nvoid main() { float f = 1; c = vec4(f); }\n"},
      {"texture2D in place of texture",
       es + "uniform sampler2D t;\nout vec4 c;\nvoid main() { c = texture2D(t, vec2(0.0)); }\n"},
      {"gl_FragColor in place of an out variable", es + "void main() { gl_FragColor = vec4(1.0); }\n"},
      {"no float precision in a fragment shader",
       "#version 300 es\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n"},
  };
  for (const Case& c : cases) EXPECT_NE(validate(c.source, ".frag").status, 0) << c.what;
}

TEST(ShaderDialect, ThePrologueNamesTheVersionFirst) {
  EXPECT_EQ(std::string(shaderPrologue(ShaderDialect::Desktop)), "#version 330 core\n");
  const std::string es(shaderPrologue(ShaderDialect::Embedded));
  EXPECT_EQ(es.rfind("#version 300 es\nprecision highp float;\n", 0), 0u) << es;
  EXPECT_EQ(buildDialect(), ShaderDialect::Desktop);  // this test binary is a desktop build
  for (const ProgramSource& p : allScenePrograms(ShaderDialect::Embedded, 4)) {
    EXPECT_EQ(p.vertex.rfind(es, 0), 0u) << p.label;
    EXPECT_EQ(p.fragment.rfind(es, 0), 0u) << p.label;
  }
}

}  // namespace
}  // namespace prowl::gl
