// Named sections of the end-of-run dump that services add themselves.
//
// The dump (docs/run-dump.md) has a fixed part the app writes; everything a
// service knows about its own state (open panels, label texts, the player's
// vitals, adverts) goes in through a section registered here, so the app does
// not need to know the services. Registration is process-wide, like the class
// registry, and explicit: a service's register function adds its sections.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace prowl {

class Engine;
class JsonWriter;

class Report {
 public:
  // Writes exactly one JSON value (usually an object) describing the running game.
  using Section = std::function<void(JsonWriter&, Engine&)>;
  struct Entry {
    std::string name;
    Section write;
  };

  // Adds a section, or replaces the one of the same name.
  static void add(std::string name, Section write);
  // Drops a section (a service that is shut down); unknown names are ignored.
  static void remove(std::string_view name);
  // Every section, sorted by name.
  [[nodiscard]] static const std::vector<Entry>& sections();
  // Writes one object member per section. A section that throws or does not
  // write exactly one value becomes null, with an error logged, so one broken
  // service does not lose the rest of the dump.
  static void writeAll(JsonWriter& out, Engine& engine);
};

}  // namespace prowl
