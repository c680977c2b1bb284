/*
 * Keeps the process-wide list of named readers in registration order, with one entry per name.
 */
#include "platform/core/session.h"

namespace prowl {
namespace {

std::vector<SessionValues::Entry>& entryList() {
  static std::vector<SessionValues::Entry> e;
  return e;
}

}  // namespace

void SessionValues::add(std::string name, Reader read) {
  for (Entry& e : entryList())
    if (e.name == name) {
      e.read = std::move(read);
      return;
    }
  // Growing the list may move its entries, so a pointer from find() must not be kept across a
  // later add().
  entryList().push_back({std::move(name), std::move(read)});
}

const std::vector<SessionValues::Entry>& SessionValues::entries() { return entryList(); }

const SessionValues::Entry* SessionValues::find(const std::string& name) {
  for (const Entry& e : entryList())
    if (e.name == name) return &e;
  return nullptr;
}

}  // namespace prowl
