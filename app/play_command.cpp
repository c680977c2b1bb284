#include "app/play_command.h"

#include <SDL.h>
#include <unistd.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <emscripten/html5.h>
#endif

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <ostream>

#include "app/bot.h"
#include "app/command_support.h"
#include "app/game_runtime.h"
#include "app/option_reader.h"
#include "app/run_command.h"
#include "platform/core/engine.h"
#include "platform/core/file_writer.h"
#include "platform/core/log.h"
#include "platform/input/script.h"
#include "platform/prefs/preference_store.h"
#include "platform/render/gl/gl.h"
#include "platform/render/gl/scene_renderer.h"
#include "platform/render/gl/ui_renderer.h"
#include "platform/render/render_world.h"
#include "platform/render/screen_capture.h"
#include "platform/ui/button.h"
#include "platform/ui/font.h"
#include "platform/ui/group_switches.h"
#include "platform/ui/pointer_router.h"
#include "platform/ui/ui_drawing.h"
#include "platform/ui/ui_rect.h"
#include "platform/window/gl_window.h"
#include "platform/window/sdl_input.h"

namespace prowl::app {

namespace {

// Baked once; labels of other sizes scale these glyphs, so bake near the
// largest text the menus use.
constexpr float kFontPixelHeight = 48;

// Frame times in a fixed histogram of 0.1 ms buckets up to 1 s, so keeping
// them costs nothing per frame however long the game runs.
class FrameTimes {
 public:
  void add(double seconds) {
    const double ms = seconds * 1000;
    const auto bucket = static_cast<std::size_t>(std::clamp(ms * 10, 0.0, double(kBuckets - 1)));
    ++counts_[bucket];
    ++n_;
    sum_ += ms;
    worst_ = std::max(worst_, ms);
  }
  [[nodiscard]] std::uint64_t count() const { return n_; }
  [[nodiscard]] double mean() const { return n_ ? sum_ / static_cast<double>(n_) : 0; }
  [[nodiscard]] double worst() const { return worst_; }
  // The bucket's upper edge at which `fraction` of the frames are done.
  [[nodiscard]] double percentile(double fraction) const {
    const auto want = static_cast<std::uint64_t>(fraction * static_cast<double>(n_));
    std::uint64_t seen = 0;
    for (std::size_t i = 0; i < kBuckets; ++i) {
      seen += counts_[i];
      if (seen > want || seen == n_) return static_cast<double>(i + 1) / 10;
    }
    return worst_;
  }

