/*
 * Moves the scene's agents over the mesh with a DetourCrowd. agents_ lists the registered agents
 * and outlasts each crowd; slot_ ties an agent to the current crowd and is -1 while it has no
 * place in it. Agents enter through place, which may build a larger crowd and so change the slots
 * of the others. update takes in outside moves, refreshes parameters, steps the crowd and writes
 * positions back to the objects.
 */
#include "engine/navigation/NavMeshCrowd.h"

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/navigation/NavMeshQueries.h"
#include "platform/GameObject.h"
#include "platform/Transform.h"

namespace furtif {

namespace {

constexpr int kInitialCrowdCapacity = 128;
// Avoidance presets (DetourCrowd's sampling patterns, configured below) and the range an agent
// looks for neighbours and walls in, as agent radii. A crowd of a few guards samples finely; a
// large one (an arena) samples coarsely (the eleven velocities of the first preset) and nearer,
// which its density and the separation keep apart just as well: 100 agents update in about
// 0.45 ms instead of 0.55 ms with the next preset and 0.7 ms with the fine one.
constexpr unsigned char kAvoidanceQuality = 2;
constexpr float kQueryRange = 12.0f;
constexpr std::size_t kLargeCrowd = 24;
constexpr unsigned char kLargeCrowdAvoidanceQuality = 0;
constexpr float kLargeCrowdQueryRange = 8.0f;

// From coarse to fine sampling; kAvoidanceQuality picks one.
void setAvoidancePresets(dtCrowd& crowd) {
  // Each pass tries divs times rings velocities plus the centre one: 5 x 2 + 1 = 11 in a single
  // pass for preset 0, 7 x 2 + 1 = 15 in each of three passes for preset 2.
  const unsigned char divs[4] = {5, 5, 7, 7};
  const unsigned char rings[4] = {2, 2, 2, 3};
  const unsigned char depth[4] = {1, 2, 3, 3};
  for (int i = 0; i < 4; ++i) {
    dtObstacleAvoidanceParams p = *crowd.getObstacleAvoidanceParams(i);
    p.velBias = 0.5f;
    p.adaptiveDivs = divs[i];
    p.adaptiveRings = rings[i];
    p.adaptiveDepth = depth[i];
    crowd.setObstacleAvoidanceParams(i, &p);
  }
}

}  // namespace

NavMeshCrowd::NavMeshCrowd(const NavMeshQueries& mesh, const NavMeshSettings& settings)
    : mesh_(mesh), settings_(settings) {}

NavMeshCrowd::~NavMeshCrowd() {
  for (NavMeshAgent* agent : agents_) {
    agent->registered_ = false;
    agent->slot_ = -1;
  }
}

// Agents stay listed with their destinations, so a later rebuild can place them again and resume
// their paths.
void NavMeshCrowd::clear() {
  crowd_.reset();
  for (NavMeshAgent* agent : agents_) agent->slot_ = -1;
}

void NavMeshCrowd::rebuild() {
  rebuildWithCapacity(std::max(kInitialCrowdCapacity, static_cast<int>(agents_.size()) * 2));
}

void NavMeshCrowd::rebuildWithCapacity(int capacity) {
  clear();
  capacity_ = 0;
  if (!mesh_.hasMesh()) return;
  std::unique_ptr<dtCrowd, CrowdDeleter> crowd(dtAllocCrowd());
  // The crowd's largest radius is fixed at init, hence the look over the agents: a settings radius
  // of 0.5 gives max(2, 1) = 2, and an agent of radius 3 raises it to 3.
  float maxRadius = std::max(2.0f, settings_.agentRadius * 2.0f);
  for (NavMeshAgent* agent : agents_) maxRadius = std::max(maxRadius, agent->radius);
  if (!crowd || !crowd->init(capacity, maxRadius, mesh_.mesh())) return;
  setAvoidancePresets(*crowd);
  // Both are set before the agents are placed, since place needs the crowd and compares the agent
  // count with capacity_; a capacity_ still at 0 would start another rebuild.
  crowd_ = std::move(crowd);
  capacity_ = capacity;
  for (NavMeshAgent* agent : agents_) place(*agent);
}

dtCrowdAgentParams NavMeshCrowd::paramsOf(const NavMeshAgent& agent) const {
  dtCrowdAgentParams p{};
  p.radius = std::max(agent.radius, 0.01f);
  p.height = std::max(agent.height, 0.01f);
  p.maxAcceleration = std::max(agent.acceleration, 0.0f);
  // A stopped agent keeps its target with a top speed of 0, so it walks on once isStopped is
  // cleared.
  p.maxSpeed = agent.isStopped ? 0.0f : std::max(agent.speed, 0.0f);
  const bool large = agents_.size() > kLargeCrowd;
  // The range grows with the agent: radius 0.5 looks 6 units around, or 4 once more than 24 agents
  // are registered.
  p.collisionQueryRange = p.radius * (large ? kLargeCrowdQueryRange : kQueryRange);
  p.pathOptimizationRange = p.radius * 30.0f;
  p.separationWeight = 2.0f;
  p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                  DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
  p.obstacleAvoidanceType = large ? kLargeCrowdAvoidanceQuality : kAvoidanceQuality;
  p.queryFilterType = 0;
  p.userData = const_cast<NavMeshAgent*>(&agent);
  return p;
}

bool NavMeshCrowd::place(NavMeshAgent& agent) {
  agent.slot_ = -1;
  if (!crowd_) return false;
  Vector3 at = agent.transform().position() - Vector3(0.0f, agent.baseOffset, 0.0f);
  dtPolyRef ref = 0;
  Vector3 onMesh{0.0f};
  if (!mesh_.nearestPoly(at, 32.0f, ref, onMesh)) return false;
  // agents_ already counts this agent: the 129th in a crowd of 128 asks for max(256, 129) = 256
  // places.
  int needed = static_cast<int>(agents_.size());
  if (needed > capacity_) {
    // Grows the crowd, which places every agent again, this one included.
    rebuildWithCapacity(std::max(capacity_ * 2, needed));
    return agent.slot_ >= 0;
  }
  dtCrowdAgentParams params = paramsOf(agent);
  int slot = crowd_->addAgent(glm::value_ptr(onMesh), &params);
  if (slot < 0) return false;
  agent.slot_ = slot;
  Vector3 placed = mesh_.toSurface(crowd_->getAgent(slot)->npos) + Vector3(0.0f, agent.baseOffset, 0.0f);
  agent.transform().setPosition(placed);
  // Read back from the transform, so update later compares like with like; a rounding difference
  // must not look like a move.
  agent.writtenPosition_ = agent.transform().position();
  // The raw requested target is sent again, so it is resolved on the present mesh and not on the
  // one before a rebuild.
  if (agent.hasDestination_) setDestination(agent, agent.requestedTarget_);
  return true;
}

void NavMeshCrowd::add(NavMeshAgent& agent) {
  if (agent.registered_ || agent.gameObject().isTemplate()) return;
  agent.registered_ = true;
  agents_.push_back(&agent);
  place(agent);
}

void NavMeshCrowd::remove(NavMeshAgent& agent) {
  if (!agent.registered_) return;
  if (crowd_ && agent.slot_ >= 0) crowd_->removeAgent(agent.slot_);
  agent.slot_ = -1;
  agent.registered_ = false;
  std::erase(agents_, &agent);
}

bool NavMeshCrowd::setDestination(NavMeshAgent& agent, Vector3 target) {
  if (!crowd_ || agent.slot_ < 0) {
    agent.requestedTarget_ = target;
    return false;
  }
  dtPolyRef targetRef = 0;
  Vector3 point{0.0f};
  if (!mesh_.nearestPoly(target, 1e9f, targetRef, point)) return false;
  const dtCrowdAgent* state = crowd_->getAgent(agent.slot_);
  dtPolyRef startRef = state->corridor.getFirstPoly();
  // Another island: head for the closest point the agent can reach instead.
  if (startRef && mesh_.islandOf(startRef) != mesh_.islandOf(targetRef)) {
    mesh_.nearestReachable(startRef, state->npos, targetRef, point);
  }
  if (!crowd_->requestMoveTarget(agent.slot_, targetRef, glm::value_ptr(point))) return false;
  agent.requestedTarget_ = target;
  // Lowered by the mesh's surface drop, because remainingDistance measures from here to points
  // that went through toSurface.
  agent.destination_ = point - Vector3(0.0f, mesh_.surfaceDrop(), 0.0f);
  agent.hasDestination_ = true;
  return true;
}

void NavMeshCrowd::resetPath(NavMeshAgent& agent) {
  agent.hasDestination_ = false;
  if (crowd_ && agent.slot_ >= 0) crowd_->resetMoveTarget(agent.slot_);
}

void NavMeshCrowd::setVelocity(NavMeshAgent& agent, Vector3 velocity) {
  agent.velocity_ = velocity;
  if (!crowd_ || agent.slot_ < 0) return;
  dtCrowdAgent* state = crowd_->getEditableAgent(agent.slot_);
  // vel is the current velocity, dvel the wanted one and nvel the one after avoidance. With vel
  // alone set, the next step would steer back towards the old wanted velocity.
  std::memcpy(state->vel, glm::value_ptr(velocity), sizeof(float) * 3);
  std::memcpy(state->nvel, glm::value_ptr(velocity), sizeof(float) * 3);
  std::memcpy(state->dvel, glm::value_ptr(velocity), sizeof(float) * 3);
}

// Straight-line distance to the destination while there is no slot, valid path or corner;
// otherwise the length along the corners. From (0,0,0) over (3,0,0) to a last corner (3,0,4) this
// is 3 + 4 = 7.
float NavMeshCrowd::remainingDistance(const NavMeshAgent& agent) const {
  if (!agent.hasDestination_) return 0.0f;
  Vector3 feet = agent.transform().position() - Vector3(0.0f, agent.baseOffset, 0.0f);
  if (!crowd_ || agent.slot_ < 0) return glm::length(agent.destination_ - feet);
  const dtCrowdAgent* state = crowd_->getAgent(agent.slot_);
  Vector3 at = mesh_.toSurface(state->npos);
  if (state->targetState != DT_CROWDAGENT_TARGET_VALID || state->ncorners == 0) {
    return glm::length(agent.destination_ - at);
  }
  float total = 0.0f;
  Vector3 previous = at;
  for (int i = 0; i < state->ncorners; ++i) {
    Vector3 corner = mesh_.toSurface(&state->cornerVerts[i * 3]);
    total += glm::length(corner - previous);
    previous = corner;
  }
  // The crowd keeps just the next few corners. If the last of them is not the path's end, a
  // straight line stands for the rest, so the result can be shorter than the real way.
  if (!(state->cornerFlags[state->ncorners - 1] & DT_STRAIGHTPATH_END)) {
    total += glm::length(agent.destination_ - previous);
  }
  return total;
}

std::vector<Vector3> NavMeshCrowd::corners(const NavMeshAgent& agent) const {
  std::vector<Vector3> result;
  if (!crowd_ || agent.slot_ < 0) return result;
  const dtCrowdAgent* state = crowd_->getAgent(agent.slot_);
  for (int i = 0; i < state->ncorners; ++i) result.push_back(mesh_.toSurface(&state->cornerVerts[i * 3]));
  return result;
}

bool NavMeshCrowd::warp(NavMeshAgent& agent, Vector3 position) {
  if (!agent.registered_) return false;
  agent.transform().setPosition(position);
  // The old slot is freed before place resets slot_, or the crowd would keep an agent nobody
  // refers to. When no mesh is near, the object stays at the new position without a slot, and
  // update tries again.
  if (crowd_ && agent.slot_ >= 0) crowd_->removeAgent(agent.slot_);
  return place(agent);
}

void NavMeshCrowd::update(float deltaSeconds) {
  if (!crowd_ || deltaSeconds <= 0.0f) return;
  // Copy: a warp may rebuild the crowd and re-place every agent.
  agentsWalked_.assign(agents_.begin(), agents_.end());
  for (NavMeshAgent* agent : agentsWalked_) {
    if (agent->slot_ < 0) {
      place(*agent);
      continue;
    }
    Vector3 now = agent->transform().position();
    // Something else moved the object since the last write: the crowd takes over the new position
    // instead of pulling the object back.
    if (glm::length(now - agent->writtenPosition_) > 1e-4f) {
      warp(*agent, now);
      continue;
    }
    dtCrowdAgentParams params = paramsOf(*agent);
    // Inside the stopping distance the target is kept and the speed cut to 0, so an agent pushed
    // out of it walks on.
    if (agent->hasDestination_ && agent->stoppingDistance > 0.0f &&
        remainingDistance(*agent) <= agent->stoppingDistance) {
      params.maxSpeed = 0.0f;
    }
    crowd_->updateAgentParameters(agent->slot_, &params);
  }
  crowd_->update(deltaSeconds, nullptr);
  for (NavMeshAgent* agent : agents_) {
    if (agent->slot_ < 0) continue;
    const dtCrowdAgent* state = crowd_->getAgent(agent->slot_);
    if (!state->active) continue;
    moveObject(*agent, *state, deltaSeconds);
  }
}

void NavMeshCrowd::moveObject(NavMeshAgent& agent, const dtCrowdAgent& state, float deltaSeconds) {
  Transform& t = agent.transform();
  t.setPosition(mesh_.toSurface(state.npos) + Vector3(0.0f, agent.baseOffset, 0.0f));
  agent.writtenPosition_ = t.position();
  agent.velocity_ = glm::make_vec3(state.vel);
  if (!agent.updateRotation) return;
  Vector2 flat(state.vel[0], state.vel[2]);
  if (glm::length(flat) < 0.05f) return;
  Vector3 forward = t.forward();
  float current = glm::degrees(std::atan2(forward.x, forward.z));
  float wanted = glm::degrees(std::atan2(flat.x, flat.y));
  // Brings the difference into -180 to 180 for the shorter way round: facing 170 and wanting -170
  // gives -340, which becomes a turn of 20. At 120 degrees per second over 0.02 s the limit then
  // allows 2.4 of it.
  float turn = std::remainder(wanted - current, 360.0f);
  float limit = std::max(agent.angularSpeed, 0.0f) * deltaSeconds;
  turn = std::clamp(turn, -limit, limit);
  t.setRotation(glm::angleAxis(glm::radians(current + turn), axis::up));
}

}  // namespace furtif
