// Longer than the rest of the tree on purpose: the world is one private
// Impl whose parts (registration, building bodies, moving them with their
// transforms, contact pairs and the events sent from them) all work on the
// same Bullet world, body list and pair lists in one fixed order per step.
// Spread over files, that state and its order would need a header of
// internals that every part could reach into; here it stays in one place,
// in sections marked "// ----".
#include "platform/physics/physics_world.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/physics/bullet_body.h"

namespace prowl {

using physics_detail::Body;
using physics_detail::fromBt;
using physics_detail::Motion;
using physics_detail::toBt;

namespace {

// A manifold point at or inside this distance starts a pair; the pair then
// lasts while Bullet keeps any point (up to its breaking threshold), so a
// resting contact that jitters about zero does not begin again and again.
constexpr btScalar kTouch = 0;

// Orders handles by index first and generation second. Sorting the candidates, merging them with
// the live pairs and choosing which collider of a pair comes first all rest on this one order.
bool idLess(HandleId a, HandleId b) {
  return a.index != b.index ? a.index < b.index : a.generation < b.generation;
}

// Names two colliders regardless of which one Bullet lists first. keyOf puts the lower handle in
// `a`, so a contact reported as (9, 4) in one step and (4, 9) in the next still gives the key (4,
// 9) and counts as the same pair.
struct PairKey {
  HandleId a, b;  // a before b
  bool operator==(const PairKey&) const = default;
};
// Compares `a` first and `b` only on a tie, the order in which both `pairs` and `candidates` must
// be sorted for diffPairs to merge them.
bool keyLess(const PairKey& x, const PairKey& y) {
  if (x.a != y.a) return idLess(x.a, y.a);
  return idLess(x.b, y.b);
}

// A pair that is live between steps. `trigger` keeps the kind the pair had when it started, so
// diffPairs can notice a change of kind and endPair knows whether an exit is owed.
struct Pair {
  PairKey key;
  bool trigger = false;
};

// What one contact manifold says about a pair in the current step. gatherCandidates reduces these
// to one per key, and the distance then decides whether a pair that is not yet live may start.
struct Candidate {
  PairKey key;
  bool trigger = false;
  btScalar distance = 0;
  Vec3 point;
  Vec3 normal;  // from b towards a
};

// Selects the component callback in deliverTo. Begin is for solid pairs; the other three are for
// pairs in which at least one collider is a trigger.
enum class EventKind { Begin, Enter, Stay, Exit };

// An event is queued once per pair and delivered to both sides, with the normal negated for `b`.
// Exits carry a zero point and normal, which is enough because onTriggerExit is handed only the
// other collider.
struct Event {
  PairKey key;
  Vec3 point;
  Vec3 normal;  // from b towards a
};

Transform& transformOf(const Body& b) { return b.object->transform(); }

// Leaves out the object's scale, since a btTransform holds only rotation and position. Scale
// reaches Bullet through the shape made in build and through the body's offset.
btTransform objectPose(const Body& b) {
  const Transform& t = transformOf(b);
  return btTransform(toBt(t.rotation()), toBt(t.position()));
}

// The walk starts at `o` itself, so an object counts as its own descendant. That is what keeps two
// colliders on one object from pairing, and what makes a query's `ignore` cover the object as well
// as everything below it.
bool isDescendant(const SceneObject* o, const SceneObject* ancestor) {
  for (; o; o = o->parent())
    if (o == ancestor) return true;
  return false;
}

// The shape is checked for null because a body may exist before its collider has produced a shape.
bool isStillGround(const Body& b) {
  return b.motion == Motion::Static && !b.trigger && b.shape && b.shape->concave;
}

// A solid kinematic collider whose body asked not to hear about the ground.
bool skipsGround(const Body& b) { return b.motion == Motion::Kinematic && !b.trigger && !b.groundContacts; }

// Whether a body's pairs depend on the ground rule above, so that a change
// to its trigger switch must pair it afresh.
bool groundRuleApplies(const Body& b) {
  // Leaves `trigger` out of the test on purpose: apply asks after the switch has flipped, and the
  // ground rule may have held under the old value or may hold under the new one.
  return (b.motion == Motion::Static && b.shape && b.shape->concave) ||
         (b.motion == Motion::Kinematic && !b.groundContacts);
}

// Decides which broadphase pairs Bullet may consider at all. The default
// filter would drop kinematic-kinematic and kinematic-static pairs, which
// the game needs reported.
struct PairFilter final : btOverlapFilterCallback {
  // Points at the 32 masks in Impl, set in its constructor, so later setLayerCollision calls are
  // seen without touching the filter.
  const std::uint32_t* layerMask = nullptr;
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    auto* o0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
    auto* o1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
    auto* a = static_cast<const Body*>(o0->getUserPointer());
    auto* b = static_cast<const Body*>(o1->getUserPointer());
    if (!a || !b) return false;
    // Two static bodies do not move under simulation, so they are refused here and produce neither
    // contacts nor events, even if one of them is a trigger.
    if (a->motion == Motion::Static && b->motion == Motion::Static) return false;
    // Looking from one side is enough because setLayerCollision writes both masks. For layers 3
    // and 5 this tests bit 5 of layerMask[3], which agrees with bit 3 of layerMask[5]. build
    // clamps layers to 0 to 31, which keeps both the index and the shift in range.
    if (!(layerMask[a->layer] & (1u << b->layer))) return false;
    // A refused pair gets no manifold, so it costs no narrow-phase work and raises no events. If
    // either collider is a trigger the rule does not hold and the pair is kept.
    if ((skipsGround(*a) && isStillGround(*b)) || (skipsGround(*b) && isStillGround(*a))) return false;
    return !isDescendant(a->object, b->object) && !isDescendant(b->object, a->object);
  }
};

// The one acceptance test shared by rays, sweeps and the box test in Reachable. They have to
// agree: a cast that finds nothing reachable in its box returns early on the strength of this
// answer.
bool queryAccepts(const btCollisionObject* o, const QueryFilter& f) {
  auto* b = static_cast<const Body*>(o->getUserPointer());
  if (!b) return false;
  // `layers` is a bit set with bit n standing for layer n, so a filter of 0b101 accepts layers 0
  // and 2 only.
  if (!(f.layers & (1u << b->layer))) return false;
  if (f.stillOnly && b->motion != Motion::Static) return false;
  if (f.ignore && isDescendant(b->object, f.ignore)) return false;
  if (!f.hitHeightfields && o->getCollisionShape()->getShapeType() == TERRAIN_SHAPE_PROXYTYPE) return false;
  return f.hitTriggers || !b->trigger;
}

// Keeps the nearest hit among the colliders the filter accepts. The filter is held by reference,
// so the query must not outlive the call it was made for.
struct RayQuery final : btCollisionWorld::ClosestRayResultCallback {
  RayQuery(const btVector3& from, const btVector3& to, const QueryFilter& f)
      : ClosestRayResultCallback(from, to), filter(f) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return queryAccepts(static_cast<const btCollisionObject*>(proxy->m_clientObject), filter);
  }
  const QueryFilter& filter;
};

