// Checked handles for everything a scene can break.
//
// Scene objects and components register in one slot table; a handle is a slot
// index plus the slot's generation. Destroying the target bumps the generation,
// so a kept handle then reads as unset instead of dangling. Using an unset or
// stale handle throws MissingReference, which the engine catches around every
// callback and logs with the component, object and field: that is how a broken
// scene reference ends one component's current step and nothing more.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

namespace prowl {

struct HandleId {
  std::uint32_t index = 0;
  std::uint32_t generation = 0;  // 0 never names a live target
  constexpr bool operator==(const HandleId&) const = default;
};

class Tracked;

// The process-wide slot table. Not thread-safe: the game runs on one thread.
class HandleTable {
 public:
  static HandleId acquire(Tracked* target);
  static void release(HandleId id);
  [[nodiscard]] static Tracked* resolve(HandleId id) noexcept {
    auto& s = slots();
    if (id.generation == 0 || id.index >= s.size()) return nullptr;
    const Slot& slot = s[id.index];
    return slot.generation == id.generation ? slot.target : nullptr;
  }
  [[nodiscard]] static std::size_t live();

 private:
  struct Slot {
    Tracked* target = nullptr;
    std::uint32_t generation = 1;
  };
  static std::vector<Slot>& slots();
  static std::vector<std::uint32_t>& freeList();
};

// Base of anything a handle can name.
class Tracked {
 public:
  Tracked() : id_(HandleTable::acquire(this)) {}
  Tracked(const Tracked&) = delete;
  Tracked& operator=(const Tracked&) = delete;
  virtual ~Tracked() { HandleTable::release(id_); }
  [[nodiscard]] HandleId handle() const { return id_; }

 private:
  HandleId id_;
};

// Thrown when an unset or destroyed reference is used.
class MissingReference : public std::exception {
 public:
  MissingReference(const char* field, bool destroyed) : field_(field ? field : "?"), destroyed_(destroyed) {}
  const char* what() const noexcept override { return "missing reference"; }
  [[nodiscard]] const char* field() const { return field_; }
  [[nodiscard]] bool destroyed() const { return destroyed_; }

 private:
  const char* field_;
  bool destroyed_;
};

// Untyped part of a reference: the target's handle and the name of the field
// that holds it (for the error line). Copy-assignment keeps the field name,
// because the name belongs to the member, not to the value.
class RefBase {
 public:
  constexpr RefBase() = default;
  explicit constexpr RefBase(const char* field) : field_(field) {}
  RefBase(const RefBase&) = default;
  RefBase& operator=(const RefBase& o) {
    if (this == &o) return *this;
    id_ = o.id_;
    return *this;
  }

  [[nodiscard]] Tracked* target() const noexcept { return HandleTable::resolve(id_); }
  // Set means: names a target that still exists.
  [[nodiscard]] bool isSet() const noexcept { return target() != nullptr; }
  explicit operator bool() const noexcept { return isSet(); }
  void reset() { id_ = {}; }
  void assign(const Tracked* t) { id_ = t ? t->handle() : HandleId{}; }
  [[nodiscard]] HandleId id() const { return id_; }
  [[nodiscard]] const char* field() const { return field_; }
  void setField(const char* field) { field_ = field; }
  [[noreturn]] void fail() const { throw MissingReference(field_, id_.generation != 0); }

 protected:
  HandleId id_;
  const char* field_ = nullptr;
};

// A typed, checked reference to a scene object or component.
template <class T>
class Ref : public RefBase {
 public:
  constexpr Ref() = default;
  explicit constexpr Ref(const char* field) : RefBase(field) {}
  Ref(T* target) { assign(target); }  // NOLINT: implicit on purpose, like a pointer
  Ref(std::nullptr_t) {}              // NOLINT
  Ref(const Ref&) = default;
  Ref& operator=(const Ref& o) = default;
  Ref& operator=(T* target) {
    assign(target);
    return *this;
  }
  Ref& operator=(std::nullptr_t) {
    reset();
    return *this;
  }

  // The target, or throw MissingReference.
  [[nodiscard]] T& get() const {
    Tracked* t = target();
    if (!t) fail();
    return *static_cast<T*>(t);
  }
  // The target, or null where absence is normal.
  [[nodiscard]] T* tryGet() const noexcept { return static_cast<T*>(target()); }
  T* operator->() const { return &get(); }
  T& operator*() const { return get(); }
  friend bool operator==(const Ref& a, const Ref& b) { return a.id() == b.id(); }
  friend bool operator==(const Ref& a, const T* b) { return a.tryGet() == b; }
};

}  // namespace prowl