 private:
  static constexpr std::size_t kBuckets = 10000;
  std::array<std::uint64_t, kBuckets> counts_{};
  std::uint64_t n_ = 0;
  double sum_ = 0, worst_ = 0;
};

bool parseSize(const std::string& text, int& out) {
  std::uint64_t n = 0;
  if (!parseCount(text, n) || n < 16 || n > 16384) return false;
  out = static_cast<int>(n);
  return true;
}

}  // namespace

void printPlayHelp(std::ostream& out) {
  const std::string prefs = PreferenceStore::defaultPath().string();
  out << "usage: prowl play [options]\n"
         "\n"
         "Plays the game in a window, in real time, with sound. The mouse or a touch\n"
         "presses the on-screen buttons and the stick; only the actions that apply\n"
         "now show. Leaving the window for another pauses a level too; Enter presses\n"
         "Resume on the pause menu. Closing the window ends the game.\n"
         "\n"
         "controls:             keys                 game controller\n"
         "  steer               arrows or WASD       left stick, the pad's cross\n"
         "  look round          drag on the free     right stick\n"
         "                      screen, or with the\n"
         "                      right mouse button\n"
         "  attack              space                A\n"
         "  swipe               F or X               B\n"
         "  run on, off         shift                X\n"
         "  creep on, off       C                    left shoulder\n"
         "  jump                J                    Y\n"
         "  drink, stop         E                    right shoulder\n"
         "  rest, get up        R                    left trigger\n"
         "  sleep, wake         Z                    right trigger\n"
         "  roar, hush          Q                    left stick press\n"
         "  pause               escape               start or back\n"
         "  resume (paused)     Enter\n"
         "  screenshot          L\n"
         "\n"
         "Without a display (no DISPLAY or WAYLAND_DISPLAY, or one that gives no GL\n"
         "window) it says so in one line and plays mission 1 (or the --scene asked\n"
         "for) headless with the bot instead, printing the log, like\n"
         "'prowl run --scene Level01 --bot'; --frames then bounds that run.\n"
         "\n"
         "options:\n"
         "  --scene NAME|INDEX  the scene to start in (default: 0, the splash)\n"
         "  --prefs PATH        the preference store file, created when missing\n"
         "                      (default: "
      << (prefs.empty() ? "none found, the store is kept in memory" : prefs)
      << ")\n"
         "  --project PATH      the project file (default: "
      << defaultProject()
      << ")\n"
         "  --width W           window width in pixels (default: 1280)\n"
         "  --height H          window height in pixels (default: 720)\n"
         "  --fullscreen        fill the screen\n"
         "  --hidden            draw without showing the window\n"
         "  --frames N          end after N frames\n"
         "  --quality NAME|N    start with this quality preset\n"
         "  --screenshot-dir D  where screenshots go (default: "
      << defaultScreenshotFolder().string()
      << ")\n"
         "  --stats             print the peak memory and frame times at the end\n"
         "  --quiet             do not echo log lines to stderr\n"
         "  --input FILE        play a run script (as 'prowl run --input' does) besides\n"
         "                      the person at the window; its 'TIME capture NAME'\n"
         "                      lines write the frame drawn then to\n"
         "                      SCREENSHOT-DIR/NAME.png\n"
         "  --bot               the bot plays; the game ends a second after the\n"
         "                      level-cleared panel opens\n"
         "  --fixed-fps F       every frame advances 1/F seconds of run time, however\n"
         "                      long it takes to draw, so scripted pictures repeat\n"
         "  --pixel-ratio R     draw the interface as on a screen of R pixels to a\n"
         "                      CSS pixel, from 0.5 to 8 (default: the window's;\n"
         "                      1.846 gives a 3x phone's layout at 1558 x 720)\n"
         "  --adverts WHEN      when a house advert is ready: always, never, or\n"
         "                      \"every N\" seconds (default: every 180, the first\n"
         "                      180 s after the start)\n"
         "  -h, --help          show this help\n"
         "\n"
         "Options take their value as the next word or after '=' (--width=800).\n"
         "\n"
         "exit status: 0 when the game ends; 1 when the window cannot draw the game\n"
         "(its shaders do not build) or a picture cannot be written; 2 on a usage\n"
         "error or a bad project, scene file or run script. Without a window, the\n"
         "headless run's status.\n";
}

bool parsePlayOptions(const std::vector<std::string>& args, PlayOptions& out, std::string& error) {
  OptionReader r(args, error);
  while (r.next()) {
    const std::string& name = r.name();
    std::string v;
    bool ok = true;
    if (name == "-h" || name == "--help") {
      ok = r.flag(out.help);
    } else if (name == "--fullscreen") {
      ok = r.flag(out.fullscreen);
    } else if (name == "--hidden") {
      ok = r.flag(out.hidden);
    } else if (name == "--stats") {
      ok = r.flag(out.stats);
    } else if (name == "--quiet") {
      ok = r.flag(out.quiet);
    } else if (name == "--bot") {
      ok = r.flag(out.bot);
    } else if (name == "--input") {
      ok = r.nonEmpty(out.input, "a value");
    } else if (name == "--fixed-fps") {
      ok = r.nonEmpty(v, "a value");
      double fps = 0;
      const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), fps);
      ok =
          ok && ((ec == std::errc() && end == v.data() + v.size() && fps >= 1 && fps <= 1000 &&
                  (out.fixedFps = fps, true)) ||
                 r.fail("--fixed-fps needs a number of frames per second from 1 to 1000, got \"" + v + "\""));
    } else if (name == "--pixel-ratio") {
      ok = r.nonEmpty(v, "a value");
      double ratio = 0;
      const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), ratio);
      ok = ok &&
           ((ec == std::errc() && end == v.data() + v.size() && ratio >= 0.5 && ratio <= 8 &&
             (out.pixelRatio = ratio, true)) ||
            r.fail("--pixel-ratio needs a number of pixels to a CSS pixel from 0.5 to 8, got \"" + v + "\""));
    } else if (name == "--adverts") {
      ok = r.nonEmpty(out.adverts, "a value") &&
           (AdvertReadiness::parse(out.adverts).has_value() ||
            r.fail("--adverts needs always, never or \"every N\" (N seconds above 0), got \"" + out.adverts +
                   "\""));
    } else if (name == "--scene") {
      ok = r.nonEmpty(out.scene, "a value");
    } else if (name == "--prefs") {
      ok = r.nonEmpty(out.prefs, "a value");
    } else if (name == "--project") {
      ok = r.nonEmpty(out.project, "a value");
    } else if (name == "--quality") {
      ok = r.nonEmpty(out.quality, "a value");
    } else if (name == "--screenshot-dir") {
      ok = r.nonEmpty(out.screenshotDir, "a value");
    } else if (name == "--width" || name == "--height") {
      ok = r.nonEmpty(v, "a value") &&
           (parseSize(v, name == "--width" ? out.width : out.height) ||
            r.fail(name + " needs a whole number of pixels from 16 to 16384, got \"" + v + "\""));
    } else if (name == "--frames") {
      std::uint64_t n = 0;
      ok = r.count(n, "frames");
      if (ok) out.frames = n;
    } else {
      ok = r.unknown();
    }
    if (!ok) return false;
  }
  if (out.bot && !out.input.empty()) {
    error = "--bot and --input cannot be used together: one player at a time";
    return false;
  }
  if (out.screenshotDir.empty()) out.screenshotDir = defaultScreenshotFolder().string();
  return true;
}

