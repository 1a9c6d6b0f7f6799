/*
 * Holds a position, rotation and scale relative to a parent, and derives the world matrix and
 * rotation from them on demand. Setters change local values and mark the whole subtree dirty; the
 * next world query rebuilds the cache, asking the parent first. World-space setters convert into
 * the parent's space and then use the local setters. Changing parents updates both child lists and
 * then tells the world.
 */
#include "platform/Transform.h"

#include <algorithm>

#include "platform/GameObject.h"
#include "platform/World.h"

namespace furtif {

void Transform::setLocalPosition(Vector3 p) {
  localPosition_ = p;
  markDirty();
}

void Transform::setLocalRotation(Quaternion q) {
  localRotation_ = glm::normalize(q);
  markDirty();
}

void Transform::setLocalScale(Vector3 s) {
  localScale_ = s;
  markDirty();
}

void Transform::markDirty() {
  worldDirty_ = true;
  ++version_;
  notifyWatcher();
  // Descends even into children that are already dirty, so their version_ and watchers also
  // register each change above them.
  for (Transform* child : children_) child->markDirty();
}

void Transform::refreshWorld() const {
  if (!worldDirty_) return;
  // Applied right to left: scale, then rotation, then translation. Another order would scale or
  // turn the position as well.
  glm::mat4 local = glm::translate(glm::mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
                    glm::scale(glm::mat4(1.0f), localScale_);
  if (parent_) {
    // The parent's queries refresh its own cache first, so a dirty chain is rebuilt from the root
    // down.
    localToWorld_ = parent_->localToWorld() * local;
    worldRotation_ = glm::normalize(parent_->rotation() * localRotation_);
  } else {
    localToWorld_ = local;
    worldRotation_ = localRotation_;
  }
  worldDirty_ = false;
}

const glm::mat4& Transform::localToWorld() const {
  refreshWorld();
  return localToWorld_;
}

Vector3 Transform::position() const { return Vector3(localToWorld()[3]); }

Quaternion Transform::rotation() const {
  refreshWorld();
  return worldRotation_;
}

Vector3 Transform::lossyScale() const {
  Vector3 scale = localScale_;
  // Multiplies the local scales axis by axis and ignores rotations between levels, so skew from a
  // turned child of an unevenly scaled parent does not show.
  for (const Transform* p = parent_; p; p = p->parent_) scale *= p->localScale_;
  return scale;
}

void Transform::setPosition(Vector3 p) {
  setLocalPosition(parent_ ? parent_->inverseTransformPoint(p) : p);
}

void Transform::setRotation(Quaternion q) {
  // World rotation is parent times local, so the parent's inverse goes on the left.
  setLocalRotation(parent_ ? glm::inverse(parent_->rotation()) * q : q);
}

void Transform::translate(Vector3 offset, Space space) {
  const Vector3 worldOffset = space == Space::Self ? rotation() * offset : offset;
  setPosition(position() + worldOffset);
}

void Transform::rotate(Vector3 eulerDegrees, Space space) {
  const Quaternion turn = quaternionFromEuler(eulerDegrees);
  if (space == Space::Self) {
    // A turn on the right is about the transform's own axes; on the left, as below, it is about
    // the world's.
    setLocalRotation(localRotation_ * turn);
  } else {
    setRotation(turn * rotation());
  }
}

void Transform::lookAt(Vector3 target, Vector3 worldUp) {
  const Vector3 direction = target - position();
  // A target at the transform's own position gives no direction to face, so the rotation is kept.
  if (glm::length(direction) < 1e-6f) return;
  setRotation(lookRotation(direction, worldUp));
}

Vector3 Transform::transformPoint(Vector3 local) const { return Vector3(localToWorld() * glm::vec4(local, 1.0f)); }

Vector3 Transform::inverseTransformPoint(Vector3 world) const {
  return Vector3(glm::inverse(localToWorld()) * glm::vec4(world, 1.0f));
}

Transform* Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return t;
}

bool Transform::isDescendantOf(const Transform& other) const {
  for (const Transform* t = this; t; t = t->parent_) {
    if (t == &other) return true;
  }
  return false;
}

void Transform::setParent(Transform* parent, bool keepWorldPose) {
  if (parent == parent_) return;
  // A loop in the hierarchy would make every world query recurse forever.
  if (parent && parent->isDescendantOf(*this)) return;
  // The world pose is read while the old parent is still linked; afterwards these queries would
  // use the new one.
  const Vector3 worldPosition = position();
  const Quaternion worldRotation = rotation();
  const Vector3 worldScale = lossyScale();
  if (parent_) {
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  if (keepWorldPose) {
    const Vector3 parentScale = parent_ ? parent_->lossyScale() : Vector3(1.0f);
    // A world scale of 2 under a parent scale of -4 gives 2 / 4 * -1 = -0.5, and -0.5 * -4 is 2
    // again. The lower bound avoids division by zero; an axis with parent scale 0 gets local scale
    // 0, as its sign is 0.
    localScale_ = worldScale / glm::max(glm::abs(parentScale), Vector3(1e-6f)) * glm::sign(parentScale);
    markDirty();
    setPosition(worldPosition);
    setRotation(worldRotation);
  } else {
    markDirty();
  }
  // Comes last, so the active state is worked out from the new parent and hooks it sets off see
  // the finished pose.
  owner_->world().transformReparented(*owner_);
}

}  // namespace furtif
