// Timed routines: resumable sequences written as C++20 coroutines.
//
//   Routine LoadNext() { co_await waitSeconds(3); loadNextScene(); }
//   startRoutine(LoadNext());
//
// Creating a routine runs none of it; startRoutine runs it up to its first
// wait. Waits count scaled game time; a waiting routine resumes in the routine
// phase of a later frame (never the frame it started waiting in), after the
// frame calls. A routine ends when its owner's object is destroyed or the
// scene changes; it pauses while its owner's object is inactive.
#pragma once

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <utility>

namespace prowl {

class Engine;

class Routine {
 public:
  struct promise_type {
    Engine* engine = nullptr;
    double wakeAt = 0;            // scaled game time
    std::uint64_t wakeFrame = 0;  // first frame index it may resume in
    std::exception_ptr error;

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }

    // Routine frames come from a pool that keeps freed frames for reuse, so
    // components that start a routine every frame allocate nothing once the
    // pool has warmed up.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() {
    if (h_) h_.destroy();
  }
  [[nodiscard]] Handle release() { return std::exchange(h_, {}); }

 private:
  explicit Routine(Handle h) : h_(h) {}
  Handle h_;
};

struct WaitSeconds {
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;  // engine.cpp
  void await_resume() const noexcept {}
};

struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;  // engine.cpp
  void await_resume() const noexcept {}
};

inline WaitSeconds waitSeconds(double seconds) { return {seconds}; }
inline NextFrame nextFrame() { return {}; }

}  // namespace prowl