// The sweep counterpart of RayQuery, used for both spheres and capsules; it too borrows the filter
// for the length of one call.
struct SweepQuery final : btCollisionWorld::ClosestConvexResultCallback {
  SweepQuery(const btVector3& from, const btVector3& to, const QueryFilter& f)
      : ClosestConvexResultCallback(from, to), filter(f) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return queryAccepts(static_cast<const btCollisionObject*>(proxy->m_clientObject), filter);
  }
  // A sphere that starts inside a collider (a probe from a body's own pivot)
  // must pass through it: Bullet reports such overlaps at fraction 0.
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    // Returning the current closest fraction leaves the search range as it was, so the sweep goes
    // on and can still find a collider farther along.
    if (r.m_hitFraction <= btScalar(0)) return m_closestHitFraction;
    return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
  }
  const QueryFilter& filter;
};

}  // namespace

// Owns the Bullet world and one Body per registered collider. Changes to components are only noted
// as they come in; step applies them, simulates, and turns the resulting contacts into events.
// Code that touches the pair lists must keep them sorted by key.
struct PhysicsWorld::Impl {
  explicit Impl(Engine& e) : engine(e) {
    // With all bits set, each layer meets each other layer until setLayerCollision says otherwise.
    std::fill(std::begin(layerMask), std::end(layerMask), ~0u);
    filter.layerMask = layerMask;
    // Once set, this callback replaces Bullet's own group and mask test, so the 1 and -1 passed
    // when bodies are added have no say in which pairs form.
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
    // Sleeping statics keep their bounds; the world updates a static's bounds
    // itself when code moves it.
    world.setForceUpdateAllAabbs(false);
    world.setGravity(btVector3(0, -9.81f, 0));
    pairs.reserve(256);
    next.reserve(256);
    candidates.reserve(256);
    for (auto* list : {&begins, &enters, &stays, &exits}) list->reserve(64);
    changed.reserve(64);
    working.reserve(64);
  }

  // Bodies have to leave the Bullet world while it still exists, and the colliders and rigid
  // bodies must lose their pointers into this object, so clear runs before the members are
  // destroyed.
  ~Impl() { clear(); }

  Engine& engine;
  // The declaration order matters from here to `world`: the dispatcher uses the configuration, and
  // the world uses all four members above it. Construction follows this order and destruction
  // reverses it, so nothing is used before it exists or after it is gone.
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  PairFilter filter;
  std::uint32_t layerMask[32];
  std::unordered_map<std::string, PhysicsMaterial> materials;
  // Names already warned about, so a collider rebuilt many times with a missing material logs a
  // single line.
  std::set<std::string> unknownMaterials;

  // The owner of the bodies. Each sits in its own allocation, so the raw pointers held by
  // colliders, rigid bodies, Bullet user pointers and the lists below stay valid when this vector
  // grows or is reordered.
  std::vector<std::unique_ptr<Body>> bodies;
  // `changed` collects bodies waiting for apply, and `working` is the batch that flush is going
  // through. Both hold borrowed pointers, which is why drop erases a body from each.
  std::vector<Body*> changed, working;
  // The number of bodies now in the Bullet world; addToWorld and removeFromWorld are the two
  // places that change it.
  std::size_t simulated = 0;
  std::uint64_t steps = 0;

  // `pairs` holds the live pairs sorted by key. `next` is where diffPairs builds the following
  // list before swapping the two, so their storage is reused from step to step.
  std::vector<Pair> pairs, next;
  std::vector<Candidate> candidates;
  std::vector<Event> begins, enters, stays, exits;
  bool delivering = false;
  bool aborted = false;  // the scene went away in the middle of a batch
  // Set by pushTransforms when code has moved a static body, so the pass that wakes resting bodies
  // runs only in such steps.
  bool staticMoved = false;

  // ---- registration

  Body* add(Collider& c, PhysicsWorld& owner) {
    auto b = std::make_unique<Body>();
    b->collider = &c;
    b->object = &c.object();
    b->id = c.handle();
    c.world_ = &owner;
    c.body_ = b.get();
    Body* raw = b.get();
    bodies.push_back(std::move(b));
    mark(*raw);
    return raw;
  }

  // The flag keeps a body from being listed twice however often it is marked. apply clears it
  // before doing its work, so a body marked afterwards is queued again.
  void mark(Body& b) {
    if (b.changed) return;
    b.changed = true;
    changed.push_back(&b);
  }

  // Does nothing for a body that is already out, so callers need not check. The live pairs are
  // left alone; callers that want them ended call endPairs first.
  void removeFromWorld(Body& b) {
    if (!b.inWorld) return;
    // Bullet keeps rigid bodies in a list of their own besides its general object list, so they
    // must leave through removeRigidBody. Static colliders are plain collision objects, for which
    // upcast gives null.
    if (auto* rb = btRigidBody::upcast(b.bt.get()))
      world.removeRigidBody(rb);
    else
      world.removeCollisionObject(b.bt.get());
    b.inWorld = false;
    b.collider->simulated_ = false;
    --simulated;
  }

  void addToWorld(Body& b) {
    // Also covers a body whose collider gave no usable shape: it has no collision object and stays
    // out.
    if (b.inWorld || !b.bt) return;
    if (auto* rb = btRigidBody::upcast(b.bt.get()))
      world.addRigidBody(rb, 1, -1);
    else
      world.addCollisionObject(b.bt.get(), 1, -1);
    b.inWorld = true;
    b.collider->simulated_ = true;
    ++simulated;
    // Bullet skips the contact test when both objects of a pair are inactive. Keeping a newly
    // added static awake for one step lets it meet bodies that are already asleep.
    if (b.motion == Motion::Static) b.wakeSteps = std::max(b.wakeSteps, 1);
  }

  // Unregisters one body and destroys it, so `b` must not be used afterwards. With sendExits the
  // exits are only queued; the caller has to run deliverExits to send them.
  void drop(Body& b, bool sendExits) {
    endPairs(b.id, sendExits);
    removeFromWorld(b);
    std::erase(changed, &b);
    std::erase(working, &b);
    // The link is cleared only if it still points here, since another collider's body may have
    // become the rigid body's primary in the meantime.
    if (b.rigid && b.rigid->body_ == &b) b.rigid->body_ = nullptr;
    b.collider->world_ = nullptr;
    b.collider->body_ = nullptr;
    auto it = std::find_if(bodies.begin(), bodies.end(), [&](const auto& p) { return p.get() == &b; });
    if (it != bodies.end()) {
      // Swapping with the last entry avoids shifting the vector but changes the order of the
      // bodies, so nothing may rely on that order.
      std::swap(*it, bodies.back());
      bodies.pop_back();
    }
  }

  // Takes everything down without sending exits. The back pointers are cleared before the bodies
  // are freed, so a later componentDestroyed or forget for these colliders finds no body and does
  // nothing.
  void clear() {
    pairs.clear();
    for (auto& b : bodies) {
      removeFromWorld(*b);
      if (b->rigid && b->rigid->body_ == b.get()) b->rigid->body_ = nullptr;
      b->collider->world_ = nullptr;
      b->collider->body_ = nullptr;
    }
    bodies.clear();
    changed.clear();
  }

  // ---- building

