#include "app/dump.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <variant>

#include "platform/core/engine.h"
#include "platform/core/json.h"
#include "platform/core/log.h"
#include "platform/core/report.h"
#include "platform/prefs/preference_store.h"

namespace prowl::app {
namespace {

const char* levelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info:
      return "info";
    case LogLevel::Warning:
      return "warning";
    case LogLevel::Error:
      return "error";
  }
  return "?";
}

}  // namespace

std::string dumpJson(Engine& engine, const RunSummary& run) {
  JsonWriter w;
  w.beginObject();
  const Scene& scene = engine.scene();
  w.field("scene", scene.name()).field("buildIndex", scene.buildIndex());
  w.field("frames", run.frames).field("fps", run.fps).field("quitRequested", engine.quitRequested());
  const Clock& clock = engine.clock();
  w.field("gameTime", clock.gameTime())
      .field("unscaledTime", clock.unscaledSinceStart())
      .field("timeScale", clock.scale());
  w.field("masterVolume", engine.listener().masterVolume());

  w.key("quality").beginObject();
  w.field("index", engine.quality().current()).field("name", engine.quality().currentName());
  w.endObject();

  w.key("pointer").beginObject();
  w.field("visible", engine.input().pointerVisible()).field("locked", engine.input().pointerLocked());
  w.endObject();

  w.key("state").beginObject();
  for (const StaticState::Entry& e : StaticState::entries()) {
    w.key(e.name);
    std::visit([&](auto* p) { w.value(*p); }, e.value);
  }
  w.endObject();

  w.key("prefs").beginObject();
  for (const auto& [k, v] : engine.prefs().all()) w.field(k, v);
  w.endObject();

  w.key("sections");
  Report::writeAll(w, engine);

  // Last, so lines logged while writing the sections are in it too.
  w.key("log").beginArray();
  for (const LogLine& l : Log::lines()) {
    w.beginObject().field("level", levelName(l.level)).field("text", l.text).endObject();
  }
  w.endArray();
  w.endObject();
  return w.str() + "\n";
}

bool writeFileAtomically(const std::string& path, std::string_view contents, std::string& error) {
  namespace fs = std::filesystem;
  const fs::path target(path);
  // Appended, not prepended: GCC 12 at -O3 takes `"." + std::string` for an
  // overlapping copy (-Wrestrict).
  std::string name(1, '.');
  name += target.filename().string();
  name += ".tmp-";
  name += std::to_string(::getpid());
  const std::string tmp = (target.parent_path() / name).string();
  auto fail = [&](const char* what) {
    error = std::string(what) + " " + tmp + ": " + std::strerror(errno);
    return false;
  };
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return fail("cannot create");
  std::size_t done = 0;
  while (done < contents.size()) {
    const ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("cannot write");
      ::close(fd);
      ::unlink(tmp.c_str());
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  // Flushed before the rename, or a crash could leave the new name on empty data.
  if (::fsync(fd) != 0) {
    fail("cannot flush");
    ::close(fd);
    ::unlink(tmp.c_str());
    return false;
  }
  if (::close(fd) != 0) {
    fail("cannot close");
    ::unlink(tmp.c_str());
    return false;
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    error = "cannot rename " + tmp + " to " + path + ": " + std::strerror(errno);
    ::unlink(tmp.c_str());
    return false;
  }
  return true;
}

}  // namespace prowl::app
