/*
 * Passes a component's requests on to its owner object and that object's world, which keeps the
 * delayed calls and hears of changes to the enabled flag. They rely on `owner_`, which
 * `GameObject::adopt` sets.
 */
#include "platform/Component.h"

#include "platform/World.h"

namespace furtif {

Transform& Component::transform() const { return owner_->transform(); }

World& Component::world() const { return owner_->world(); }

void Component::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  // Stored before the world is told, so its handler reads the new value.
  enabled_ = enabled;
  owner_->world().componentEnabledChanged(*this);
}

bool Component::isActiveAndEnabled() const { return enabled_ && owner_->activeInHierarchy(); }

void Component::invoke(std::string_view method, float delaySeconds) {
  owner_->world().scheduleCall(*this, method, delaySeconds);
}

void Component::cancelInvoke(std::string_view method) { owner_->world().cancelCalls(*this, method); }

void Component::cancelInvoke() { owner_->world().cancelCalls(*this, {}); }

bool Component::isInvoking(std::string_view method) const { return owner_->world().hasCall(*this, method); }

}  // namespace furtif