FrameDrawer::FrameDrawer(const Font& font)
    : font_(font),
      scene_(std::make_unique<SceneRenderer>()),
      uiRenderer_(std::make_unique<UiRenderer>(font)),
      target_(std::make_unique<gl::OffscreenTarget>()) {}

FrameDrawer::~FrameDrawer() = default;

void FrameDrawer::draw(Engine& engine, int width, int height) {
  scene_->draw(engine, width, height);
  buildUiDrawList(engine, static_cast<float>(width), static_cast<float>(height), font_, ui_);
  uiRenderer_->draw(ui_, width, height);
}

bool FrameDrawer::drawOffscreen(Engine& engine, int width, int height, FrameImage& out) {
  std::string error;
  if (!target_->resize(width, height, 1, error)) {
    Log::warn("off-screen frame of " + std::to_string(width) + " x " + std::to_string(height) + ": " + error);
    return false;
  }
  target_->bind();
  draw(engine, width, height);
  target_->read(out);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return true;
}

int FrameDrawer::maxTargetSize() {
  GLint renderbuffer = 0, texture = 0;
  GLint viewport[2] = {0, 0};
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
  return std::min({renderbuffer, texture, viewport[0], viewport[1]});
}

bool FrameDrawer::captureIfAsked(Engine& engine, RenderWorld& render, int width, int height) {
  const int wanted = render.wantedSuperSize();
  if (wanted <= 0) return false;
  render.setScreenSize(width, height);
  // A GL that cannot draw that large draws as large as it can in whole
  // steps, and so does a capture past the pixel budget; the render world
  // repeats pixels for the rest.
  const int limit = maxTargetSize();
  int k = wanted;
  auto fits = [&](int n) {
    const double pixels = static_cast<double>(width) * n * static_cast<double>(height) * n;
    return width * n <= limit && height * n <= limit && pixels <= kMaxCapturePixels;
  };
  while (k > 1 && !fits(k)) --k;
  if (k < wanted)
    Log::info("screen capture: drawn at " + std::to_string(k) + "x the screen, enlarged to " +
              std::to_string(wanted) + "x");
  FrameImage frame;
  if (!drawOffscreen(engine, width * k, height * k, frame) && k > 1)
    drawOffscreen(engine, width, height, frame);
  // A super-sized target is large; it is not worth keeping between captures.
  if (k > 1) target_->release();
  render.setFrame(frame);
  return true;
}

