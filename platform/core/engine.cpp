/*
 * Runs one scene at a time through a frame loop: each frame advances the clock, then loads, fixed
 * steps, frame hooks, systems and timers, and last the removals and scene switch of endOfFrame.
 * Component hooks go through runGuarded, so a standard exception from one component is logged and
 * the frame goes on. Work that would pull objects from under a running hook is put off: destroy
 * only marks and queues, and a loaded scene waits for the frame's end. Delayed calls and routines
 * hold handles to their components, which are resolved again before use.
 */
#include "platform/core/engine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>

#include "platform/core/log.h"
#include "platform/core/session.h"

namespace prowl {
namespace {

// Slack for rounding in summed times: a moment less than a nanosecond away counts as reached.
constexpr double kTimeEpsilon = 1e-9;

// The standard heap functions keep the greatest element in front, so comparing by "later" puts the
// earliest call there. Equal due times fall back to the sequence number, which keeps calls in the
// order they were scheduled.
bool laterInvoke(const auto& a, const auto& b) { return a.due != b.due ? a.due > b.due : a.seq > b.seq; }

std::string where(const Component& c, const char* hook) {
  std::string s(c.className());
  s += '.';
  s += hook;
  s += " on \"";
  s += c.object().path();
  s += '"';
  return s;
}

}  // namespace

// ---- LoadHandle

LoadHandle::LoadHandle(std::string sceneName, int buildIndex)
    : sceneName_(std::move(sceneName)), buildIndex_(buildIndex) {}

LoadWork::~LoadWork() = default;

void LoadWork::finish(std::unique_ptr<Scene> scene) {
  // The scene stays parked in the work object until endOfFrame moves it out; a load that finishes
  // mid-frame switches nothing yet.
  scene_ = std::move(scene);
  handle_.progress_ = 1;
  handle_.done_ = true;
}

// ---- Routine awaitables

void WaitSeconds::await_suspend(Routine::Handle h) const {
  auto& p = h.promise();
  // The deadline is in scaled game time, so a time scale of 0 holds the wait. The frame number set
  // beside it makes even a wait of 0 seconds last until the next frame.
  p.wakeAt = p.engine->clock().gameTime() + seconds;
  p.wakeFrame = p.engine->clock().frameCount() + 1;
}

void NextFrame::await_suspend(Routine::Handle h) const {
  auto& p = h.promise();
  // A deadline of 0 has passed already, which leaves only the frame number to wait for; this wait
  // therefore ends even while the time scale is 0.
  p.wakeAt = 0;
  p.wakeFrame = p.engine->clock().frameCount() + 1;
}

// ---- Engine

Engine::Engine(ProjectSettings project)
    : project_(std::move(project)),
      quality_(project_.qualityPresets, project_.defaultQuality),
      session_(std::make_unique<Session>()),
      scene_(std::make_unique<Scene>("", -1)) {
  clock_.stepDelta_ = project_.stepSeconds;
  scene_->engine_ = this;
  invokes_.reserve(64);
  heldInvokes_.reserve(16);
  routines_.reserve(16);
  toDestroy_.reserve(16);
}

Engine::~Engine() {
  // The scene goes first, so its onDestroy hooks and the systems' notices still run against a
  // whole engine.
  dropScene();
  // Unfinished loads end here, while everything their half-built scenes
  // hold is still valid; whoever kept a handle reads a failed load.
  for (PendingLoad& l : loads_) l.handle->fail();
  loads_.clear();
}

void Engine::addSystem(EngineSystem& system) {
  // Adding a system twice has no effect; a double entry would give it every notice twice.
  if (std::find(systems_.begin(), systems_.end(), &system) == systems_.end()) systems_.push_back(&system);
}

void Engine::removeSystem(EngineSystem& system) { std::erase(systems_, &system); }

// Returns false when fn threw a standard exception or a missing reference. The missing-reference
// handler must stay first, because the first matching handler wins and the general one would lose
// the field name. As a template it takes the lambda directly, without the std::function that
// guarded() needs.
template <class F>
static bool runGuarded(Component& c, const char* hook, F&& fn) {
  try {
    fn();
    return true;
  } catch (const MissingReference& e) {
    Log::error("missing reference: " + where(c, hook) + ": field \"" + e.field() + "\" " +
               (e.destroyed() ? "was destroyed" : "is not set"));
  } catch (const std::exception& e) {
    Log::error("exception in " + where(c, hook) + ": " + e.what());
  }
  return false;
}

bool Engine::guarded(Component& c, const char* hook, const std::function<void()>& fn) {
  return runGuarded(c, hook, fn);
}

void Engine::createComponent(Component& c) {
  if (c.created_) return;
  // Set before any hook runs, so that a hook leading back here for the same component returns at
  // once instead of creating it twice.
  c.created_ = true;
  scene_->live_.push_back(&c);
  for (EngineSystem* s : systems_) s->componentCreated(c);
  runGuarded(c, "onCreate", [&] { c.onCreate(); });
  if (c.activeAndEnabled()) runGuarded(c, "onEnable", [&] { c.onEnable(); });
  // onStart is not run here: runPendingStarts calls it before the next step or frame pass. A
  // disabled component is queued too and waits there until it is enabled.
  scene_->pendingStart_.push_back(&c);
}

void Engine::componentAttached(Component& c) {
  // While instantiate is copying, the new component's fields are not filled in yet; instantiate
  // creates the components itself once they are.
  if (building_) return;
  createComponent(c);
}

void Engine::objectActivated(SceneObject& object) {
  if (building_) return;
  for (const auto& c : object.components()) {
    // Components of an object that was inactive when its scene or copy came up get their creation
    // here, on first activation. createComponent calls onEnable itself, hence the separate branch
    // for those created earlier.
    if (!c->created_) {
      createComponent(*c);
    } else if (c->enabled()) {
      runGuarded(*c, "onEnable", [&] { c->onEnable(); });
    }
  }
}

void Engine::componentEnabledChanged(Component& c, bool wasActiveAndEnabled) {
  // A component not created yet gets its onEnable from createComponent. For the others only a real
  // change calls a hook, so enabling a component on an inactive object calls nothing.
  if (!c.created_ || building_) return;
  bool now = c.activeAndEnabled();
  if (now && !wasActiveAndEnabled) runGuarded(c, "onEnable", [&] { c.onEnable(); });
  if (!now && wasActiveAndEnabled) runGuarded(c, "onDisable", [&] { c.onDisable(); });
}

void Engine::activate(std::unique_ptr<Scene> scene) {
  dropScene();
  scene_ = std::move(scene);
  scene_->engine_ = this;
  // Marking both clocks makes sinceLevelLoad() start from zero for the new scene, inside and
  // outside a fixed step, while sinceStart() runs on.
  clock_.levelFrameStart_ = clock_.frameTime_;
  clock_.levelStepStart_ = clock_.stepTime_;
  // Time left over from the old scene must not give the new one a step.
  accumulator_ = 0;
  // Collect first: creation hooks may add objects, which then get their own
  // creation through componentAttached.
  std::vector<Component*> toCreate;
  scene_->forEach([&](SceneObject& o) {
    if (!o.activeInHierarchy()) return;
    for (const auto& c : o.components()) toCreate.push_back(c.get());
  });
  for (Component* c : toCreate) createComponent(*c);
  for (EngineSystem* s : systems_) s->sceneActivated(*scene_);
}

void Engine::dropScene() {
  if (!scene_) return;
  for (EngineSystem* s : systems_) s->sceneDeactivating(*scene_);
  // Hooks run for all live components before anything is freed, so an onDestroy can still reach
  // the rest of the scene.
  for (Component* c : scene_->live_) {
    runGuarded(*c, "onDestroy", [&] { c->onDestroy(); });
    for (EngineSystem* s : systems_) s->componentDestroyed(*c);
  }
  // Destroying a suspended routine runs the destructors of its locals, so this comes before the
  // objects they may refer to are freed.
  for (RunningRoutine& r : routines_) r.handle.destroy();
  routines_.clear();
  invokes_.clear();
  heldInvokes_.clear();
  toDestroy_.clear();
  scene_->engine_ = nullptr;
  scene_.reset();
}

std::shared_ptr<LoadHandle> Engine::loadScene(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= static_cast<int>(project_.buildOrder.size())) {
    Log::error("cannot load build index " + std::to_string(buildIndex) + ": the build order has " +
               std::to_string(project_.buildOrder.size()) + " scenes");
    return refusedLoad("", buildIndex);
  }
  const SceneEntry& e = project_.buildOrder[buildIndex];
  return startLoad(e.name, buildIndex, e.file);
}

