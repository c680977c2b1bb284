// The game's state for one run of the engine: what outlives a scene load but
// not the engine that ran it.
//
// The game keeps its own structs here, one value of each type, made
// (value-initialised) the first time anyone asks for it. The engine owns its
// session, so two engines in one process share nothing and a new engine
// always starts from the defaults.
//
//   struct Score { int points = 0; };
//   ++engine.session().get<Score>().points;
//
// Some values are also readable by name (the run dump lists them): a name is
// registered once per process with the member it reads, and read from
// whichever session is asked.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <variant>
#include <vector>

namespace prowl {

class Session {
 public:
  Session() = default;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  template <class T>
  [[nodiscard]] T& get() {
    for (Slot& s : slots_)
      if (s.type == typeid(T)) return *static_cast<T*>(s.value.get());
    slots_.push_back({typeid(T), Owned(new T{}, [](void* p) { delete static_cast<T*>(p); })});
    return *static_cast<T*>(slots_.back().value.get());
  }

 private:
  using Owned = std::unique_ptr<void, void (*)(void*)>;
  struct Slot {
    std::type_index type;
    Owned value;
  };
  std::vector<Slot> slots_;
};

// The names under which session values are read from outside the game.
class SessionValues {
 public:
  using Value = std::variant<bool*, int*, float*>;
  using Reader = std::function<Value(Session&)>;
  struct Entry {
    std::string name;
    Reader read;
  };

  // Registering a name again replaces its reader.
  static void add(std::string name, Reader read);
  template <class T, class M>
  static void add(std::string name, M T::*member) {
    add(std::move(name), [member](Session& s) -> Value { return &(s.get<T>().*member); });
  }
  [[nodiscard]] static const std::vector<Entry>& entries();
  // The entry of `name`, or nullptr for a name never registered.
  [[nodiscard]] static const Entry* find(const std::string& name);
};

}  // namespace prowl
