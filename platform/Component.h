// Base class of every behaviour attached to a scene object.
//
// Life cycle, driven by the World (see docs/engine.md): creation (`awake`, on load or
// instantiation, or at the first activation of an inactive object), `onEnable`/`onDisable`,
// `start` (once, before the first frame step; an object created during a frame starts in the
// next one), `update` each frame, `fixedUpdate` each physics step, contact and trigger entry,
// debug drawing, and `onDestroy`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/Object.h"

namespace furtif {

class GameObject;
class Transform;
class World;
class TypeInfo;
class Collider;
struct Collision;
class DebugDraw;

class Component : public Object {
 public:
  Component() = default;
  ~Component() override = default;

  GameObject& gameObject() const { return *owner_; }
  Transform& transform() const;
  World& world() const;
  const TypeInfo& type() const { return *type_; }

  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled);
  bool isActiveAndEnabled() const;
  bool started() const { return started_; }

  // Calls the registered operation `method` after `delaySeconds` of scaled time. The call is
  // skipped if this component is gone by then. An unknown name is logged and ignored.
  void invoke(std::string_view method, float delaySeconds);
  void cancelInvoke(std::string_view method);
  void cancelInvoke();
  bool isInvoking(std::string_view method) const;

  template <class T>
  T* getComponent() const;

 protected:
  virtual void awake() {}
  virtual void onEnable() {}
  virtual void onDisable() {}
  virtual void start() {}
  virtual void update() {}
  virtual void fixedUpdate() {}
  virtual void onCollisionEnter(const Collision&) {}
  virtual void onTriggerEnter(Collider&) {}
  virtual void onDrawGizmos(DebugDraw&) {}
  virtual void onDestroy() {}
  // False for parts with no start, frame step or physics step of their own (colliders,
  // renderers): the frame then never walks them, so a level's walls cost nothing per frame.
  // Such a part counts as started once it is first enabled.
  virtual bool hasFrameSteps() const { return true; }

 private:
  friend class World;
  friend class GameObject;

  GameObject* owner_ = nullptr;
  const TypeInfo* type_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  std::uint64_t createdFrame_ = 0;
  std::size_t slot_ = 0;
  static constexpr std::size_t notStepped = static_cast<std::size_t>(-1);
  std::size_t steppedSlot_ = notStepped;
};

}  // namespace furtif

#include "platform/GameObject.h"

namespace furtif {

template <class T>
T* Component::getComponent() const {
  return owner_->getComponent<T>();
}

}  // namespace furtif
