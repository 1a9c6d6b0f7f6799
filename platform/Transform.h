// Position, rotation and scale of a scene object, and its place in the hierarchy.
//
// World values are derived from the parent chain and cached; setting any local value marks the
// subtree dirty. `version()` grows whenever the world pose may have changed, which is how
// colliders and agents notice that their object was moved.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Math.h"
#include "platform/Object.h"

namespace furtif {

class GameObject;
class Transform;

enum class Space { Self, World };

// Learns that a watched transform's pose (or its object's layer) may have changed: once, until
// the watcher takes the change (engine/core/WorldHooks.h). The physics watches its colliders'
// objects, so a frame costs what moved, not what stands still.
class PoseWatcher {
 public:
  virtual void poseChanged(Transform& transform) = 0;

 protected:
  ~PoseWatcher() = default;
};

class Transform {
 public:
  explicit Transform(GameObject& owner) : owner_(&owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  GameObject& gameObject() const { return *owner_; }
  const std::shared_ptr<LifeToken>& lifeToken() const;

  // Local pose, relative to the parent.
  Vector3 localPosition() const { return localPosition_; }
  Quaternion localRotation() const { return localRotation_; }
  Vector3 localScale() const { return localScale_; }
  Vector3 localEulerAngles() const { return eulerFromQuaternion(localRotation_); }
  void setLocalPosition(Vector3 p);
  void setLocalRotation(Quaternion q);
  void setLocalScale(Vector3 s);
  void setLocalEulerAngles(Vector3 degrees) { setLocalRotation(quaternionFromEuler(degrees)); }

  // World pose.
  Vector3 position() const;
  Quaternion rotation() const;
  Vector3 eulerAngles() const { return eulerFromQuaternion(rotation()); }
  Vector3 lossyScale() const;
  const glm::mat4& localToWorld() const;
  void setPosition(Vector3 p);
  void setRotation(Quaternion q);
  void setEulerAngles(Vector3 degrees) { setRotation(quaternionFromEuler(degrees)); }

  // Unit axes of the world rotation.
  Vector3 forward() const { return rotation() * axis::forward; }
  Vector3 up() const { return rotation() * axis::up; }
  Vector3 right() const { return rotation() * axis::right; }

  // Moves by `offset` measured along the object's own axes (Self) or the world's.
  void translate(Vector3 offset, Space space = Space::Self);
  // Turns about the object's own axes (Self) or the world's by Euler angles in degrees.
  void rotate(Vector3 eulerDegrees, Space space = Space::Self);
  // Turns so that forward points at `target` and up is as close to `worldUp` as possible.
  void lookAt(Vector3 target, Vector3 worldUp = axis::up);

  Vector3 transformPoint(Vector3 local) const;
  Vector3 inverseTransformPoint(Vector3 world) const;
  Vector3 transformDirection(Vector3 local) const { return rotation() * local; }

  // Hierarchy. With keepWorldPose the object stays where it is in the world.
  Transform* parent() const { return parent_; }
  void setParent(Transform* parent, bool keepWorldPose = true);
  const std::vector<Transform*>& children() const { return children_; }
  Transform* root();
  bool isDescendantOf(const Transform& other) const;

  std::uint64_t version() const { return version_; }

 private:
  friend class World;
  friend class WorldHooks;
  friend class GameObject;

  void markDirty();
  void notifyWatcher() {
    if (poseWatcher_ && !poseNotified_) {
      poseNotified_ = true;
      poseWatcher_->poseChanged(*this);
    }
  }
  void refreshWorld() const;

  GameObject* owner_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;

  Vector3 localPosition_{0.0f};
  Quaternion localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  Vector3 localScale_{1.0f};

  mutable bool worldDirty_ = true;
  mutable glm::mat4 localToWorld_{1.0f};
  mutable Quaternion worldRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  std::uint64_t version_ = 1;
  PoseWatcher* poseWatcher_ = nullptr;
  bool poseNotified_ = false;
};

}  // namespace furtif