namespace {

// Writes a scripted picture as `folder/name.png`, replacing an earlier one of
// ours: a failed write leaves the old one whole, and nothing but a regular
// file of our own is ever replaced.
bool writeCapture(const std::filesystem::path& folder, const std::string& name, const FrameImage& frame,
                  std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const std::filesystem::path target = folder / (name + ".png");
  FileWriter out;
  const bool ok =
      out.open(target) &&
      streamPng(
          frame.width, frame.height,
          [&](int y) { return frame.rgba.data() + static_cast<std::size_t>(y) * frame.width * 4; },
          [&](const std::uint8_t* data, std::size_t size) { return out.write(data, size); }) &&
      out.commit();
  if (!ok) {
    error = out.error().empty() ? target.string() + ": the picture could not be encoded" : out.error();
    out.abandon();
  }
  return ok;
}

int playHeadless(const PlayOptions& o, const std::string& problem, std::ostream& out, std::ostream& err) {
  // A scene asked for is honoured; otherwise the bot shows the first mission.
  err << "prowl play: " << problem << "; running "
      << (o.scene.empty() ? std::string("mission 1") : "scene \"" + o.scene + "\"")
      << " headless with the bot instead\n";
  RunOptions run;
  run.scene = o.scene.empty() ? "Level01" : o.scene;
  run.bot = o.input.empty();
  run.input = o.input;
  run.frames = o.frames;
  run.prefs = o.prefs;
  run.project = o.project;
  run.quiet = o.quiet;
  return runGame(run, out, err);
}

}  // namespace

namespace {

// Everything one game in a window needs between frames, kept together so
// the loop can be driven either by a plain loop here or, in a browser, by
// the page's animation frames (which must return to the browser between
// frames and so cannot keep the state on the stack).
class PlaySession {
 public:
  PlaySession(const PlayOptions& o, std::ostream& out, std::ostream& err) : o_(o), out_(out), err_(err) {}

  // Sets the game up. -1 when it is ready to run frames; otherwise the
  // command's exit status (a headless run's, when no window opens).
  int start() {
    const PlayOptions& o = o_;
    std::ostream& out = out_;
    std::ostream& err = err_;
    Log::setEcho(!o.quiet);
    registerRuntimeClasses();
    if (!loadScriptFor("play", o.input, player_, err)) return 2;
    ProjectSettings project;
    if (!loadProjectFor("play", o.project, project, err)) return 2;

    {
      WindowOptions w;
      w.title = "Prowl";
      w.width = o.width;
      w.height = o.height;
      w.fullscreen = o.fullscreen;
      w.hidden = o.hidden;
      std::string error;
      if (!window_.open(w, error)) {
        // A display that cannot give us a GL window is as good as none.
        return playHeadless(o, "cannot open a window: " + error, out, err);
      }
    }

    RuntimeOptions options;
    options.prefsFile = o.prefs.empty() ? PreferenceStore::defaultPath() : std::filesystem::path(o.prefs);
    options.audio = AudioMixer::Output::Device;
    options.screenshotFolder = o.screenshotDir;
    if (!o.adverts.empty()) options.adverts.readiness = *AdvertReadiness::parse(o.adverts);
    runtime_ = std::make_unique<GameRuntime>(project, std::move(options));
    Engine& engine = runtime_->engine();
    runtime_->render().attachWindow(true);
    runtime_->render().setScreenSize(window_.width(), window_.height());

    {
      std::vector<SceneError> errors;
      if (!runtime_->start(o.scene.empty() ? "0" : o.scene, errors)) {
        for (const SceneError& e : errors) err << e.text() << "\n";
        err << "prowl play: cannot start scene \"" << (o.scene.empty() ? "0" : o.scene) << "\"\n";
        return 2;
      }
    }
    if (!o.quality.empty()) {
      std::uint64_t index = 0;
      const auto& names = engine.quality().names();
      if (parseCount(o.quality, index) && index < names.size()) {
        engine.quality().select(static_cast<int>(index), true);
      } else if (parseCount(o.quality, index)) {
        // Said here and not only in the log, which --quiet keeps to itself.
        err << "prowl play: no quality preset " << index << " (the project has "
            << plural(names.size(), "preset") << ", 0 to " << names.size() - 1 << "); keeping "
            << engine.quality().currentName() << "\n";
      } else if (auto it = std::find(names.begin(), names.end(), o.quality); it != names.end()) {
        engine.quality().select(static_cast<int>(it - names.begin()), true);
      } else {
        err << "prowl play: no quality preset \"" << o.quality << "\"; keeping "
            << engine.quality().currentName() << "\n";
      }
    }

    {
      std::string error;
      // Without icons the buttons still read as words, and without text the
      // game is still playable; say what is missing.
      if (!font_->load(fontFile("DejaVuSans.ttf"), kFontPixelHeight, error,
                       fontFile("forkawesome-webfont.ttf"))) {
        err << "prowl play: " << error << "\n";
        if (!font_->load(fontFile("DejaVuSans.ttf"), kFontPixelHeight, error))
          err << "prowl play: " << error << "\n";
      }
    }
    try {
      drawer_ = std::make_unique<FrameDrawer>(*font_);
    } catch (const std::exception& e) {
      err << "prowl play: the window cannot draw the game: " << e.what() << "\n";
      return 1;
    }
    input_ =
        std::make_unique<SdlInput>(engine.input(), &runtime_->pointers(), window_.width(), window_.height());
    fitWindow();
    if (o.bot) bot_ = std::make_unique<Bot>(false);
    frequency_ = static_cast<double>(SDL_GetPerformanceFrequency());
    start_ = SDL_GetPerformanceCounter();
    last_ = start_;
    return -1;
  }