std::shared_ptr<LoadHandle> Engine::loadScene(std::string_view name) {
  const SceneEntry* e = project_.find(name);
  if (!e) {
    Log::error("cannot load scene \"" + std::string(name) + "\": it is not in the project");
    return refusedLoad(std::string(name), -1);
  }
  return startLoad(e->name, project_.buildIndexOf(name), e->file);
}

std::shared_ptr<LoadHandle> Engine::refusedLoad(std::string name, int buildIndex) {
  // The caller gets a handle even for a refused load, already failed, and need not test for null.
  // It never enters loads_, so no frame advances it.
  auto h = std::make_shared<LoadHandle>(std::move(name), buildIndex);
  h->fail();
  return h;
}

std::shared_ptr<LoadHandle> Engine::startLoad(const std::string& name, int buildIndex,
                                              const std::string& file) {
  auto h = std::make_shared<LoadHandle>(name, buildIndex);
  // The work receives the handle by reference; storing the shared pointer beside it keeps the
  // handle alive even when the caller drops its own.
  loads_.push_back({h, startSceneFileLoad(*this, *h, project_.resolve(file))});
  return h;
}

void Engine::frame(double realDelta) {
  // A negative delta counts as zero, so time never runs backwards.
  if (realDelta < 0) realDelta = 0;
  ++clock_.frame_;
  double capped = realDelta;
  if (capped > project_.maxFrameDelta) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "frame delta %.3f s capped to %.3f s", realDelta, project_.maxFrameDelta);
    Log::warn(buf);
    capped = project_.maxFrameDelta;
  }
  // Unscaled time takes the full delta, scaled time the capped one times the scale. With a 0.1 s
  // cap and scale 2, a 0.5 s frame adds 0.5 s unscaled and 0.2 s scaled.
  clock_.unscaledFrameDelta_ = realDelta;
  clock_.unscaledTime_ += realDelta;
  clock_.frameDelta_ = capped * clock_.scale_;
  clock_.frameTime_ += clock_.frameDelta_;

  // 1. Loads.
  for (std::size_t i = 0; i < loads_.size(); ++i) {
    LoadHandle& h = *loads_[i].handle;
    // A finished load stays listed until endOfFrame takes its scene, and must not be advanced
    // again meanwhile.
    if (h.isDone()) continue;
    try {
      loads_[i].work->advance(*this);
    } catch (const std::exception& ex) {
      Log::error("loading scene \"" + h.sceneName() + "\" failed: " + ex.what());
      h.fail();
    }
  }

  // 2. Fixed steps.
  accumulator_ += clock_.frameDelta_;
  runSteps();

  // 3. Frame calls.
  runPendingStarts();
  auto& live = scene_->live_;
  // The count is taken once and entries are read by index, so a hook may add components while the
  // pass runs. Those get their onStart and first onFrame in a later frame.
  for (std::size_t i = 0, n = live.size(); i < n; ++i) {
    Component* c = live[i];
    if (c->started_ && c->activeAndEnabled()) runGuarded(*c, "onFrame", [c] { c->onFrame(); });
  }

  // 4. Systems.
  for (EngineSystem* s : systems_) s->frame(clock_.frameDelta_);

  // 5. Timers.
  runTimers();

  // 6. End of frame.
  endOfFrame();
  // Sets that met another program's lock are tried again here rather than
  // waited for inside a frame.
  if (prefs_) retryPrefs_(*prefs_);
}