  PhysicsMaterial materialFor(const std::string& name) {
    if (name.empty()) return {};
    auto it = materials.find(name);
    if (it != materials.end()) return it->second;
    // insert reports true only for a name that was not yet in the set, which limits the warning to
    // once per name.
    if (unknownMaterials.insert(name).second)
      Log::warn("physics material \"" + name + "\" is not set up; using the default");
    return {};
  }

  // The first collider on the object is the one a body simulates.
  static bool isPrimary(const Collider& c) {
    // Follows component order: the first component that is a Collider decides the answer, whether
    // or not that collider is enabled.
    for (const auto& comp : c.object().components())
      if (auto* other = dynamic_cast<Collider*>(comp.get())) return other == &c;
    return false;
  }

  // How a collider should move, and the body it is the shape of (null for
  // static colliders and for followers of another collider's body).
  static Motion wantedMotion(const Body& b, RigidBody*& primaryOf) {
    primaryOf = nullptr;
    RigidBody* rb = b.collider->attachedBody();
    if (!rb) return Motion::Static;
    if (!isPrimary(*b.collider)) return Motion::Kinematic;
    primaryOf = rb;
    return motionOf(*rb, b);
  }
  // A concave shape forces kinematic motion because Bullet's concave shapes are not meant for
  // moving dynamic bodies. Since the answer depends on the shape, build has to make the shape
  // before it asks.
  static Motion motionOf(const RigidBody& rb, const Body& b) {
    return rb.kinematic || (b.shape && b.shape->concave) ? Motion::Kinematic : Motion::Dynamic;
  }

  // Makes the shape and the collision object anew from the component's current values. The body is
  // left outside the world, which is why apply calls addToWorld afterwards. The live pairs stay
  // listed, so a pair still in contact after the next step goes on without a second begin or
  // enter.
  void build(Body& b) {
    removeFromWorld(b);
    // The old collision object refers to the old shape, so it goes first, before the shape is
    // replaced.
    b.bt.reset();
    Collider& c = *b.collider;
    b.scale = c.worldScale();
    b.shape = c.makeShape(b.scale);
    b.rebuild = false;
    // With no shape there is no collision object either. The rebuild flag is already down, so the
    // next try comes when the collider is marked again and apply finds the object missing.
    if (!b.shape || !b.shape->shape) return;
    RigidBody* rb = c.attachedBody();
    RigidBody* primary = nullptr;
    b.motion = wantedMotion(b, primary);
    if (rb && !rb->kinematic && isPrimary(c) && b.shape->concave)
      Log::error(std::string(c.className()) + " on \"" + c.object().path() +
                 "\" cannot move under a dynamic body; it moves as a kinematic one");
    b.layer = static_cast<std::uint32_t>(std::clamp(c.layer, 0, 31));
    // The offset leads from the object's pose to the shape's. With center (0, 1, 0), scale 2 and a
    // shape origin of zero it is (0, 2, 0): an object at (5, 0, 0) puts its shape at (5, 2, 0),
    // and writeBack undoes exactly this.
    const Vec3 s = b.scale;
    b.offset = btTransform(btQuaternion::getIdentity(),
                           toBt({c.center.x * s.x, c.center.y * s.y, c.center.z * s.z}) + b.shape->origin);
    btCollisionShape* shape = b.shape->shape.get();
    if (b.motion == Motion::Static) {
      b.bt = std::make_unique<btCollisionObject>();
      b.bt->setCollisionShape(shape);
      b.bt->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
    } else {
      btScalar mass = 0;
      btVector3 inertia(0, 0, 0);
      if (b.motion == Motion::Dynamic) {
        mass = primary->mass;
        // Written as a negation so that NaN is caught along with zero and negative masses.
        if (!(mass > 0)) {
          Log::error("RigidBody on \"" + c.object().path() + "\": mass must be above 0; using 1");
          mass = 1;
        }
        shape->calculateLocalInertia(mass, inertia);
      }
      btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
      auto body = std::make_unique<btRigidBody>(info);
      if (b.motion == Motion::Kinematic) {
        body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        // Code moves a kinematic body, so lying still must not put it to sleep; asleep, it would
        // stop being tested against other inactive objects.
        body->setActivationState(DISABLE_DEACTIVATION);
      }
      b.bt = std::move(body);
    }
    const PhysicsMaterial m = materialFor(c.material);
    b.bt->setFriction(m.friction);
    b.bt->setRestitution(m.restitution);
    // The filter, the queries and the contact code all find their Body through this pointer, so it
    // must be set before the object enters the world.
    b.bt->setUserPointer(&b);
    b.trigger = c.trigger;
    b.groundContacts = !rb || rb->groundContacts;
    setTriggerFlag(b);
    const btTransform pose = objectPose(b) * b.offset;
    b.bt->setWorldTransform(pose);
    // Setting the interpolation pose as well makes the body start at rest in its place rather than
    // appear to have travelled there.
    b.bt->setInterpolationWorldTransform(pose);
    // Records the transform version this pose was made from, so pushTransforms does not place the
    // body a second time.
    b.version = transformOf(b).version();

    // The former rigid body is released before the new one is linked, because the primary may have
    // changed since the last build.
    if (b.rigid && b.rigid->body_ == &b) b.rigid->body_ = nullptr;
    b.rigid = primary;
    if (primary) primary->body_ = &b;
    if (primary && b.motion == Motion::Dynamic) {
      auto* body = btRigidBody::upcast(b.bt.get());
      b.mass = primary->mass;
      // Storing the opposite of the wanted value makes syncBody see a difference, so gravity and
      // the angular factor are written to the new Bullet body whatever they are.
      b.gravity = !primary->useGravity;  // forces the first sync below
      b.lockTilt = !primary->lockTilt;
      syncBody(b, *primary, *body);
      // A velocity set before the body existed, or since the last step, is handed over here and
      // then counts as used.
      if (primary->velocitySet_) body->setLinearVelocity(toBt(primary->velocity_));
      primary->velocitySet_ = false;
    }
  }

  // Bullet still finds contacts for an object with this flag but applies no response to them. That
  // is how triggers get their pairs without pushing anything.
  void setTriggerFlag(Body& b) {
    int flags = b.bt->getCollisionFlags();
    if (b.trigger)
      flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    else
      flags &= ~btCollisionObject::CF_NO_CONTACT_RESPONSE;
    b.bt->setCollisionFlags(flags);
  }

  // The body's settings that may change from step to step.
  void syncBody(Body& b, RigidBody& rb, btRigidBody& body) {
    if (rb.useGravity != b.gravity) {
      b.gravity = rb.useGravity;
      if (b.gravity) {
        body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(world.getGravity());
      } else {
        body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(btVector3(0, 0, 0));
      }
      // A sleeping body would not notice that its gravity was switched.
      body.activate();
    }
    if (rb.lockTilt != b.lockTilt) {
      b.lockTilt = rb.lockTilt;
      // The factor scales rotation about each axis: (0, 1, 0) leaves turning about the vertical
      // and blocks tipping over.
      body.setAngularFactor(b.lockTilt ? btVector3(0, 1, 0) : btVector3(1, 1, 1));
    }
    if (rb.mass != b.mass && rb.mass > 0) {
      b.mass = rb.mass;
      btVector3 inertia;
      body.getCollisionShape()->calculateLocalInertia(rb.mass, inertia);
      body.setMassProps(rb.mass, inertia);
      // Bullet stores gravity as a force already multiplied by mass, so it has to be set again
      // once the mass has changed.
      if (b.gravity) body.setGravity(world.getGravity());
    }
    body.setDamping(rb.linearDamping, rb.angularDamping);
  }