  // One loop turn: events, a frame of the game, the picture. False when the
  // game is over (window closed, frames done, bot finished, quit asked).
  bool frame() {
    const PlayOptions& o = o_;
    Engine& engine = runtime_->engine();
    if (o.frames && ran_ >= *o.frames) return false;
    input_->poll();
    if (input_->quitAsked()) return false;
    if (input_->takeResize()) fitWindow();
    const std::uint64_t now = SDL_GetPerformanceCounter();
    const double delta = o.fixedFps ? 1.0 / *o.fixedFps : static_cast<double>(now - last_) / frequency_;
    const double runTime =
        o.fixedFps ? static_cast<double>(ran_) / *o.fixedFps : static_cast<double>(now - start_) / frequency_;
    last_ = now;
    runTime_ = runTime;
    if (player_) {
      player_->apply(engine, runTime);
      for (std::string& name : player_->takeCaptures()) captures_.push_back(std::move(name));
    }
    if (bot_) {
      if (bot_->finished()) return false;
      if (std::vector<ScriptCommand> commands = bot_->decide(engine, runTime); !commands.empty()) {
        ScriptPlayer hands(Script{"bot", std::move(commands)});
        hands.apply(engine, runTime);
      }
    }
    engine.frame(delta);
    if (ran_ > 0) times_.add(delta);  // the first delta is the start-up, not a frame
    ++ran_;
    if (engine.quitRequested()) return false;
    input_->applyPointerMode();

    const int w = window_.width();
    const int h = window_.height();
    if (w <= 0 || h <= 0) {  // minimised: nothing to draw on, and no need to spin
      SDL_Delay(10);
      return true;
    }
    runtime_->render().setScreenSize(w, h);
    drawer_->captureIfAsked(engine, runtime_->render(), w, h);
    if (!captures_.empty()) {
      // The picture is the frame the player is about to see, drawn once more
      // where its pixels can be read.
      if (drawer_->drawOffscreen(engine, w, h, captured_)) {
        for (const std::string& name : captures_) {
          std::string error;
          if (writeCapture(o.screenshotDir, name, captured_, error)) {
            Log::info("capture " + name + ": " + (std::filesystem::path(o.screenshotDir) / name).string() +
                      ".png");
          } else {
            err_ << "prowl play: capture " << name << ": " << error << "\n";
            status_ = 1;
          }
        }
      } else {
        status_ = 1;
      }
      captures_.clear();
    }
    drawer_->draw(engine, w, h);
    window_.swap();
    return true;
  }

  // Where the object at `path` is on the page, in CSS pixels from the
  // canvas's top-left corner: "left top right bottom", or empty when it is
  // not in the scene, inactive, not fully shown, not taking touches, or not
  // laid out on the screen.
  [[nodiscard]] std::string pageRect(std::string_view path) const {
    const SceneObject* o = runtime_->engine().scene().findPath(path);
    if (!o || !o->activeInHierarchy()) return "";
    // A panel that is faded out or not taking touches is not there for a
    // player either, though it keeps its place.
    if (GroupSwitches::alphaAt(*o) < 0.99f || !GroupSwitches::interactableAt(*o)) return "";
    const UiRect* rect = o->find<UiRect>();
    if (!rect) return "";
    const float w = static_cast<float>(window_.width()), h = static_cast<float>(window_.height());
    int pointsW = 0, pointsH = 0;
    SDL_GetWindowSize(window_.sdl(), &pointsW, &pointsH);
    if (pointsW <= 0 || pointsH <= 0) return "";
    const float sx = w / static_cast<float>(pointsW), sy = h / static_cast<float>(pointsH);
    const float k = runtime_->engine().interfaceScale().scaleFor(h);
    const ScreenRect u = rect->screenRect(w / k, h / k);
    const ScreenRect r{u.left * k, u.bottom * k, u.right * k, u.top * k};
    char line[120];
    std::snprintf(line, sizeof line, "%.1f %.1f %.1f %.1f", r.left / sx, (h - r.top) / sy, r.right / sx,
                  (h - r.bottom) / sy);
    return line;
  }
  [[nodiscard]] std::string sceneName() const { return runtime_->engine().scene().name(); }

