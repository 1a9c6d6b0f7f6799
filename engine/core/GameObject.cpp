/*
 * Keeps an object's tag, layer, active state and components, and tells its world about activation
 * changes and added components. `setActive` finds the parent's state, and
 * `refreshActiveInHierarchy` carries the outcome down the tree.
 */
#include "platform/GameObject.h"

#include <stdexcept>

#include "platform/Reflection.h"
#include "platform/World.h"

namespace furtif {

GameObject::GameObject(World& world, std::string name)
    : world_(&world), name_(std::move(name)), transform_(*this) {}

GameObject::~GameObject() = default;

const std::string& GameObject::tag() const { return world_->tagName(tagId_); }

void GameObject::setTag(std::string_view tag) { tagId_ = world_->internTag(tag); }

bool GameObject::compareTag(std::string_view tag) const { return world_->tagName(tagId_) == tag; }

void GameObject::setLayer(int layer) {
  if (layer < 0 || layer > 31) throw std::out_of_range("layer " + std::to_string(layer) + " is not in 0..31");
  if (layer_ == layer) return;
  layer_ = layer;
  transform_.notifyWatcher();
}

void GameObject::setActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  const Transform* parent = transform_.parent();
  // A root has no parent to switch it off, so it counts as having an active one unless it is a
  // template.
  const bool parentActive = parent ? parent->gameObject().activeInHierarchy() : !isTemplate_;
  refreshActiveInHierarchy(parentActive);
}

void GameObject::refreshActiveInHierarchy(bool parentActive) {
  // Switching a parent off deactivates a child but keeps the child's own `activeSelf_`, so
  // switching the parent on again restores just the children that were on themselves.
  const bool now = parentActive && activeSelf_ && !isTemplate_;
  if (now != activeInHierarchy_) {
    // Stored before the call, so the world's handler already sees the new state; parents are
    // reported before their children.
    activeInHierarchy_ = now;
    world_->activationChanged(*this, now);
  }
  for (Transform* child : transform_.children()) child->gameObject().refreshActiveInHierarchy(now);
}

// Same-named siblings are told apart by their position among themselves: the second of three
// "Door" objects under "Level" is "Level/Door[1]", a lone one "Level/Door". Adding or removing a
// namesake can therefore change the path.
std::string GameObject::path() const {
  std::string segment = name_;
  const auto& siblings = transform_.parent() ? transform_.parent()->children() : std::vector<Transform*>{};
  std::vector<GameObject*> rootSiblings;
  if (!transform_.parent()) rootSiblings = isTemplate_ ? world_->templates() : world_->roots();
  int index = 0;
  int sameName = 0;
  auto count = [&](const GameObject& other) {
    if (other.name_ != name_) return;
    if (&other == this) index = sameName;
    ++sameName;
  };
  if (transform_.parent()) {
    for (const Transform* s : siblings) count(s->gameObject());
  } else {
    for (const GameObject* s : rootSiblings) count(*s);
  }
  if (sameName > 1) segment += "[" + std::to_string(index) + "]";
  return transform_.parent() ? transform_.parent()->gameObject().path() + "/" + segment : segment;
}

Component& GameObject::addComponent(const TypeInfo& type) { return adopt(type.create(), type); }

Component& GameObject::adopt(std::unique_ptr<Component> component, const TypeInfo& type) {
  // Owner and type must be in place before `componentAdded`, as the component reaches its world
  // through its owner.
  component->owner_ = this;
  component->type_ = &type;
  Component& added = *component;
  components_.push_back(std::move(component));
  world_->componentAdded(added);
  return added;
}

Component* GameObject::getComponent(const TypeInfo& type) const {
  for (const auto& c : components_) {
    // Compares the exact type, so asking for a base type does not find a derived component; the
    // first live match in order of adding wins.
    if (c->alive() && &c->type() == &type) return c.get();
  }
  return nullptr;
}

}  // namespace furtif