  // Brings one collider in line with its component and object.
  void apply(Body& b) {
    b.changed = false;
    Collider& c = *b.collider;
    if (!c.activeAndEnabled()) {
      // The collision object is kept while the collider is inactive, so switching it on again
      // without other changes needs no rebuild.
      if (b.inWorld) {
        endPairs(b.id, true);
        removeFromWorld(b);
      }
      return;
    }
    RigidBody* primary = nullptr;
    // Adding or removing a rigid body or an earlier collider can change how this one moves or
    // whose shape it is. Either calls for a new collision object.
    if (b.bt && wantedMotion(b, primary) != b.motion) b.rebuild = true;
    if (b.bt && primary != b.rigid) b.rebuild = true;
    if (b.rebuild || !b.bt) build(b);
    if (!b.bt) return;
    if (c.trigger != b.trigger) {
      // The pair changes kind: the old one ends (with an exit for a trigger
      // pair) and the new one begins from the next step's contacts.
      endPairs(b.id, true);
      b.trigger = c.trigger;
      setTriggerFlag(b);
      // Bullet keeps a pair its filter once refused refused: pair afresh.
      if (groundRuleApplies(b)) removeFromWorld(b);
      if (auto* rb = btRigidBody::upcast(b.bt.get())) rb->activate();
      // A static that changes its trigger switch stays awake for a step, so sleeping bodies that
      // touch it are tested again.
      b.wakeSteps = std::max(b.wakeSteps, 1);
    }
    addToWorld(b);
  }

  // Runs pending changes; exits they cause go out as batches of their own,
  // whose handlers may cause more changes (bounded, so a handler that flips
  // a switch every time cannot hang the step).
  void flush() {
    for (int round = 0; round < 8 && !changed.empty() && !aborted; ++round) {
      // Swapping leaves `changed` free to collect new marks while this batch is being applied.
      working.swap(changed);
      changed.clear();
      for (Body* b : working) apply(*b);
      working.clear();
      deliverExits();
    }
  }

  // ---- transforms

  void pushTransforms() {
    staticMoved = false;
    for (auto& p : bodies) {
      Body& b = *p;
      if (!b.inWorld) continue;
      if (b.rigid) {
        RigidBody& rb = *b.rigid;
        if (motionOf(rb, b) != b.motion) {  // switched between dynamic and kinematic
          b.rebuild = true;
          // build has already taken the current pose, scale and settings, so the rest of this
          // iteration would have nothing left to do.
          apply(b);
          continue;
        }
        if (b.motion == Motion::Dynamic) {
          auto* body = btRigidBody::upcast(b.bt.get());
          syncBody(b, rb, *body);
          if (rb.velocitySet_) {
            body->setLinearVelocity(toBt(rb.velocity_));
            body->activate();
          }
          if (rb.force_ != Vec3{}) {
            body->applyCentralForce(toBt(rb.force_));
            body->activate();
          }
        }
        // Cleared for kinematic bodies too, so a velocity or force given while kinematic is
        // dropped instead of taking effect after a later switch to dynamic. A force acts for one
        // step only.
        rb.velocitySet_ = false;
        rb.force_ = {};
        if (rb.groundContacts != b.groundContacts) regroundObject(*b.object, rb.groundContacts);
      }
      const std::uint64_t v = transformOf(b).version();
      // An unchanged version means no code has moved the object since the last push or write-back.
      // Skipping it lets resting bodies sleep.
      if (v == b.version) continue;
      b.version = v;
      // Scale is built into the shape and the offset, so a new pose alone would not be enough.
      if (b.collider->worldScale() != b.scale) {
        b.rebuild = true;
        apply(b);
        continue;
      }
      const btTransform pose = objectPose(b) * b.offset;
      b.bt->setWorldTransform(pose);
      if (b.motion == Motion::Dynamic) {
        // Code placed the body: no made-up velocity from the jump.
        b.bt->setInterpolationWorldTransform(pose);
        b.bt->activate();
      } else if (b.motion == Motion::Static) {
        b.wakeSteps = std::max(b.wakeSteps, 1);
        staticMoved = true;
      }
    }
    for (auto& p : bodies)
      if (p->inWorld && p->motion == Motion::Static) {
        // A static is awake only while it has wakeSteps left. writeBack counts them down after the
        // simulation, so a value of 1 means awake for exactly one simulated step.
        if (p->wakeSteps > 0)
          p->bt->setActivationState(ACTIVE_TAG);
        else if (p->bt->getActivationState() != ISLAND_SLEEPING)
          p->bt->setActivationState(ISLAND_SLEEPING);
      }
    if (staticMoved) {
      // Bodies asleep on a static that moved would otherwise hang in the air.
      for (int i = 0, n = dispatcher.getNumManifolds(); i < n; ++i) {
        // These manifolds are left from the step before, so they still tell which bodies were
        // resting on the static before it moved.
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        auto* a = static_cast<Body*>(m->getBody0()->getUserPointer());
        auto* b = static_cast<Body*>(m->getBody1()->getUserPointer());
        if (!a || !b) continue;
        if (a->wakeSteps > 0 && a->motion == Motion::Static) b->bt->activate();
        if (b->wakeSteps > 0 && b->motion == Motion::Static) a->bt->activate();
      }
    }
  }

  // The body's colliders pair afresh under its new ground rule.
  void regroundObject(SceneObject& o, bool groundContacts) {
    for (const auto& comp : o.components())
      if (auto* col = dynamic_cast<Collider*>(comp.get()); col && col->body_ && col->body_->inWorld) {
        Body& b = *col->body_;
        b.groundContacts = groundContacts;
        removeFromWorld(b);
        addToWorld(b);
      }
  }

  // Copies the simulated poses back to the objects and uses up the wake steps of statics.
  // Kinematic bodies are skipped, since their objects lead, and sleeping ones because they have
  // not moved.
  void writeBack() {
    for (auto& p : bodies) {
      Body& b = *p;
      if (!b.inWorld) continue;
      if (b.motion == Motion::Static && b.wakeSteps > 0) {
        if (--b.wakeSteps == 0) b.bt->setActivationState(ISLAND_SLEEPING);
        continue;
      }
      if (b.motion != Motion::Dynamic || !b.bt->isActive()) continue;
      // The inverse of the placing in pushTransforms: world pose = object pose * offset, so object
      // pose = world pose * inverse offset.
      const btTransform pose = b.bt->getWorldTransform() * b.offset.inverse();
      Transform& t = transformOf(b);
      t.setPosition(fromBt(pose.getOrigin()));
      t.setRotation(fromBt(pose.getRotation()));
      // Writing the transform raises its version. Storing the new value keeps the next
      // pushTransforms from taking this write for a move by code and waking the body in each step.
      b.version = t.version();
    }
  }

  // ---- pairs and events