  // What a player can read and press in the frame drawn last, in CSS
  // pixels: a line "label PATH SIZE" per label shown (its font size) and
  // "button PATH WIDTH HEIGHT" per button shown and taking touches.
  [[nodiscard]] std::string pageSizes() const {
    const float w = static_cast<float>(window_.width()), h = static_cast<float>(window_.height());
    int pointsW = 0, pointsH = 0;
    SDL_GetWindowSize(window_.sdl(), &pointsW, &pointsH);
    if (!drawer_ || pointsW <= 0 || pointsH <= 0) return "";
    const float sx = w / static_cast<float>(pointsW), sy = h / static_cast<float>(pointsH);
    std::string out;
    char line[400];
    for (const UiTextRun& t : drawer_->ui().texts) {
      if (!t.owner || GroupSwitches::alphaAt(*t.owner) < 0.99f) continue;
      std::snprintf(line, sizeof line, "label %s %.1f\n", t.owner->path().c_str(), t.size / sy);
      out += line;
    }
    Engine& engine = runtime_->engine();
    const float k = engine.interfaceScale().scaleFor(h);
    engine.scene().forEach([&](SceneObject& o) {
      const Button* b = o.find<Button>();
      if (!b || !b->acceptsClicks() || GroupSwitches::alphaAt(o) < 0.99f) return;
      const ScreenRect r = uiRectOf(o, w / k, h / k);
      std::snprintf(line, sizeof line, "button %s %.1f %.1f\n", o.path().c_str(), r.width() * k / sx,
                    r.height() * k / sy);
      out += line;
    });
    return out;
  }
  [[nodiscard]] std::string qualityName() const { return runtime_->engine().quality().currentName(); }
  // The page's own reasons to stop the level, as leaving the window is one:
  // the rotate prompt covering it. Coming back resumes nothing by itself.
  void lookAway(bool away) {
    Input& in = runtime_->engine().input();
    if (away) {
      in.noteFocusLost();
    } else {
      in.noteFocusBack();
    }
  }

  // Says how the game ended; the command's exit status.
  int finish() {
    Engine& engine = runtime_->engine();
    if (player_)
      for (const std::string& line : player_->unplayed(runTime_))
        err_ << "prowl play: warning: " << line << "\n";
    if (!o_.quiet)
      err_ << "prowl play: " << ran_ << " frames, ended in scene \"" << engine.scene().name()
           << "\" (build index " << engine.scene().buildIndex() << ")\n";
    if (o_.stats) {
      char line[200];
      std::snprintf(line, sizeof line,
                    "peak memory (VmHWM): %.1f MB\nframes: %llu, frame time mean %.2f ms, median %.1f ms, "
                    "95th percentile %.1f ms, worst %.1f ms\n",
                    static_cast<double>(processMemoryKiB("VmHWM")) / 1024.0,
                    static_cast<unsigned long long>(ran_), times_.mean(), times_.percentile(0.5),
                    times_.percentile(0.95), times_.worst());
      out_ << line;
      out_.flush();
    }
    return status_;
  }

 private:
  void fitWindow() {
    int pointsW = 0, pointsH = 0;
    SDL_GetWindowSize(window_.sdl(), &pointsW, &pointsH);
    input_->setWindowSize(window_.width(), window_.height());
    if (pointsW > 0 && pointsH > 0)
      input_->setPointScale(static_cast<float>(window_.width()) / static_cast<float>(pointsW),
                            static_cast<float>(window_.height()) / static_cast<float>(pointsH));
    // The interface is sized by the screen's density: its pixels to a point
    // (in a browser, to a CSS pixel).
    float ratio = 1;
    if (o_.pixelRatio) {
      ratio = static_cast<float>(*o_.pixelRatio);
    } else if (pointsH > 0) {
      ratio = static_cast<float>(window_.height()) / static_cast<float>(pointsH);
    }
    runtime_->engine().interfaceScale().setPixelRatio(ratio);
  }