void Engine::runSteps() {
  const double step = project_.stepSeconds;
  int steps = 0;
  // With a step of 0.02 s and 0.05 s saved up, two steps run and 0.01 s stays for the next frame.
  // The slack lets a sum that rounding left just under 0.02 still count as a step.
  while (accumulator_ >= step - kTimeEpsilon) {
    // At the cap, whole steps are thrown away and only the fraction is kept, or a slow frame would
    // pile up ever more steps. With a cap of 5 and 0.15 s saved up, 0.05 s is left here: 0.01 s is
    // kept and 0.04 s dropped.
    if (steps == project_.maxStepsPerFrame) {
      // What is within rounding of a whole step is a step too, or it would
      // come back as an extra step next frame.
      double keep = std::fmod(accumulator_, step);
      if (keep >= step - kTimeEpsilon) keep = 0;
      double dropped = accumulator_ - keep;
      accumulator_ = keep;
      char buf[96];
      std::snprintf(buf, sizeof buf, "fixed-step cap of %d steps reached: dropped %.3f s of game time",
                    project_.maxStepsPerFrame, dropped);
      Log::warn(buf);
      break;
    }
    accumulator_ -= step;
    ++steps;
    // From here the clock answers with step time. This covers the starts below as well, so an
    // onStart run from a step reads the same clock as the onStep that follows it.
    clock_.inStep_ = true;
    clock_.stepTime_ += step;
    runPendingStarts();
    auto& live = scene_->live_;
    for (std::size_t i = 0, n = live.size(); i < n; ++i) {
      Component* c = live[i];
      if (c->started_ && c->activeAndEnabled()) runGuarded(*c, "onStep", [c] { c->onStep(); });
    }
    for (EngineSystem* s : systems_) s->step(step);
    clock_.inStep_ = false;
  }
}