  static PairKey keyOf(const Body& x, const Body& y, bool& swapped) {
    swapped = idLess(y.id, x.id);
    return swapped ? PairKey{y.id, x.id} : PairKey{x.id, y.id};
  }

  // Turns Bullet's manifolds into a list sorted by key with one entry per pair, the form diffPairs
  // needs.
  void gatherCandidates() {
    candidates.clear();
    for (int i = 0, n = dispatcher.getNumManifolds(); i < n; ++i) {
      btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
      const int points = m->getNumContacts();
      if (points == 0) continue;
      auto* a = static_cast<const Body*>(m->getBody0()->getUserPointer());
      auto* b = static_cast<const Body*>(m->getBody1()->getUserPointer());
      if (!a || !b || !a->inWorld || !b->inWorld) continue;
      // The smallest distance is the deepest point, since penetration is negative: of 0.01, -0.03
      // and -0.01 the second is taken.
      int deepest = 0;
      for (int k = 1; k < points; ++k)
        if (m->getContactPoint(k).getDistance() < m->getContactPoint(deepest).getDistance()) deepest = k;
      const btManifoldPoint& pt = m->getContactPoint(deepest);
      bool swapped = false;
      Candidate c;
      c.key = keyOf(*a, *b, swapped);
      c.trigger = a->trigger || b->trigger;
      c.distance = pt.getDistance();
      // Halfway between the two surface points, so neither side is favoured when the shapes
      // overlap or are slightly apart.
      c.point = fromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * btScalar(0.5));
      // Bullet's normal points from its body 1 towards its body 0.
      Vec3 n01 = fromBt(pt.m_normalWorldOnB);
      // If body 0 has index 9 and body 1 has index 4, the key is (4, 9) and Bullet's normal points
      // from 4 towards 9. That is from `a` to `b`, so it is negated.
      c.normal = swapped ? -n01 : n01;
      candidates.push_back(c);
    }
    std::sort(candidates.begin(), candidates.end(),
              [](const Candidate& x, const Candidate& y) { return keyLess(x.key, y.key); });
    // One pair may have several manifolds; keep the deepest point.
    std::size_t out = 0;
    // Compacts in place; `out` never passes `i`, so no unread entry is overwritten. Distances 0.01
    // and -0.02 for one key leave a single entry with -0.02.
    for (std::size_t i = 0; i < candidates.size(); ++i) {
      if (out > 0 && candidates[out - 1].key == candidates[i].key) {
        if (candidates[i].distance < candidates[out - 1].distance) candidates[out - 1] = candidates[i];
        continue;
      }
      candidates[out++] = candidates[i];
    }
    candidates.resize(out);
  }

  // A trigger pair gets a stay in the same step as its enter, so its handlers see at least one
  // stay. The pair goes into `next` in key order because diffPairs walks in that order.
  void startPair(const Candidate& c) {
    next.push_back({c.key, c.trigger});
    if (c.trigger) {
      enters.push_back({c.key, c.point, c.normal});
      stays.push_back({c.key, c.point, c.normal});
    } else {
      begins.push_back({c.key, c.point, c.normal});
    }
  }

  // Solid pairs end without an event; only trigger pairs have an exit.
  void endPair(const Pair& p) {
    if (p.trigger) exits.push_back({p.key, {}, {}});
  }

  // Merges two lists sorted by key. A key only in `pairs` has ended, a key only in `candidates`
  // may start, and a key in both goes on. With live pairs 1 and 3 and candidates 3 and 5, pair 1
  // ends, 3 continues, and 5 starts if it touches.
  void diffPairs() {
    next.clear();
    std::size_t i = 0, j = 0;
    while (i < pairs.size() || j < candidates.size()) {
      if (j == candidates.size() || (i < pairs.size() && keyLess(pairs[i].key, candidates[j].key))) {
        endPair(pairs[i++]);
      } else if (i == pairs.size() || keyLess(candidates[j].key, pairs[i].key)) {
        // A new pair at distance 0.01 is passed over and looked at again next step, while a live
        // pair at the same distance continues through the branch below.
        if (candidates[j].distance <= kTouch) startPair(candidates[j]);
        ++j;
      } else {
        const Candidate& c = candidates[j++];
        const Pair& p = pairs[i++];
        if (p.trigger == c.trigger) {
          next.push_back(p);
          if (p.trigger) stays.push_back({c.key, c.point, c.normal});
        } else {
          // The kind changed while the contact lasted, so the old pair ends under its old kind and
          // the new one has to pass the touch test like any other.
          endPair(p);
          if (c.distance <= kTouch) startPair(c);
        }
      }
    }
    pairs.swap(next);
  }

  // Ends every pair of one collider; with sendExits, trigger pairs get their exit.
  void endPairs(HandleId id, bool sendExits) {
    std::size_t out = 0;
    for (const Pair& p : pairs) {
      if (p.key.a == id || p.key.b == id) {
        if (sendExits) endPair(p);
        continue;
      }
      pairs[out++] = p;
    }
    pairs.resize(out);
  }

  // Events name colliders by handle rather than pointer, since handlers run between queuing and
  // delivery. A null result means there is no one left to tell.
  static Collider* resolve(HandleId id) { return static_cast<Collider*>(HandleTable::resolve(id)); }

  struct Call {
    Component* component;
    Collider* other;
    const Contact* contact;
  };

  // Calls the handler on all components of the object that owns `self`, not on the collider alone.
  // The active check is made once, before the first call.
  void deliverTo(Collider& self, Collider& other, EventKind kind, const Contact* contact) {
    SceneObject& o = self.object();
    if (!o.activeInHierarchy() || o.pendingDestroy()) return;
    const auto& comps = o.components();
    // `n` is taken before the loop, so components that a handler adds are not called for this
    // event; the second bound covers a list that has become shorter.
    for (std::size_t i = 0, n = comps.size(); i < n && i < comps.size() && !aborted; ++i) {
      Call call{comps[i].get(), &other, contact};
      switch (kind) {
        case EventKind::Begin:
          engine.guarded(*call.component, "onContactBegin",
                         [&call] { call.component->onContactBegin(*call.contact); });
          break;
        case EventKind::Enter:
          engine.guarded(*call.component, "onTriggerEnter",
                         [&call] { call.component->onTriggerEnter(*call.other); });
          break;
        case EventKind::Stay:
          engine.guarded(*call.component, "onTriggerStay",
                         [&call] { call.component->onTriggerStay(*call.other); });
          break;
        case EventKind::Exit:
          engine.guarded(*call.component, "onTriggerExit",
                         [&call] { call.component->onTriggerExit(*call.other); });
          break;
      }
    }
  }

  // Tells both sides of each event in turn, the lower handle first. The list is emptied even after
  // an abort, so no event of a scene that has gone is left for the next one.
  void deliver(std::vector<Event>& events, EventKind kind) {
    for (std::size_t i = 0; i < events.size() && !aborted; ++i) {
      const Event e = events[i];
      Collider* a = resolve(e.key.a);
      Collider* b = resolve(e.key.b);
      if (!a || !b) continue;
      Contact ca{&b->object(), b, e.point, e.normal};
      deliverTo(*a, *b, kind, &ca);
      if (aborted) break;
      // The first side's handlers have run by now and may have destroyed either collider, so both
      // handles are looked up again before the second side is told.
      a = resolve(e.key.a);
      b = resolve(e.key.b);
      if (!a || !b) continue;
      Contact cb{&a->object(), a, e.point, -e.normal};
      deliverTo(*b, *a, kind, &cb);
    }
    events.clear();
  }

  void deliverExits() {
    const bool outer = delivering;
    delivering = true;
    // Handlers cannot end pairs themselves (their changes wait for the next
    // flush), so one pass empties the list.
    deliver(exits, EventKind::Exit);
    delivering = outer;
  }

  // Begins, enters and stays go out before exits. The exits include those queued earlier in the
  // step, when pushTransforms applied a change.
  void deliverStep() {
    delivering = true;
    deliver(begins, EventKind::Begin);
    deliver(enters, EventKind::Enter);
    deliver(stays, EventKind::Stay);
    delivering = false;
    deliverExits();
  }

  // One step in fixed order: pending changes, transforms into Bullet, simulation, poses back to
  // the objects, contacts, events, and then the changes the handlers made. Poses are written back
  // before events go out, so handlers see objects where the contacts were found.
  void step(double dt) {
    aborted = false;
    // A plain write to `trigger` counts as much as setTrigger.
    for (auto& b : bodies)
      if (b->inWorld && b->collider->trigger != b->trigger) mark(*b);
    // Exit handlers run in here and may take the scene away, in which case nothing is left to
    // simulate.
    flush();
    if (aborted) return;
    pushTransforms();
    // With zero substeps Bullet treats the time step as variable: it simulates `dt` in one go and
    // carries no remainder into the next call.
    world.stepSimulation(static_cast<btScalar>(dt), 0, static_cast<btScalar>(dt));
    ++steps;
    writeBack();
    gatherCandidates();
    diffPairs();
    deliverStep();
    // Applies what the handlers changed now, so a collider they disabled is out of the world
    // before any query made between steps.
    if (!aborted) flush();
  }
};