  const PlayOptions o_;
  std::ostream& out_;
  std::ostream& err_;
  std::unique_ptr<ScriptPlayer> player_;
  double runTime_ = 0;  // the last frame's run time, where the script stopped
  // Declared before what draws into it or reads its events, so it closes last.
  GlWindow window_;
  std::unique_ptr<GameRuntime> runtime_;
  std::unique_ptr<Font> font_ = std::make_unique<Font>();
  std::unique_ptr<FrameDrawer> drawer_;
  std::unique_ptr<SdlInput> input_;
  FrameTimes times_;
  std::unique_ptr<Bot> bot_;
  std::vector<std::string> captures_;
  FrameImage captured_;
  int status_ = 0;
  double frequency_ = 1;
  std::uint64_t start_ = 0, last_ = 0, ran_ = 0;
};

#ifdef __EMSCRIPTEN__
// The game the page runs, for the page's questions below; null before it
// starts and after it ends.
PlaySession* browserSession = nullptr;

void browserFrame(void* arg) {
  auto* session = static_cast<PlaySession*>(arg);
  if (session->frame()) return;
  emscripten_cancel_main_loop();
  const int status = session->finish();
  browserSession = nullptr;
  delete session;
  // The page tells the player the game has ended rather than freezing on
  // the last frame.
  EM_ASM(
      {
        if (Module.onGameEnded) Module.onGameEnded($0);
      },
      status);
}

// A hidden page gets no animation frames, so the pause that hiding asks for
// would wait for the player's return while the level's sounds played on in
// the background: one turn now, as the page hides, pauses and mutes it.
EM_BOOL browserVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
  if (e->hidden && browserSession) browserFrame(browserSession);
  return EM_FALSE;
}
#endif

}  // namespace

int playGame(const PlayOptions& o, std::ostream& out, std::ostream& err) {
  const std::string problem = GlWindow::displayProblem();
  if (!problem.empty()) return playHeadless(o, problem, out, err);
#ifdef __EMSCRIPTEN__
  // The game outlives this call and the command's streams with it; what it
  // says later goes to the page's console.
  auto session = std::make_unique<PlaySession>(o, std::cout, std::cerr);
#else
  auto session = std::make_unique<PlaySession>(o, out, err);
#endif
  if (const int status = session->start(); status >= 0) return status;
#ifdef __EMSCRIPTEN__
  // The browser draws only once this returns: each animation frame runs one
  // loop turn, and main() returning leaves the game running.
  browserSession = session.get();
  emscripten_set_main_loop_arg(browserFrame, session.release(), 0, false);
  // After the window's own listener, which queues the window's hiding.
  emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, browserVisibility);
  return 0;
#else
  while (session->frame()) {
  }
  return session->finish();
#endif
}

}  // namespace prowl::app

#ifdef __EMSCRIPTEN__
// What the page (and a browser test driving it with real touches) may ask
// the running game: where to touch, and which scene it is in. The text
// lives until the next question.
extern "C" {
EMSCRIPTEN_KEEPALIVE const char* prowl_page_rect(const char* path) {
  static std::string answer;
  answer = prowl::app::browserSession && path ? prowl::app::browserSession->pageRect(path) : "";
  return answer.c_str();
}
EMSCRIPTEN_KEEPALIVE const char* prowl_scene_name() {
  static std::string answer;
  answer = prowl::app::browserSession ? prowl::app::browserSession->sceneName() : "";
  return answer.c_str();
}
EMSCRIPTEN_KEEPALIVE const char* prowl_page_sizes() {
  static std::string answer;
  answer = prowl::app::browserSession ? prowl::app::browserSession->pageSizes() : "";
  return answer.c_str();
}
EMSCRIPTEN_KEEPALIVE const char* prowl_quality() {
  static std::string answer;
  answer = prowl::app::browserSession ? prowl::app::browserSession->qualityName() : "";
  return answer.c_str();
}
EMSCRIPTEN_KEEPALIVE void prowl_look_away(int away) {
  if (!prowl::app::browserSession) return;
  prowl::app::browserSession->lookAway(away != 0);
  // A frame at once, so the level is paused as the prompt covers it.
  if (away) prowl::app::browserFrame(prowl::app::browserSession);
}
}
#endif
