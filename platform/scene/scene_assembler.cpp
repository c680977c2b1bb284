/*
 * Turns a checked plan into scene objects in two passes, each of which can be spread over several
 * calls. build creates the objects and components and notes their addresses in the plan; resolve
 * then sets the fields from those addresses. build has to return true before resolve starts,
 * because a field may refer to an object that comes later in the plan. The plan is held by
 * reference and must outlive the assembler.
 */
#include "platform/scene/scene_assembler.h"

#include <algorithm>

namespace prowl::scene_read {

namespace {

Tracked* pick(PlanObject* target, const RefType& type) {
  return target && target->built ? type.pick(*target->built) : nullptr;
}

// Compares the exact class, the same test resolveReferences applies to a binding's target.
Component* componentOfClass(PlanObject* target, const ComponentClass* cls) {
  if (!target || !target->built) return nullptr;
  for (const auto& c : target->built->components())
    if (c->componentClass() == cls) return c.get();
  return nullptr;
}

}  // namespace

bool SceneAssembler::build(std::size_t budget) {
  const std::size_t end = std::min(plan_.objects.size(), built_ + budget);
  for (; built_ < end; ++built_) {
    PlanObject& p = plan_.objects[built_];
    // A parent stands before its children in the plan, so its built pointer is already set, even
    // when it was made in an earlier call.
    SceneObject& o = scene_->create(p.name, p.parent ? p.parent->built : nullptr);
    p.built = &o;
    o.setTag(p.tag);
    // Before its children exist, so they are created inactive in the hierarchy.
    if (!p.active) o.setActive(false);
    o.transform().setLocalPosition(p.position);
    o.transform().setLocalRotation(Quat::euler(p.rotation));
    o.transform().setLocalScale(p.scale);
    for (PlanComponent& pc : p.components) {
      std::unique_ptr<Component> c = pc.cls->instantiate();
      // The address is noted before the move gives the component to its object.
      pc.built = c.get();
      o.attach(std::move(c));
      if (!pc.enabled) pc.built->setEnabled(false);
    }
  }
  return built_ == plan_.objects.size();
}

bool SceneAssembler::resolve(std::size_t budget) {
  const std::size_t end = std::min(plan_.objects.size(), resolved_ + budget);
  for (; resolved_ < end; ++resolved_)
    for (PlanComponent& pc : plan_.objects[resolved_].components) setFields(pc);
  return resolved_ == plan_.objects.size();
}

void SceneAssembler::setFields(PlanComponent& component) {
  for (const PlanField& pf : component.fields) {
    const FieldInfo& field = *pf.field;
    const ValueDesc& desc = *pf.value;
    FieldValue value;
    switch (field.kind) {
      case FieldKind::Ref:
        value = pick(pf.targets.empty() ? nullptr : pf.targets.front(), field.ref);
        break;
      case FieldKind::RefList: {
        std::vector<Tracked*> list;
        // An unset reference stays in the list as null, so the other entries keep their positions.
        for (PlanObject* t : pf.targets) list.push_back(pick(t, field.ref));
        value = std::move(list);
        break;
      }
      case FieldKind::BindingList: {
        std::vector<Binding> list;
        // bindings[i] in the plan belongs to desc.bindings[i]; resolveReferences adds one pair for
        // each.
        for (std::size_t i = 0; i < desc.bindings.size(); ++i) {
          const BindingDesc& b = desc.bindings[i];
          Binding& out = list.emplace_back();
          out.target.assign(componentOfClass(pf.bindings[i].first, b.cls));
          out.method = b.method->name;
          out.literal = b.literal;
          if (b.method->arg == ArgKind::Ref) out.reference.assign(pick(pf.bindings[i].second, b.method->ref));
        }
        value = std::move(list);
        break;
      }
      default:
        value = desc.literal;
        break;
    }
    field.set(*component.built, value);
  }
}

}  // namespace prowl::scene_read