void Engine::runPendingStarts() {
  auto& pending = scene_->pendingStart_;
  if (pending.empty()) return;
  // Entries that must wait are moved down to the front and the rest is cut off at the end: of A, B
  // and C with only B disabled, A and C start, B moves to slot 0 and the list shrinks to one.
  std::size_t keep = 0;
  // Index loop: a start hook may create components, which join this list.
  for (std::size_t i = 0; i < pending.size(); ++i) {
    Component* c = pending[i];
    // An object destroyed before its first start is dropped from the list, so its onStart never
    // runs.
    if (c->object().pendingDestroy()) continue;
    if (!c->activeAndEnabled()) {
      pending[keep++] = c;
      continue;
    }
    // Set before the hook, so an onStart that throws is not tried again and the component still
    // gets its frame and step calls.
    c->started_ = true;
    runGuarded(*c, "onStart", [c] { c->onStart(); });
  }
  pending.resize(keep);
}

void Engine::invoke(Component& c, std::string_view method, double seconds) {
  // The method is looked up now rather than when the call falls due, so a wrong name is logged
  // while the caller is still running.
  const ComponentClass* cls = c.componentClass();
  const MethodInfo* m = cls ? cls->method(method) : nullptr;
  if (!m) {
    Log::error("delayed call: class " + std::string(c.className()) + " has no method \"" +
               std::string(method) + "\" (object \"" + c.object().path() + "\")");
    return;
  }
  if (m->arg != ArgKind::None) {
    Log::error("delayed call: method " + std::string(c.className()) + "." + m->name +
               " takes an argument and cannot be called by name alone");
    return;
  }
  // The handle lets runTimers notice that the component has gone. The method is kept as a plain
  // pointer into the class entry, whose method list must not change while calls are waiting. A
  // negative delay counts as 0.
  invokes_.push_back({c.handle(), m, clock_.gameTime() + std::max(0.0, seconds), invokeSeq_++});
  std::push_heap(invokes_.begin(), invokes_.end(), [](auto& a, auto& b) { return laterInvoke(a, b); });
}

void Engine::cancelInvokes(const Component& c) {
  auto same = [&](const Invoke& i) { return i.component == c.handle(); };
  std::erase_if(invokes_, same);
  // Held calls must be searched too, because a method run by runTimers can cancel while some calls
  // are set aside there.
  std::erase_if(heldInvokes_, same);
  // Erasing from the middle breaks the heap order, so the heap is rebuilt.
  std::make_heap(invokes_.begin(), invokes_.end(), [](auto& a, auto& b) { return laterInvoke(a, b); });
}