// ---- PhysicsWorld

PhysicsWorld::PhysicsWorld(Engine& engine) : impl_(std::make_unique<Impl>(engine)) {}

// Leaves the engine's list of systems first, then unlinks the components, which may outlive this
// object.
PhysicsWorld::~PhysicsWorld() {
  impl_->engine.removeSystem(*this);
  impl_->clear();
}

// Bullet's own setter passes the new gravity only to bodies that are awake. The loop covers the
// sleeping ones and wakes them, and leaves out bodies that have gravity switched off.
void PhysicsWorld::setGravity(Vec3 g) {
  impl_->world.setGravity(toBt(g));
  for (auto& b : impl_->bodies)
    if (b->rigid && b->gravity)
      if (auto* rb = btRigidBody::upcast(b->bt.get())) {
        rb->setGravity(toBt(g));
        rb->activate();
      }
}

Vec3 PhysicsWorld::gravity() const { return fromBt(impl_->world.getGravity()); }

// A material is read when a body is built, so bodies that already exist keep their friction and
// restitution until they are rebuilt.
void PhysicsWorld::setMaterial(const std::string& name, PhysicsMaterial m) {
  impl_->materials[name] = m;
  impl_->unknownMaterials.erase(name);
}

PhysicsMaterial PhysicsWorld::material(const std::string& name) const {
  auto it = impl_->materials.find(name);
  return it == impl_->materials.end() ? PhysicsMaterial{} : it->second;
}

// Writes both directions to keep the masks symmetric, which the pair filter relies on. `a` and `b`
// may be equal, which sets whether a layer meets itself.
void PhysicsWorld::setLayerCollision(int a, int b, bool collide) {
  if (a < 0 || a > 31 || b < 0 || b > 31) {
    Log::error("physics layers are 0 to 31; got " + std::to_string(a) + " and " + std::to_string(b));
    return;
  }
  auto set = [&](int x, int y) {
    if (collide)
      impl_->layerMask[x] |= 1u << y;
    else
      impl_->layerMask[x] &= ~(1u << y);
  };
  set(a, b);
  set(b, a);
}

// The direction may have any length but zero. The distance is the hit fraction times maxDistance:
// a fraction of 0.25 over 8 units gives 2. An empty result means a miss or unusable input.
std::optional<PhysicsHit> PhysicsWorld::raycast(Vec3 origin, Vec3 direction, float maxDistance,
                                                const QueryFilter& filter) const {
  Vec3 d = direction.normalized();
  if (d == Vec3{} || !(maxDistance > 0)) return std::nullopt;
  const btVector3 from = toBt(origin), to = toBt(origin + d * maxDistance);
  RayQuery q(from, to, filter);
  impl_->world.rayTest(from, to, q);
  if (!q.hasHit()) return std::nullopt;
  auto* b = static_cast<const Body*>(q.m_collisionObject->getUserPointer());
  Vec3 n = fromBt(q.m_hitNormalWorld).normalized();
  // Turns the normal against the ray, so a surface met from behind also reports a normal facing
  // the origin.
  if (dot(n, d) > 0) n = -n;
  return PhysicsHit{b->collider, fromBt(q.m_hitPointWorld), n, q.m_closestHitFraction * maxDistance};
}

namespace {

// Sweeps the shape without rotation, so a capsule stays upright. `direction` must already be a
// unit vector for the returned distance to come out in world units.
std::optional<PhysicsHit> sweep(const btCollisionWorld& world, const btConvexShape& shape, Vec3 origin,
                                Vec3 direction, float maxDistance, const QueryFilter& filter) {
  const btTransform from(btQuaternion::getIdentity(), toBt(origin));
  const btTransform to(btQuaternion::getIdentity(), toBt(origin + direction * maxDistance));
  SweepQuery q(from.getOrigin(), to.getOrigin(), filter);
  world.convexSweepTest(&shape, from, to, q);
  if (!q.hasHit()) return std::nullopt;
  auto* b = static_cast<const Body*>(q.m_hitCollisionObject->getUserPointer());
  Vec3 n = fromBt(q.m_hitNormalWorld).normalized();
  if (dot(n, direction) > 0) n = -n;
  return PhysicsHit{b->collider, fromBt(q.m_hitPointWorld), n, q.m_closestHitFraction * maxDistance};
}

}  // namespace

