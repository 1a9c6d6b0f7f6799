/*
 * Connects an agent component to the world's navigation service, which is looked up again on each
 * call and may be absent. The component holds the tuning values, the destination, the velocity and
 * the path flag; finding paths, measuring what remains and listing corners are left to the
 * service. Enabling adds the agent to the service, while disabling, destroying and destruction
 * remove it as long as registered_ says it is there.
 */
#include "platform/NavMeshAgent.h"

#include "engine/navigation/DetourNavigation.h"
#include "platform/DebugDraw.h"
#include "platform/GameObject.h"
#include "platform/World.h"

namespace furtif {

namespace {

DetourNavigation* navigationOf(const NavMeshAgent& agent) {
  // The cast is unchecked: it relies on the world's Navigation service being a DetourNavigation. A
  // null result stays null, so callers test it.
  return static_cast<DetourNavigation*>(agent.world().findService<Navigation>());
}

}  // namespace

void NavMeshAgent::reflect(Reflector<NavMeshAgent>& r) {
  r.field("speed", &NavMeshAgent::speed);
  r.field("angularSpeed", &NavMeshAgent::angularSpeed);
  r.field("acceleration", &NavMeshAgent::acceleration);
  r.field("stoppingDistance", &NavMeshAgent::stoppingDistance);
  r.field("radius", &NavMeshAgent::radius);
  r.field("height", &NavMeshAgent::height);
  r.field("baseOffset", &NavMeshAgent::baseOffset);
  r.field("updateRotation", &NavMeshAgent::updateRotation);
  r.field("isStopped", &NavMeshAgent::isStopped);
  r.state("destination", &NavMeshAgent::destination_);
  r.state("hasPath", &NavMeshAgent::hasDestination_);
  r.state("velocity", &NavMeshAgent::velocity_);
  r.operation("Stop", &NavMeshAgent::stop);
  r.operation("Resume", &NavMeshAgent::resume);
  r.operation("ResetPath", &NavMeshAgent::resetPath);
}

FURTIF_COMPONENT(NavMeshAgent)

NavMeshAgent::~NavMeshAgent() {
  if (registered_) {
    if (auto* navigation = navigationOf(*this)) navigation->removeAgent(*this);
  }
}

// Before registration the target is only kept in requestedTarget_ and the answer is false;
// afterwards the service decides.
bool NavMeshAgent::setDestination(Vector3 target) {
  auto* navigation = navigationOf(*this);
  if (!navigation || !registered_) {
    requestedTarget_ = target;
    return false;
  }
  return navigation->setDestination(*this, target);
}

// Without a destination this is the point under the agent: a transform at y = 1.5 with a
// baseOffset of 0.5 gives y = 1.0.
Vector3 NavMeshAgent::destination() const {
  if (hasDestination_) return destination_;
  return transform().position() - Vector3(0.0f, baseOffset, 0.0f);
}

void NavMeshAgent::resetPath() {
  hasDestination_ = false;
  if (auto* navigation = navigationOf(*this)) navigation->resetPath(*this);
}

void NavMeshAgent::setVelocity(Vector3 velocity) {
  velocity_ = velocity;
  if (auto* navigation = navigationOf(*this)) navigation->setVelocity(*this, velocity);
}

float NavMeshAgent::remainingDistance() const {
  auto* navigation = navigationOf(*this);
  return navigation ? navigation->remainingDistance(*this) : 0.0f;
}

bool NavMeshAgent::warp(Vector3 position) {
  auto* navigation = navigationOf(*this);
  return navigation && navigation->warp(*this, position);
}

void NavMeshAgent::onEnable() {
  if (auto* navigation = navigationOf(*this)) navigation->addAgent(*this);
}

void NavMeshAgent::onDisable() {
  if (!registered_) return;
  if (auto* navigation = navigationOf(*this)) navigation->removeAgent(*this);
}

void NavMeshAgent::onDestroy() { onDisable(); }

void NavMeshAgent::onDrawGizmos(DebugDraw& draw) {
  auto* navigation = navigationOf(*this);
  if (!navigation || !hasDestination_) return;
  // The first segment runs from the transform's own position, each later one from corner to
  // corner.
  Vector3 previous = transform().position();
  for (Vector3 corner : navigation->corners(*this)) {
    draw.line(previous, corner, debug_colors::yellow);
    previous = corner;
  }
}

}  // namespace furtif