void Engine::runTimers() {
  auto later = [](auto& a, auto& b) { return laterInvoke(a, b); };
  const double now = clock_.gameTime() + kTimeEpsilon;
  // Calls scheduled from inside this phase wait for the next frame.
  const std::uint64_t limit = invokeSeq_;
  while (!invokes_.empty() && invokes_.front().due <= now) {
    std::pop_heap(invokes_.begin(), invokes_.end(), later);
    // Copied out and popped before the call, because the method may schedule more calls and move
    // the vector's storage.
    Invoke inv = invokes_.back();
    invokes_.pop_back();
    auto* c = static_cast<Component*>(HandleTable::resolve(inv.component));
    if (!c) continue;
    // Calls made during this phase and calls on inactive objects are set aside until the loop
    // ends. Pushed back at once, they would still be due and return to the front, and the loop
    // would not finish. A held call keeps its due time, so it runs in the first timer phase after
    // its object is active again.
    if (inv.seq >= limit || !c->object().activeInHierarchy()) {
      heldInvokes_.push_back(inv);
      continue;
    }
    runGuarded(*c, inv.method->name.c_str(), [&] { inv.method->call(*c, {}); });
  }
  for (const Invoke& inv : heldInvokes_) {
    invokes_.push_back(inv);
    std::push_heap(invokes_.begin(), invokes_.end(), later);
  }
  heldInvokes_.clear();

  for (std::size_t i = 0, n = routines_.size(); i < n; ++i) {
    RunningRoutine& r = routines_[i];
    if (!r.handle) continue;
    auto* owner = static_cast<Component*>(HandleTable::resolve(r.owner));
    if (!owner) {
      r.handle.destroy();
      r.handle = {};
      continue;
    }
    // Only the object's activity pauses a routine, not the component's enabled flag. The deadline
    // does not move meanwhile: a 2 s wait begun at 10 s, with the object inactive until 15 s, ends
    // in the first pass after that.
    if (!owner->object().activeInHierarchy()) continue;
    const auto& p = r.handle.promise();
    if (clock_.frameCount() < p.wakeFrame || p.wakeAt > now) continue;
    // Indexed afresh instead of through r, because the routine may start another one, and the
    // growing vector would leave r dangling.
    if (!resumeRoutine(routines_[i])) {
      routines_[i].handle.destroy();
      routines_[i].handle = {};
    }
  }
  std::erase_if(routines_, [](const RunningRoutine& r) { return !r.handle; });
}

// Runs a routine to its next wait. False means it ended or threw, and the caller must then destroy
// the handle. The owner must still exist, since it is used without a check.
bool Engine::resumeRoutine(RunningRoutine& r) {
  auto* owner = static_cast<Component*>(HandleTable::resolve(r.owner));
  Routine::Handle h = r.handle;
  bool ok = runGuarded(*owner, "routine", [h] {
    h.resume();
    // An exception inside the routine is stored in its promise; rethrowing it under the guard gets
    // it logged with the owner's name.
    if (h.promise().error) std::rethrow_exception(h.promise().error);
  });
  return ok && !h.done();
}

void Engine::startRoutine(Component& owner, Routine routine) {
  Routine::Handle h = routine.release();
  if (!h) return;
  // Must be set before the first resume, because the awaitables read the clock through it. That
  // first resume happens right here, so the code up to the first wait runs inside startRoutine,
  // and a routine that ends there is never listed.
  h.promise().engine = this;
  RunningRoutine r{owner.handle(), h};
  if (!resumeRoutine(r)) {
    h.destroy();
    return;
  }
  routines_.push_back(r);
}

void Engine::stopRoutines(const Component& owner) {
  for (RunningRoutine& r : routines_)
    if (r.owner == owner.handle() && r.handle) {
      r.handle.destroy();
      r.handle = {};
    }
  // Erasing here could disturb the routine pass that called us; the pass
  // skips and sweeps emptied entries.
}

bool Engine::callMethod(Component& c, std::string_view method, const MethodArg& arg) {
  const ComponentClass* cls = c.componentClass();
  const MethodInfo* m = cls ? cls->method(method) : nullptr;
  if (!m) {
    Log::error("class " + std::string(c.className()) + " has no method \"" + std::string(method) + "\"");
    return false;
  }
  bool fits = false;
  switch (m->arg) {
    case ArgKind::None:
      // Any argument is accepted and ignored, since the registered call does not read it.
      fits = true;
      break;
    case ArgKind::Bool:
      fits = std::holds_alternative<bool>(arg);
      break;
    case ArgKind::Int:
      fits = std::holds_alternative<int>(arg);
      break;
    case ArgKind::Float:
      // An int also fits, as a scene may write 2 for 2.0; it is converted below, because the
      // registered call reads a float and would throw on an int.
      fits = std::holds_alternative<float>(arg) || std::holds_alternative<int>(arg);
      break;
    case ArgKind::String:
      fits = std::holds_alternative<std::string>(arg);
      break;
    case ArgKind::Ref: {
      const Tracked* const* t = std::get_if<Tracked*>(&arg);
      // No argument and a null pointer both mean "unset" and pass; a real target must be of the
      // method's reference type.
      fits = std::holds_alternative<std::monostate>(arg) || (t && (!*t || m->ref.accepts(*t)));
      break;
    }
  }
  if (!fits) {
    Log::error("method " + std::string(c.className()) + "." + m->name +
               " was called with the wrong argument");
    return false;
  }
  MethodArg a = arg;
  if (m->arg == ArgKind::Float)
    if (const int* i = std::get_if<int>(&arg)) a = static_cast<float>(*i);
  return runGuarded(c, m->name.c_str(), [&] { m->call(c, a); });
}