namespace {

// The colliders a query could reach within a box: how many, and the last.
struct Reachable final : btBroadphaseAabbCallback {
  // Borrows the filter, like the query types above.
  explicit Reachable(const QueryFilter& f) : filter(f) {}
  bool process(const btBroadphaseProxy* proxy) override {
    auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (queryAccepts(o, filter)) {
      ++count;
      last = o;
    }
    // Returning true lets the broadphase go on to the next box. `last` is meaningful as the only
    // candidate when `count` ends at 1.
    return true;
  }
  const QueryFilter& filter;
  int count = 0;
  const btCollisionObject* last = nullptr;
};

// `t` is the distance travelled along the unit direction, `point` lies on the triangle, and
// `normal` points from there towards the sphere's centre.
struct SphereHit {
  btScalar t = 0;
  btVector3 point, normal;
};

// The first touch of a sphere moving from c along the unit d onto one
// triangle, no further than `best`; a triangle the sphere already touches
// at the start sets `inside` (the world's sweep passes through it).
void sphereOntoTriangle(const btVector3& c, const btVector3& d, btScalar r, const btVector3 (&v)[3],
                        std::optional<SphereHit>& best, btScalar& limit, bool& inside) {
  btVector3 n = (v[1] - v[0]).cross(v[2] - v[0]);
  const btScalar area = n.length();
  // The cross product of two edges has almost no length when the triangle is a sliver, and
  // dividing by it would give a meaningless normal.
  if (area < btScalar(1e-9)) return;
  n /= area;
  const btVector3 wound = n;  // the winding's own side, for the inside test
  // Turned against the motion, so s0 below is the height of the centre above the plane on the side
  // the sphere comes from, and triangles work from either side.
  if (n.dot(d) > 0) n = -n;
  const btScalar s0 = (c - v[0]).dot(n);
  auto within = [&](const btVector3& p) {
    for (int k = 0; k < 3; ++k)
      if ((v[(k + 1) % 3] - v[k]).cross(p - v[k]).dot(wound) < 0) return false;
    return true;
  };
  // Already touching: on the face, or near an edge or a corner.
  if (std::fabs(s0) <= r) {
    const btVector3 foot = c - n * s0;
    bool touching = within(foot);
    for (int k = 0; k < 3 && !touching; ++k) {
      const btVector3 e = v[(k + 1) % 3] - v[k];
      // The nearest point of the edge to the centre, clamped to its ends so that corners are
      // covered by the same test.
      const btScalar u = std::clamp((c - v[k]).dot(e) / e.length2(), btScalar(0), btScalar(1));
      touching = (c - (v[k] + e * u)).length2() <= r * r;
    }
    if (touching) {
      inside = true;
      return;
    }
  }
  const btScalar towards = -n.dot(d);
  if (s0 > r && towards > btScalar(1e-9)) {
    // The centre has to come within r of the plane. At height 3 with r 0.5, moving straight down,
    // t is (3 - 0.5) / 1 = 2.5, and `p` is the point directly below the centre at that moment.
    const btScalar t = (s0 - r) / towards;
    const btVector3 p = c + d * t - n * r;
    if (t <= limit && within(p)) {
      best = SphereHit{t, p, n};
      limit = t;
      return;  // the face is met before any of its edges
    }
  }
  for (int k = 0; k < 3; ++k) {
    const btVector3& e0 = v[k];
    const btVector3 e = v[(k + 1) % 3] - e0;
    const btVector3 m = c - e0;
    const btScalar ee = e.length2(), md = m.dot(e), nd = d.dot(e);
    // The sphere meets an edge when its centre comes within r of the edge's line, which gives
    // a*t*t + 2*b*t + cc = 0. For an edge from (0,0,0) to (2,0,0), a centre at (1,3,0) moving down
    // and r = 1, a is 4, b is -12 and cc is 32.
    const btScalar a = ee - nd * nd, b = ee * m.dot(d) - nd * md, cc = ee * (m.length2() - r * r) - md * md;
    // `a` falls to zero when the motion runs parallel to the edge; then only the corner can be met
    // first.
    if (a > btScalar(1e-12)) {
      const btScalar disc = b * b - a * cc;
      if (disc >= 0) {
        // The smaller root is the first contact. The numbers above give (12 - 4) / 4 = 2, and u =
        // 2 / 4 = 0.5 puts the touch in the middle of the edge. A `u` outside 0 to 1 is on the
        // line but beyond the edge.
        const btScalar t = (-b - std::sqrt(disc)) / a;
        const btScalar u = (md + t * nd) / ee;
        if (t >= 0 && t <= limit && u >= 0 && u <= 1) {
          const btVector3 q = e0 + e * u;
          best = SphereHit{t, q, (c + d * t - q) / r};
          limit = t;
        }
      }
    }
    // Tests the corner where this edge starts; over the three edges each corner gets its turn.
    // With the centre 3 above the corner, moving down with r = 1, bv is -3 and cv is 8, so t = 3 -
    // 1 = 2.
    const btScalar bv = m.dot(d), cv = m.length2() - r * r;
    if (cv > 0 && bv * bv - cv >= 0) {
      const btScalar t = -bv - std::sqrt(bv * bv - cv);
      if (t >= 0 && t <= limit) {
        best = SphereHit{t, e0, (c + d * t - e0) / r};
        limit = t;
      }
    }
  }
}

// A sphere swept onto a heightfield from its own triangles; empty with
// `exact` false where the world's sweep must decide (the sphere starts
// touching the ground, or the field is scaled inside out).
std::optional<PhysicsHit> sphereOntoHeightfield(const btCollisionObject& o, const Body& body, Vec3 origin,
                                                Vec3 d, float radius, float maxDistance, bool& exact) {
  exact = false;
  const auto& field = static_cast<const btHeightfieldTerrainShape&>(*o.getCollisionShape());
  // The heights form a square grid, so its side is the root of their number: 9 heights make a side
  // of 3 and two cells each way. A count that is not a square is turned down on the next line.
  const int n = static_cast<int>(std::lround(std::sqrt(static_cast<double>(body.shape->heights.size()))));
  if (n < 2 || static_cast<std::size_t>(n) * static_cast<std::size_t>(n) != body.shape->heights.size())
    return std::nullopt;
  const btTransform& pose = o.getWorldTransform();
  const btMatrix3x3& basis = pose.getBasis();
  // Works in the field's own space, where the grid lines up with x and z. The pose only rotates
  // and moves, so lengths are unchanged and `t` is still a world distance.
  const btVector3 c = pose.invXform(toBt(origin));
  const btVector3 dir = basis.transpose() * toBt(d);
  const btVector3 end = c + dir * maxDistance;
  btVector3 v00, v10, v01;
  field.getVertex(0, 0, v00);
  field.getVertex(1, 0, v10);
  field.getVertex(0, 1, v01);
  // The spacing is read from real vertices, so it already includes the field's scale and centring.
  const btScalar sx = v10.x() - v00.x(), sz = v01.z() - v00.z();
  if (!(sx > 0) || !(sz > 0)) return std::nullopt;
  auto cellOf = [&](btScalar at, btScalar from, btScalar step) {
    // Gives the cell a coordinate falls in, held to the 0 to n - 2 range of cells. With the first
    // vertex at -4 and spacing 2, x = 1.5 gives floor(2.75) = 2.
    return std::clamp(static_cast<int>(std::floor((at - from) / step)), 0, n - 2);
  };
  const int x0 = cellOf(std::min(c.x(), end.x()) - radius, v00.x(), sx);
  const int x1 = cellOf(std::max(c.x(), end.x()) + radius, v00.x(), sx);
  const int z0 = cellOf(std::min(c.z(), end.z()) - radius, v00.z(), sz);
  const int z1 = cellOf(std::max(c.z(), end.z()) + radius, v00.z(), sz);
  std::optional<SphereHit> best;
  // Shared by all the triangles and lowered with each hit, so a later triangle replaces the result
  // only if it is met no later.
  btScalar limit = maxDistance;
  bool inside = false;
  for (int z = z0; z <= z1; ++z)
    for (int x = x0; x <= x1; ++x) {
      // The field's own split of a cell: the diagonal from (x+1, z) to (x, z+1).
      btVector3 a[3], b[3];
      field.getVertex(x, z, a[0]);
      field.getVertex(x + 1, z, a[1]);
      field.getVertex(x, z + 1, a[2]);
      b[0] = a[1];
      b[1] = a[2];
      field.getVertex(x + 1, z + 1, b[2]);
      sphereOntoTriangle(c, dir, radius, a, best, limit, inside);
      sphereOntoTriangle(c, dir, radius, b, best, limit, inside);
    }
  if (inside) return std::nullopt;
  // From here on an empty result is a definite miss, and the caller need not ask the world's
  // sweep.
  exact = true;
  if (!best) return std::nullopt;
  Vec3 normal = fromBt(basis * best->normal).normalized();
  if (dot(normal, d) > 0) normal = -normal;
  return PhysicsHit{body.collider, fromBt(pose(best->point)), normal, static_cast<float>(best->t)};
}

}  // namespace

