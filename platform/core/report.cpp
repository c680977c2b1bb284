/*
 * Keeps a process-wide list of named section writers and turns it into one JSON object. add()
 * holds the list sorted and free of duplicates, and writeAll() gives each section a nested writer
 * of its own, so half-written output from a failed one stays out of the dump.
 */
#include "platform/core/report.h"

#include <algorithm>
#include <exception>

#include "platform/core/json.h"
#include "platform/core/log.h"

namespace prowl {
namespace {

std::vector<Report::Entry>& entries() {
  static std::vector<Report::Entry> e;
  return e;
}

}  // namespace

void Report::add(std::string name, Section write) {
  auto& list = entries();
  // Finds the entry of that name or the place it belongs: with a and c present, b lands before c.
  auto it = std::lower_bound(list.begin(), list.end(), name,
                             [](const Entry& e, const std::string& n) { return e.name < n; });
  if (it != list.end() && it->name == name) {
    it->write = std::move(write);
    return;
  }
  list.insert(it, Entry{std::move(name), std::move(write)});
}

void Report::remove(std::string_view name) {
  std::erase_if(entries(), [&](const Entry& e) { return e.name == name; });
}

const std::vector<Report::Entry>& Report::sections() { return entries(); }

void Report::writeAll(JsonWriter& out, Engine& engine) {
  out.beginObject();
  for (const Entry& e : entries()) {
    JsonWriter part = out.nested();
    std::string problem;
    try {
      e.write(part, engine);
      if (!part.complete()) problem = "it did not write exactly one value";
    } catch (const std::exception& ex) {
      problem = ex.what();
    }
    out.key(e.name);
    if (problem.empty()) {
      out.raw(part.str());
    } else {
      Log::error("report section \"" + e.name + "\" left out: " + problem);
      out.null();
    }
  }
  out.endObject();
}

}  // namespace prowl