bool Engine::call(const Binding& b) {
  Component* target = b.target.tryGet();
  if (!target) {
    Log::error("binding to method \"" + b.method + "\": its target component is missing");
    return false;
  }
  const ComponentClass* cls = target->componentClass();
  const MethodInfo* m = cls ? cls->method(b.method) : nullptr;
  // Methods taking a reference use the binding's reference, all others its literal. An unknown
  // method falls through to callMethod, which logs it.
  if (m && m->arg == ArgKind::Ref) return callMethod(*target, b.method, MethodArg(b.reference.target()));
  return callMethod(*target, b.method, b.literal);
}

void Engine::destroy(SceneObject& object) {
  if (object.pendingDestroy_) return;
  // The whole subtree is marked at once, so pendingDestroy() holds for children in this same
  // frame, but only the top object is queued. Its memory stays valid until endOfFrame.
  std::function<void(SceneObject&)> mark = [&](SceneObject& o) {
    o.pendingDestroy_ = true;
    for (const auto& ch : o.children()) mark(*ch);
  };
  mark(object);
  toDestroy_.push_back(object.handle());
}

void Engine::endOfFrame() {
  if (!toDestroy_.empty()) {
    // Hooks first, for the whole batch, so an onDestroy may still look at
    // other objects that go in the same frame.
    std::vector<SceneObject*> roots;
    // An object whose parent is going too is handled with that parent;
    // visiting it on its own as well would run its hooks twice.
    for (HandleId id : toDestroy_)
      if (auto* o = static_cast<SceneObject*>(HandleTable::resolve(id)))
        if (!o->parent() || !o->parent()->pendingDestroy()) roots.push_back(o);
    // Cleared before the hooks run: whatever an onDestroy destroys joins a fresh list and is
    // handled at the end of the next frame.
    toDestroy_.clear();
    std::function<void(SceneObject&)> hooks = [&](SceneObject& o) {
      // Objects put under a dying parent after it was marked go with it, so
      // they must leave the call lists too.
      o.pendingDestroy_ = true;
      for (const auto& c : o.components())
        if (c->created_) {
          runGuarded(*c, "onDestroy", [&] { c->onDestroy(); });
          for (EngineSystem* s : systems_) s->componentDestroyed(*c);
        }
      for (const auto& ch : o.children()) hooks(*ch);
    };
    for (SceneObject* o : roots) hooks(*o);
    auto gone = [](Component* c) { return c->object().pendingDestroy(); };
    // Both call lists hold plain pointers, so dying components must leave them before destroyNow
    // frees the objects.
    std::erase_if(scene_->live_, gone);
    std::erase_if(scene_->pendingStart_, gone);
    for (SceneObject* o : roots) destroyNow(*o);
    // Runs after the objects are freed, when the handles of their components no longer resolve.
    // Delayed calls need no such sweep, as runTimers drops those whose component is gone.
    for (RunningRoutine& r : routines_)
      if (r.handle && !HandleTable::resolve(r.owner)) {
        r.handle.destroy();
        r.handle = {};
      }
    std::erase_if(routines_, [](const RunningRoutine& r) { return !r.handle; });
  }
  input_.endFrame();

  // The first finished load switches; it and every failed one are done with.
  std::unique_ptr<Scene> completed;
  for (PendingLoad& l : loads_)
    if (l.handle->isDone() && !l.handle->failed() && !completed) {
      completed = std::move(l.work->scene_);
      l.work.reset();
    }
  std::erase_if(loads_, [](const PendingLoad& l) { return !l.work || l.handle->failed(); });
  // Done last, after the frame's hooks have returned, because activate frees the old scene.
  if (completed) activate(std::move(completed));
}

void Engine::destroyNow(SceneObject& object) {
  // Erasing the entry from the owning list, the parent's children or the scene's roots, is what
  // frees the object and everything below it.
  auto& list = object.parent_ ? object.parent_->children_ : scene_->roots_;
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == &object; });
  if (it != list.end()) list.erase(it);
  scene_->structureChanged();
}