std::optional<PhysicsHit> PhysicsWorld::sphereCast(Vec3 origin, Vec3 direction, float radius,
                                                   float maxDistance, const QueryFilter& filter) const {
  Vec3 d = direction.normalized();
  if (d == Vec3{} || !(maxDistance > 0) || !(radius > 0)) return std::nullopt;
  // Where nothing but one heightfield lies within the swept box, the field's
  // own triangles answer without the world's convex sweep: the ground probe
  // of every walker, every step.
  const Vec3 end = origin + d * maxDistance;
  // The extra 0.05 widens the box a little beyond the sphere, so a collider right at its edge
  // still counts as reachable.
  const float pad = radius + 0.05f;
  Reachable reach(filter);
  const btVector3 lo(std::min(origin.x, end.x) - pad, std::min(origin.y, end.y) - pad,
                     std::min(origin.z, end.z) - pad);
  const btVector3 hi(std::max(origin.x, end.x) + pad, std::max(origin.y, end.y) + pad,
                     std::max(origin.z, end.z) + pad);
  impl_->broadphase.aabbTest(lo, hi, reach);
  if (reach.count == 0) return std::nullopt;
  // A lone candidate that is not a heightfield, or a heightfield with anything else nearby, goes
  // to the general sweep below.
  if (reach.count == 1 && reach.last->getCollisionShape()->getShapeType() == TERRAIN_SHAPE_PROXYTYPE) {
    const auto* body = static_cast<const Body*>(reach.last->getUserPointer());
    bool exact = false;
    std::optional<PhysicsHit> hit =
        sphereOntoHeightfield(*reach.last, *body, origin, d, radius, maxDistance, exact);
    if (exact) return hit;
  }
  const btSphereShape sphere(radius);
  return sweep(impl_->world, sphere, origin, d, maxDistance, filter);
}

// Casts an upright capsule from its centre, with `height` measured over both caps. A height below
// twice the radius gives no hit; radius 0.4 and height 1.8 leave a straight part of 1.0.
std::optional<PhysicsHit> PhysicsWorld::capsuleCast(Vec3 centre, float radius, float height, Vec3 direction,
                                                    float maxDistance, const QueryFilter& filter) const {
  Vec3 d = direction.normalized();
  if (d == Vec3{} || !(maxDistance > 0) || !(radius > 0) || !(height >= 2 * radius)) return std::nullopt;
  // A walker's step in the open, with nothing the filter lets through in
  // the box it sweeps, needs no sweep at all.
  const Vec3 end = centre + d * maxDistance;
  const float padX = radius + 0.05f, padY = height / 2 + 0.05f;
  const btVector3 lo(std::min(centre.x, end.x) - padX, std::min(centre.y, end.y) - padY,
                     std::min(centre.z, end.z) - padX);
  const btVector3 hi(std::max(centre.x, end.x) + padX, std::max(centre.y, end.y) + padY,
                     std::max(centre.z, end.z) + padX);
  Reachable reach(filter);
  impl_->broadphase.aabbTest(lo, hi, reach);
  if (reach.count == 0) return std::nullopt;
  // Bullet's capsule height is the straight part between the two caps.
  const btCapsuleShape capsule(radius, height - 2 * radius);
  return sweep(impl_->world, capsule, centre, d, maxDistance, filter);
}

std::size_t PhysicsWorld::simulatedCount() const { return impl_->simulated; }
std::uint64_t PhysicsWorld::stepCount() const { return impl_->steps; }

void PhysicsWorld::sceneActivated(Scene&) {}

// Setting the flag first stops any delivery that is under way; the next step lowers it again.
void PhysicsWorld::sceneDeactivating(Scene&) {
  impl_->aborted = true;
  impl_->clear();
}

// A new collider gets a body unless it has one. A new rigid body changes how the colliders already
// on its object move, so those are marked for rebuilding at the next flush.
void PhysicsWorld::componentCreated(Component& c) {
  if (auto* col = dynamic_cast<Collider*>(&c)) {
    if (!col->body_) impl_->add(*col, *this);
    return;
  }
  if (dynamic_cast<RigidBody*>(&c)) {
    for (const auto& comp : c.object().components())
      if (auto* col = dynamic_cast<Collider*>(comp.get()); col && col->body_) {
        col->body_->rebuild = true;
        impl_->mark(*col->body_);
      }
  }
}

// Exits for a destroyed collider go out at once, instead of waiting for a step, while its handle
// may still resolve.
void PhysicsWorld::componentDestroyed(Component& c) {
  if (auto* col = dynamic_cast<Collider*>(&c)) {
    if (col->body_) {
      impl_->drop(*col->body_, true);
      impl_->deliverExits();
    }
    return;
  }
  if (auto* rb = dynamic_cast<RigidBody*>(&c)) {
    for (const auto& comp : c.object().components())
      if (auto* col = dynamic_cast<Collider*>(comp.get()); col && col->body_) {
        Body& b = *col->body_;
        // The rebuild waits for the next flush, but the rigid body is going away now. Its pointer
        // has to be cleared here because build and pushTransforms would otherwise read through it.
        if (b.rigid == rb) b.rigid = nullptr;
        b.rebuild = true;
        impl_->mark(b);
      }
    rb->body_ = nullptr;
  }
}

void PhysicsWorld::step(double dt) { impl_->step(dt); }

void PhysicsWorld::markChanged(Collider& c) {
  if (c.body_) impl_->mark(*c.body_);
}

// Drops the body without queuing exits, in contrast to componentDestroyed.
void PhysicsWorld::forget(Collider& c) {
  if (c.body_) impl_->drop(*c.body_, false);
}

// ---- registration

void registerPhysicsClasses() {
  // Ties each class to the name it is looked up by in the registry.
  ClassRegistry::add<BoxCollider>("BoxCollider");
  ClassRegistry::add<SphereCollider>("SphereCollider");
  ClassRegistry::add<CapsuleCollider>("CapsuleCollider");
  ClassRegistry::add<MeshCollider>("MeshCollider");
  ClassRegistry::add<TerrainCollider>("TerrainCollider");
  ClassRegistry::add<RigidBody>("RigidBody");
}

}  // namespace prowl
