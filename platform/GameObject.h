// A scene object: name, tag, layer, activation, a transform and its components.
//
// Objects are owned by their World; create them with World::createObject or instantiate,
// remove them with World::destroy. Activation changes run the components' enable/disable
// (and, at the first activation, creation) hooks at once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Object.h"
#include "platform/Transform.h"

namespace furtif {

class Component;
class World;
class TypeInfo;

class GameObject : public Object {
 public:
  GameObject(World& world, std::string name);
  ~GameObject() override;

  World& world() const { return *world_; }
  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const;
  void setTag(std::string_view tag);
  bool compareTag(std::string_view tag) const;
  std::uint32_t tagId() const { return tagId_; }

  // Layers 0..31; ray casts on "default layers" skip layer 2.
  int layer() const { return layer_; }
  void setLayer(int layer);

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void setActive(bool active);

  // A template lives outside the scene: never updated, never found, only instantiated.
  bool isTemplate() const { return isTemplate_; }

  // Position in creation order; stable for the object's whole life.
  std::uint64_t serial() const { return serial_; }

  // "Root/Child/Leaf", with "[i]" after a name that siblings share.
  std::string path() const;

  template <class T, class... Args>
  T& addComponent(Args&&... args);
  Component& addComponent(const TypeInfo& type);

  template <class T>
  T* getComponent() const;
  template <class T>
  T* getComponentInChildren(bool includeInactive = false) const;
  template <class T>
  T* getComponentInParent() const;
  template <class T>
  std::vector<T*> getComponentsInChildren(bool includeInactive = false) const;

  Component* getComponent(const TypeInfo& type) const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

 private:
  friend class World;
  friend class Transform;

  Component& adopt(std::unique_ptr<Component> component, const TypeInfo& type);
  void refreshActiveInHierarchy(bool parentActive);

  World* world_;
  std::string name_;
  std::uint32_t tagId_ = 0;
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool isTemplate_ = false;
  bool destroying_ = false;
  std::uint64_t serial_ = 0;
  std::size_t slot_ = 0;
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
};

inline const std::shared_ptr<LifeToken>& Transform::lifeToken() const { return owner_->lifeToken(); }

}  // namespace furtif

#include "platform/Component.h"
#include "platform/Reflection.h"

namespace furtif {

template <class T, class... Args>
T& GameObject::addComponent(Args&&... args) {
  auto component = std::make_unique<T>(std::forward<Args>(args)...);
  return static_cast<T&>(adopt(std::move(component), typeOf<T>()));
}

template <class T>
T* GameObject::getComponent() const {
  for (const auto& c : components_) {
    if (c->alive()) {
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    }
  }
  return nullptr;
}

template <class T>
T* GameObject::getComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_) return nullptr;
  if (auto* t = getComponent<T>()) return t;
  for (Transform* child : transform_.children()) {
    if (auto* t = child->gameObject().getComponentInChildren<T>(includeInactive)) return t;
  }
  return nullptr;
}

template <class T>
T* GameObject::getComponentInParent() const {
  for (const Transform* t = &transform_; t; t = t->parent()) {
    if (auto* c = t->gameObject().getComponent<T>()) return c;
  }
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::getComponentsInChildren(bool includeInactive) const {
  std::vector<T*> found;
  if (!includeInactive && !activeInHierarchy_) return found;
  for (const auto& c : components_) {
    if (auto* t = dynamic_cast<T*>(c.get()); t && c->alive()) found.push_back(t);
  }
  for (Transform* child : transform_.children()) {
    auto more = child->gameObject().getComponentsInChildren<T>(includeInactive);
    found.insert(found.end(), more.begin(), more.end());
  }
  return found;
}

}  // namespace furtif