// Copies in two passes: first the whole tree, noting which copy belongs to which original, then
// the field values. A field may point at an object that is copied later, so references can only be
// translated once the tree is complete. Hooks run after both passes, so an onCreate sees finished
// fields.
SceneObject& Engine::instantiate(const SceneObject& original, SceneObject* parent) {
  building_ = true;
  std::unordered_map<const Tracked*, Tracked*> remap;
  std::vector<std::pair<const Component*, Component*>> pairs;
  std::function<SceneObject&(const SceneObject&, SceneObject*)> copy =
      [&](const SceneObject& src, SceneObject* dstParent) -> SceneObject& {
    SceneObject& dst = scene_->create(src.name(), dstParent);
    remap[&src] = &dst;
    dst.setTag(src.tag());
    dst.activeSelf_ = src.activeSelf_;
    // Written directly rather than through a setter, from the source's own flag and the new
    // parent's state, since the copy may hang under a different parent.
    dst.activeInHierarchy_ = src.activeSelf_ && (dstParent ? dstParent->activeInHierarchy_ : true);
    dst.transform().setLocalPosition(src.transform().localPosition());
    dst.transform().setLocalRotation(src.transform().localRotation());
    dst.transform().setLocalScale(src.transform().localScale());
    for (const auto& c : src.components()) {
      const ComponentClass* cls = c->componentClass();
      if (!cls) {
        Log::error("copy of \"" + src.path() + "\": a component of an unregistered class was left out");
        continue;
      }
      auto nc = cls->instantiate();
      nc->enabled_ = c->enabled_;
      Component* raw = nc.get();
      dst.attach(std::move(nc));
      remap[c.get()] = raw;
      pairs.emplace_back(c.get(), raw);
    }
    for (const auto& ch : src.children()) copy(*ch, &dst);
    return dst;
  };
  SceneObject& root = copy(original, parent);
  if (!parent) {
    // Without a parent the copied local pose would be read as a world pose, so the original's
    // world pose is set instead. An original at x 2 under an unrotated, unscaled parent at x 10
    // gives a copy at x 12.
    root.transform().setPosition(original.transform().position());
    root.transform().setRotation(original.transform().rotation());
  }
  // References into the copied tree move to the copy; those to outside objects, and null ones,
  // stay as they are. If A points at its child B, the copy of A points at the copy of B, not at B.
  auto mapped = [&](Tracked* t) {
    auto it = remap.find(t);
    return it == remap.end() ? t : it->second;
  };
  for (auto [src, dst] : pairs)
    for (const FieldInfo& f : src->componentClass()->fields) {
      // The value is a copy, so translating its references leaves the original's fields untouched.
      FieldValue v = f.get(*src);
      if (auto* t = std::get_if<Tracked*>(&v)) *t = mapped(*t);
      if (auto* list = std::get_if<std::vector<Tracked*>>(&v))
        for (Tracked*& t : *list) t = mapped(t);
      if (auto* binds = std::get_if<std::vector<Binding>>(&v))
        for (Binding& b : *binds) {
          b.target.assign(mapped(b.target.target()));
          b.reference.assign(mapped(b.reference.target()));
        }
      f.set(*dst, v);
    }
  // Reset before the hooks, so that components they add are created normally through
  // componentAttached.
  building_ = false;
  // An inactive copy gets no hooks here; objectActivated creates its components when it is first
  // switched on.
  if (root.activeInHierarchy()) {
    std::vector<Component*> toCreate;
    std::function<void(SceneObject&)> collect = [&](SceneObject& o) {
      if (!o.activeInHierarchy()) return;
      for (const auto& c : o.components()) toCreate.push_back(c.get());
      for (const auto& ch : o.children()) collect(*ch);
    };
    collect(root);
    for (Component* c : toCreate) createComponent(*c);
  }
  return root;
}

void Engine::run(double seconds, double fps) {
  if (fps <= 0) fps = 60;
  // Rounded rather than cut off, because 0.29 s at 100 fps multiplies to just under 29 and would
  // lose a frame.
  const auto frames = static_cast<std::uint64_t>(std::llround(seconds * fps));
  for (std::uint64_t i = 0; i < frames; ++i) frame(1.0 / fps);
}

}  // namespace prowl
