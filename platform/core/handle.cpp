/*
 * Hands out slots and takes them back, reusing the last one freed first. The generation goes up on
 * release, so a slot freed at generation 1 is handed out again as 2 and old handles to it no
 * longer match.
 */
#include "platform/core/handle.h"

namespace prowl {

std::vector<HandleTable::Slot>& HandleTable::slots() {
  static std::vector<Slot> s(1);  // slot 0 stays unused so index 0 is never live
  return s;
}

std::vector<std::uint32_t>& HandleTable::freeList() {
  static std::vector<std::uint32_t> f;
  return f;
}

HandleId HandleTable::acquire(Tracked* target) {
  auto& s = slots();
  auto& f = freeList();
  std::uint32_t index;
  if (!f.empty()) {
    index = f.back();
    f.pop_back();
  } else {
    index = static_cast<std::uint32_t>(s.size());
    s.push_back({});
  }
  s[index].target = target;
  return {index, s[index].generation};
}

void HandleTable::release(HandleId id) {
  auto& s = slots();
  // A stale id or a second release stops here, so no slot enters the free list twice.
  if (id.index == 0 || id.index >= s.size() || s[id.index].generation != id.generation) return;
  s[id.index].target = nullptr;
  // Skip 0 on wrap-around: it means "never set".
  if (++s[id.index].generation == 0) s[id.index].generation = 1;
  freeList().push_back(id.index);
}

std::size_t HandleTable::live() { return slots().size() - 1 - freeList().size(); }

}  // namespace prowl
