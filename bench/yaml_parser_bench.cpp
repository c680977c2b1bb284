// The three YAML parsers Debian offers, on the files the game reads most:
// the five largest shipped scene files and a generated 1,000-object file.
// BM_Parse* only runs each parser over the text (events, nothing built), so
// the parsers compare on their own; BM_LoadShipped is the whole load of a
// scene with the parser the readers use (prefabs, components and all), which
// is what a player waits for; its "nodes" counter is the objects built.
#include <benchmark/benchmark.h>
#include <libfyaml.h>
#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/parser.h>
#include <yaml.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/game_runtime.h"
#include "platform/core/log.h"
#include "platform/scene/scene_file.h"

namespace prowl::bench {
namespace {

// Positions 0 to 4 are the benchmark argument, and 5 stands for the generated text. textOf,
// nameOf, BM_LoadShipped and the DenseRange calls all rely on that split, so a longer list means
// changing the fives there too.
const char* const kShipped[] = {"Level32", "Menu", "Level37", "Level34", "Level36"};

// Binary mode hands the parsers the bytes as they are on disk, without newline conversion.
std::string readText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// 1,000 objects in 250 groups of four, each with a transform, a tag and one
// component with a few fields, as the engine's own loads see them.
const std::string& generatedText() {
  static const std::string text = [] {
    std::ostringstream t;
    t << "scene: Generated\nobjects:\n";
    for (int g = 0; g < 250; ++g) {
      // A group has only a name, a position and children; the tag, rotation and component are on
      // its three props. Group 120 stands at [20, 0, 2].
      t << "  - name: Group" << g << "\n    position: [" << g % 50 << ", 0, " << g / 50 << "]\n"
        << "    children:\n";
      for (int k = 0; k < 3; ++k)
        t << "      - name: Prop" << k << "\n        tag: Prop\n        position: [" << k << ".5, 0, -" << k
          << "]\n        rotation: [0, " << (g * 7 + k) % 360 << ", 0]\n        components:\n"
          << "          - type: BoxCollider\n            size: [1, 2, 1]\n";
    }
    return t.str();
  }();
  return text;
}

// The first call reads all the shipped files and appends the generated text as number 5. The
// vector does not grow after that, so returned references stay valid. The argument must be 0 to 5,
// as the index is not checked.
const std::string& textOf(int which) {
  static std::vector<std::string> texts;
  if (texts.empty()) {
    for (const char* name : kShipped)
      texts.push_back(
          readText(std::filesystem::path(PROWL_CONTENT_DIR) / "scenes" / (std::string(name) + ".yaml")));
    texts.push_back(generatedText());
  }
  return texts[static_cast<std::size_t>(which)];
}

const char* nameOf(int which) { return which < 5 ? kShipped[which] : "generated1000"; }

// Counts what the two functions below count: scalars, aliases and the starts of sequences and
// maps, but no ends. A line such as "position: [0, 0, 1]" makes five: the key, the sequence and
// three numbers.
class CountEvents final : public YAML::EventHandler {
 public:
  std::size_t nodes = 0;
  void OnDocumentStart(const YAML::Mark&) override {}
  void OnDocumentEnd() override {}
  // yaml-cpp reports a null value through its own call, where libyaml sends an ordinary scalar
  // event; without this the totals would differ.
  void OnNull(const YAML::Mark&, YAML::anchor_t) override { ++nodes; }
  void OnAlias(const YAML::Mark&, YAML::anchor_t) override { ++nodes; }
  void OnScalar(const YAML::Mark&, const std::string&, YAML::anchor_t, const std::string&) override {
    ++nodes;
  }
  void OnSequenceStart(const YAML::Mark&, const std::string&, YAML::anchor_t,
                       YAML::EmitterStyle::value) override {
    ++nodes;
  }
  void OnSequenceEnd() override {}
  void OnMapStart(const YAML::Mark&, const std::string&, YAML::anchor_t, YAML::EmitterStyle::value) override {
    ++nodes;
  }
  void OnMapEnd() override {}
};

// The parser reads from a stream, so copying the text into one is part of the measured time. Only
// the first document is handled, while the other two parsers run to the end of the stream, so
// counts are comparable for files holding one document.
std::size_t parseWithYamlCpp(const std::string& text) {
  std::istringstream in(text);
  YAML::Parser parser(in);
  CountEvents events;
  parser.HandleNextDocument(events);
  return events.nodes;
}

std::size_t parseWithLibyaml(const std::string& text) {
  yaml_parser_t parser;
  yaml_parser_initialize(&parser);
  // The parser reads straight from the caller's buffer, so the text has to outlive it.
  yaml_parser_set_input_string(&parser, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  std::size_t nodes = 0;
  for (bool done = false; !done;) {
    yaml_event_t e;
    // Zero means a parse error. No event was delivered then, so the loop ends without one to free
    // and the count so far is returned.
    if (!yaml_parser_parse(&parser, &e)) break;
    nodes += e.type == YAML_SCALAR_EVENT || e.type == YAML_ALIAS_EVENT ||
             e.type == YAML_SEQUENCE_START_EVENT || e.type == YAML_MAPPING_START_EVENT;
    // Has to be read before the event is deleted, since deleting wipes it.
    done = e.type == YAML_STREAM_END_EVENT;
    yaml_event_delete(&e);
  }
  yaml_parser_delete(&parser);
  return nodes;
}

std::size_t parseWithLibfyaml(const std::string& text) {
  fy_parse_cfg cfg{};
  // Keeps the library from printing diagnostics.
  cfg.flags = FYPCF_QUIET;
  fy_parser* parser = fy_parser_create(&cfg);
  fy_parser_set_string(parser, text.data(), text.size());
  std::size_t nodes = 0;
  // A null event ends the loop, both at the end of the stream and on an error.
  while (fy_event* e = fy_parser_parse(parser)) {
    nodes += e->type == FYET_SCALAR || e->type == FYET_ALIAS || e->type == FYET_SEQUENCE_START ||
             e->type == FYET_MAPPING_START;
    // Events belong to the parser that made them, so each goes back before the parser is
    // destroyed.
    fy_parser_event_free(parser, e);
  }
  fy_parser_destroy(parser);
  return nodes;
}

// The parser is a template argument, so each one becomes a benchmark of its own and is called
// directly rather than through a run-time pointer.
template <std::size_t (*Parse)(const std::string&)>
void BM_Parse(benchmark::State& state) {
  // Fetched before the loop, so disk reads stay out of the timing.
  const std::string& text = textOf(static_cast<int>(state.range(0)));
  std::size_t nodes = 0;
  // Marks the result as used, so the compiler cannot drop the parse.
  for (auto _ : state) benchmark::DoNotOptimize(nodes = Parse(text));
  state.SetLabel(nameOf(static_cast<int>(state.range(0))));
  // For the same file the parsers should agree on this number; a lower one points to a parser that
  // stopped early.
  state.counters["nodes"] = static_cast<double>(nodes);
}
BENCHMARK_TEMPLATE(BM_Parse, parseWithYamlCpp)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Parse, parseWithLibyaml)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Parse, parseWithLibfyaml)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

void BM_LoadShipped(benchmark::State& state) {
  Log::setEcho(false);
  app::registerRuntimeClasses();
  ProjectSettings project;
  std::vector<SceneError> errors;
  if (!loadProject(std::string(PROWL_CONTENT_DIR) + "/project.yaml", project, errors)) {
    state.SkipWithError("the project does not load");
    return;
  }
  const int which = static_cast<int>(state.range(0));
  const char* name = nameOf(which);
  std::string file;
  if (which < 5) {
    // The path comes from the project's own entry for the scene, not from a file name built as in
    // textOf.
    const SceneEntry* entry = project.find(name);
    if (!entry) {
      state.SkipWithError("no such scene");
      return;
    }
    file = project.resolve(entry->file);
  } else {
    file = (std::filesystem::temp_directory_path() / "prowl_bench_generated1000.yaml").string();
    // The unnamed stream closes at the end of this statement, so the file is complete before the
    // first load.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << generatedText();
  }
  std::size_t objects = 0;
  for (auto _ : state) {
    // The generated scene goes by the name on its "scene:" line, not by the label shown in the
    // results. Each pass also destroys the scene it loaded, within the measured time.
    std::unique_ptr<Scene> scene = loadSceneFile(file, which < 5 ? name : "Generated", -1, project, errors);
    if (!scene) {
      state.SkipWithError(errors.empty() ? "load failed" : errors.front().text().c_str());
      return;
    }
    objects = scene->objectCount();
  }
  state.SetLabel(name);
  // Comes to 1,000 for the generated file, 250 groups with three props each.
  state.counters["nodes"] = static_cast<double>(objects);
  Log::clear();
}
BENCHMARK(BM_LoadShipped)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace prowl::bench
