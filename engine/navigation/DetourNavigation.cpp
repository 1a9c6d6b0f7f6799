#include "engine/navigation/DetourNavigation.h"

#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/physics/ColliderGeometry.h"
#include "platform/Collider.h"
#include "platform/DebugDraw.h"
#include "platform/GameObject.h"
#include "platform/Reflection.h"
#include "platform/Rigidbody.h"
#include "platform/World.h"

namespace furtif {

FURTIF_SERVICE(DetourNavigation, Navigation, 300)

namespace {

constexpr unsigned short kWalkableFlag = 1;
constexpr int kMaxPathPolys = 256;
constexpr int kInitialCrowdCapacity = 128;
// Avoidance preset (DetourCrowd's sampling pattern). Index 2 of the four configured below: good
// enough to keep agents apart, about half the cost of the finest one for 100 agents.
constexpr unsigned char kAvoidanceQuality = 2;

struct HeightfieldDeleter {
  void operator()(rcHeightfield* h) const { rcFreeHeightField(h); }
};
struct CompactDeleter {
  void operator()(rcCompactHeightfield* h) const { rcFreeCompactHeightfield(h); }
};
struct ContourDeleter {
  void operator()(rcContourSet* c) const { rcFreeContourSet(c); }
};
struct PolyMeshDeleter {
  void operator()(rcPolyMesh* m) const { rcFreePolyMesh(m); }
};
struct DetailDeleter {
  void operator()(rcPolyMeshDetail* m) const { rcFreePolyMeshDetail(m); }
};

const float* data(const Vector3& v) { return &v.x; }
Vector3 toVector(const float* p) { return {p[0], p[1], p[2]}; }

bool isStaticObstacle(const Collider& collider) {
  return collider.alive() && collider.enabled() && !collider.isTrigger && !collider.attachedRigidbody();
}

float readSetting(const Json& section, const std::string& key, float low, float high) {
  const Json& value = section.at(key);
  if (!value.is_number()) {
    throw FieldError("navigation." + key + ": expected a number, got " + value.dump());
  }
  float v = value.get<float>();
  if (!(v >= low && v <= high)) {
    throw FieldError("navigation." + key + ": " + value.dump() + " is outside " + std::to_string(low) + ".." +
                     std::to_string(high));
  }
  return v;
}

}  // namespace

DetourNavigation::DetourNavigation(World& world) : Navigation(world) {
  filter_.setIncludeFlags(kWalkableFlag);
  filter_.setExcludeFlags(0);
}

DetourNavigation::~DetourNavigation() {
  for (NavMeshAgent* agent : agents_) {
    agent->registered_ = false;
    agent->slot_ = -1;
  }
}

// ---- Settings ------------------------------------------------------------------------------

void DetourNavigation::configure(const Json& section) {
  if (!section.is_object()) throw FieldError("navigation: expected an object, got " + section.dump());
  NavMeshSettings s;
  for (const auto& [key, value] : section.items()) {
    if (key == "agentRadius") s.agentRadius = readSetting(section, key, 0.0f, 10.0f);
    else if (key == "agentHeight") s.agentHeight = readSetting(section, key, 0.01f, 20.0f);
    else if (key == "agentClimb") s.agentClimb = readSetting(section, key, 0.0f, 10.0f);
    else if (key == "agentSlope") s.agentSlope = readSetting(section, key, 0.0f, 89.0f);
    else if (key == "cellSize") s.cellSize = readSetting(section, key, 0.02f, 5.0f);
    else if (key == "cellHeight") s.cellHeight = readSetting(section, key, 0.01f, 5.0f);
    else {
      throw FieldError("navigation: unknown setting '" + key +
                       "' (known: agentRadius, agentHeight, agentClimb, agentSlope, cellSize, cellHeight)");
    }
  }
  settings_ = s;
}

// ---- Bake ----------------------------------------------------------------------------------

void DetourNavigation::sceneLoaded() { bake(); }

void DetourNavigation::bake() {
  auto started = std::chrono::steady_clock::now();
  std::vector<Vector3> vertices;
  std::vector<int> indices;
  int colliderCount = 0;
  for (GameObject* object : world().objects()) {
    if (!object->activeInHierarchy()) continue;
    for (const auto& component : object->components()) {
      auto* collider = dynamic_cast<const Collider*>(component.get());
      if (!collider || !isStaticObstacle(*collider)) continue;
      physics_detail::appendWorldTriangles(*collider, vertices, indices);
      ++colliderCount;
    }
  }

  crowd_.reset();
  query_.reset();
  navMesh_.reset();
  islands_.clear();
  polygonCount_ = 0;
  for (NavMeshAgent* agent : agents_) agent->slot_ = -1;

  const NavMeshSettings& s = settings_;
  rcContext context(false);
  rcConfig cfg{};
  cfg.cs = s.cellSize;
  cfg.ch = s.cellHeight;
  cfg.walkableSlopeAngle = s.agentSlope;
  cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
  cfg.walkableClimb = static_cast<int>(std::floor(s.agentClimb / cfg.ch));
  cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
  cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
  cfg.maxSimplificationError = 1.3f;
  cfg.minRegionArea = 8 * 8;
  cfg.mergeRegionArea = 20 * 20;
  cfg.maxVertsPerPoly = 6;
  cfg.detailSampleDist = cfg.cs * 6.0f;
  cfg.detailSampleMaxError = cfg.ch;

  // A timing line: echoed, but kept out of the dumped log, which must be the same on every run.
  auto finish = [&](const std::string& outcome) {
    lastBakeMs_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    char ms[32];
    std::snprintf(ms, sizeof ms, "%.1f", lastBakeMs_);
    world().log().timing("navigation: " + outcome + " from " + std::to_string(colliderCount) + " static colliders in " +
                         ms + " ms");
  };

  if (indices.empty()) {
    finish("no mesh baked");
    return;
  }
  rcCalcBounds(data(vertices[0]), static_cast<int>(vertices.size()), cfg.bmin, cfg.bmax);
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);

  std::unique_ptr<rcHeightfield, HeightfieldDeleter> solid(rcAllocHeightfield());
  int triangleCount = static_cast<int>(indices.size() / 3);
  std::vector<unsigned char> areas(triangleCount, 0);
  bool ok = solid && rcCreateHeightfield(&context, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch);
  if (ok) {
    rcMarkWalkableTriangles(&context, cfg.walkableSlopeAngle, data(vertices[0]), static_cast<int>(vertices.size()),
                            indices.data(), triangleCount, areas.data());
    ok = rcRasterizeTriangles(&context, data(vertices[0]), static_cast<int>(vertices.size()), indices.data(),
                              areas.data(), triangleCount, *solid, cfg.walkableClimb);
  }
  if (ok) {
    rcFilterLowHangingWalkableObstacles(&context, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&context, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&context, cfg.walkableHeight, *solid);
  }
  std::unique_ptr<rcCompactHeightfield, CompactDeleter> chf(ok ? rcAllocCompactHeightfield() : nullptr);
  ok = ok && chf && rcBuildCompactHeightfield(&context, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf);
  solid.reset();
  ok = ok && rcErodeWalkableArea(&context, cfg.walkableRadius, *chf);
  ok = ok && rcBuildDistanceField(&context, *chf);
  ok = ok && rcBuildRegions(&context, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea);
  std::unique_ptr<rcContourSet, ContourDeleter> contours(ok ? rcAllocContourSet() : nullptr);
  ok = ok && contours && rcBuildContours(&context, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *contours);
  std::unique_ptr<rcPolyMesh, PolyMeshDeleter> pmesh(ok ? rcAllocPolyMesh() : nullptr);
  ok = ok && pmesh && rcBuildPolyMesh(&context, *contours, cfg.maxVertsPerPoly, *pmesh);
  std::unique_ptr<rcPolyMeshDetail, DetailDeleter> dmesh(ok ? rcAllocPolyMeshDetail() : nullptr);
  ok = ok && dmesh &&
       rcBuildPolyMeshDetail(&context, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh);
  if (!ok || pmesh->npolys == 0) {
    finish(ok ? "no walkable surface" : "bake failed");
    return;
  }
  if (pmesh->nverts >= 0xffff) {
    finish("bake failed (too many vertices; raise cellSize)");
    return;
  }
  for (int i = 0; i < pmesh->npolys; ++i) {
    pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? kWalkableFlag : 0;
  }

  dtNavMeshCreateParams params{};
  params.verts = pmesh->verts;
  params.vertCount = pmesh->nverts;
  params.polys = pmesh->polys;
  params.polyAreas = pmesh->areas;
  params.polyFlags = pmesh->flags;
  params.polyCount = pmesh->npolys;
  params.nvp = pmesh->nvp;
  params.detailMeshes = dmesh->meshes;
  params.detailVerts = dmesh->verts;
  params.detailVertsCount = dmesh->nverts;
  params.detailTris = dmesh->tris;
  params.detailTriCount = dmesh->ntris;
  params.walkableHeight = s.agentHeight;
  params.walkableRadius = s.agentRadius;
  params.walkableClimb = s.agentClimb;
  rcVcopy(params.bmin, pmesh->bmin);
  rcVcopy(params.bmax, pmesh->bmax);
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  params.buildBvTree = true;
  unsigned char* navData = nullptr;
  int navDataSize = 0;
  if (!dtCreateNavMeshData(&params, &navData, &navDataSize)) {
    finish("bake failed (Detour data)");
    return;
  }
  std::unique_ptr<dtNavMesh, NavMeshDeleter> mesh(dtAllocNavMesh());
  if (!mesh || dtStatusFailed(mesh->init(navData, navDataSize, DT_TILE_FREE_DATA))) {
    dtFree(navData);
    finish("bake failed (Detour init)");
    return;
  }
  std::unique_ptr<dtNavMeshQuery, QueryDeleter> query(dtAllocNavMeshQuery());
  if (!query || dtStatusFailed(query->init(mesh.get(), 4096))) {
    finish("bake failed (Detour query)");
    return;
  }
  navMesh_ = std::move(mesh);
  query_ = std::move(query);
  polygonCount_ = pmesh->npolys;
  surfaceDrop_ = cfg.ch;
  labelIslands();
  rebuildCrowd(std::max(kInitialCrowdCapacity, static_cast<int>(agents_.size()) * 2));
  finish("baked " + std::to_string(polygonCount_) + " polygons");
}

// Polygons that can reach each other share an island number.
void DetourNavigation::labelIslands() {
  const dtNavMesh& mesh = *navMesh_;
  const dtMeshTile* tile = mesh.getTile(0);
  if (!tile || !tile->header) return;
  int count = tile->header->polyCount;
  islands_.assign(count, -1);
  int next = 0;
  std::vector<int> stack;
  for (int start = 0; start < count; ++start) {
    if (islands_[start] >= 0) continue;
    islands_[start] = next;
    stack.push_back(start);
    while (!stack.empty()) {
      int p = stack.back();
      stack.pop_back();
      for (unsigned int l = tile->polys[p].firstLink; l != DT_NULL_LINK; l = tile->links[l].next) {
        dtPolyRef ref = tile->links[l].ref;
        unsigned int salt = 0, it = 0, ip = 0;
        mesh.decodePolyId(ref, salt, it, ip);
        int q = static_cast<int>(ip);
        if (q < count && islands_[q] < 0) {
          islands_[q] = next;
          stack.push_back(q);
        }
      }
    }
    ++next;
  }
}

int DetourNavigation::islandOf(dtPolyRef ref) const {
  if (!navMesh_) return -1;
  unsigned int salt = 0, it = 0, ip = 0;
  navMesh_->decodePolyId(ref, salt, it, ip);
  return ip < islands_.size() ? islands_[ip] : -1;
}

// ---- Queries -------------------------------------------------------------------------------

bool DetourNavigation::nearestPoly(Vector3 point, float maxDistance, dtPolyRef& ref, Vector3& nearest) const {
  ref = 0;
  if (!query_) return false;
  for (float reach : {2.0f, 8.0f, 32.0f}) {
    float r = std::min(reach, maxDistance);
    float extents[3] = {r, std::max(r, settings_.agentHeight * 2.0f), r};
    float found[3];
    if (dtStatusSucceed(query_->findNearestPoly(data(point), extents, &filter_, &ref, found)) && ref) {
      nearest = toVector(found);
      if (glm::length(nearest - point) <= maxDistance + 1e-4f || r >= maxDistance) return true;
    }
    if (r >= maxDistance) break;
  }
  return ref != 0;
}

std::optional<Vector3> DetourNavigation::samplePosition(Vector3 point, float maxDistance) const {
  dtPolyRef ref = 0;
  Vector3 nearest{0.0f};
  if (!nearestPoly(point, maxDistance, ref, nearest)) return std::nullopt;
  nearest.y -= surfaceDrop_;
  if (glm::length(nearest - point) > maxDistance) return std::nullopt;
  return nearest;
}

std::vector<Vector3> DetourNavigation::calculatePath(Vector3 from, Vector3 to) const {
  std::vector<Vector3> corners;
  dtPolyRef startRef = 0, endRef = 0;
  Vector3 start{0.0f}, end{0.0f};
  if (!nearestPoly(from, 32.0f, startRef, start) || !nearestPoly(to, 32.0f, endRef, end)) return corners;
  dtPolyRef path[kMaxPathPolys];
  int count = 0;
  query_->findPath(startRef, endRef, data(start), data(end), &filter_, path, &count, kMaxPathPolys);
  if (count == 0) return corners;
  if (path[count - 1] != endRef) query_->closestPointOnPoly(path[count - 1], data(end), &end.x, nullptr);
  float straight[kMaxPathPolys * 3];
  int straightCount = 0;
  query_->findStraightPath(data(start), data(end), path, count, straight, nullptr, nullptr, &straightCount,
                           kMaxPathPolys);
  for (int i = 0; i < straightCount; ++i) corners.push_back(toSurface(&straight[i * 3]));
  return corners;
}

void DetourNavigation::drawNavMesh(DebugDraw& draw) const {
  if (!navMesh_) return;
  const dtNavMesh& mesh = *navMesh_;
  const dtMeshTile* tile = mesh.getTile(0);
  if (!tile || !tile->header) return;
  for (int i = 0; i < tile->header->polyCount; ++i) {
    const dtPoly& poly = tile->polys[i];
    for (int j = 0; j < poly.vertCount; ++j) {
      const float* a = &tile->verts[poly.verts[j] * 3];
      const float* b = &tile->verts[poly.verts[(j + 1) % poly.vertCount] * 3];
      draw.line(toSurface(a), toSurface(b), debug_colors::cyan);
    }
  }
}

// ---- Crowd ---------------------------------------------------------------------------------

void DetourNavigation::rebuildCrowd(int capacity) {
  crowd_.reset();
  crowdCapacity_ = 0;
  for (NavMeshAgent* agent : agents_) agent->slot_ = -1;
  if (!navMesh_) return;
  std::unique_ptr<dtCrowd, CrowdDeleter> crowd(dtAllocCrowd());
  float maxRadius = std::max(2.0f, settings_.agentRadius * 2.0f);
  for (NavMeshAgent* agent : agents_) maxRadius = std::max(maxRadius, agent->radius);
  if (!crowd || !crowd->init(capacity, maxRadius, navMesh_.get())) return;
  // From coarse to fine sampling; kAvoidanceQuality picks one.
  const unsigned char divs[4] = {5, 5, 7, 7};
  const unsigned char rings[4] = {2, 2, 2, 3};
  const unsigned char depth[4] = {1, 2, 3, 3};
  for (int i = 0; i < 4; ++i) {
    dtObstacleAvoidanceParams p = *crowd->getObstacleAvoidanceParams(i);
    p.velBias = 0.5f;
    p.adaptiveDivs = divs[i];
    p.adaptiveRings = rings[i];
    p.adaptiveDepth = depth[i];
    crowd->setObstacleAvoidanceParams(i, &p);
  }
  crowd_ = std::move(crowd);
  crowdCapacity_ = capacity;
  for (NavMeshAgent* agent : agents_) placeAgent(*agent);
}

dtCrowdAgentParams DetourNavigation::paramsOf(const NavMeshAgent& agent) const {
  dtCrowdAgentParams p{};
  p.radius = std::max(agent.radius, 0.01f);
  p.height = std::max(agent.height, 0.01f);
  p.maxAcceleration = std::max(agent.acceleration, 0.0f);
  p.maxSpeed = agent.isStopped ? 0.0f : std::max(agent.speed, 0.0f);
  p.collisionQueryRange = p.radius * 12.0f;
  p.pathOptimizationRange = p.radius * 30.0f;
  p.separationWeight = 2.0f;
  p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                  DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
  p.obstacleAvoidanceType = kAvoidanceQuality;
  p.queryFilterType = 0;
  p.userData = const_cast<NavMeshAgent*>(&agent);
  return p;
}

bool DetourNavigation::placeAgent(NavMeshAgent& agent) {
  agent.slot_ = -1;
  if (!crowd_) return false;
  Vector3 at = agent.transform().position() - Vector3(0.0f, agent.baseOffset, 0.0f);
  dtPolyRef ref = 0;
  Vector3 onMesh{0.0f};
  if (!nearestPoly(at, 32.0f, ref, onMesh)) return false;
  int needed = static_cast<int>(agents_.size());
  if (needed > crowdCapacity_) {
    // Grows the crowd, which places every agent again, this one included.
    rebuildCrowd(std::max(crowdCapacity_ * 2, needed));
    return agent.slot_ >= 0;
  }
  dtCrowdAgentParams params = paramsOf(agent);
  int slot = crowd_->addAgent(data(onMesh), &params);
  if (slot < 0) return false;
  agent.slot_ = slot;
  Vector3 placed = toSurface(crowd_->getAgent(slot)->npos) + Vector3(0.0f, agent.baseOffset, 0.0f);
  agent.transform().setPosition(placed);
  agent.writtenPosition_ = agent.transform().position();
  if (agent.hasDestination_) setDestination(agent, agent.requestedTarget_);
  return true;
}

void DetourNavigation::addAgent(NavMeshAgent& agent) {
  if (agent.registered_ || agent.gameObject().isTemplate()) return;
  agent.registered_ = true;
  agents_.push_back(&agent);
  placeAgent(agent);
}

void DetourNavigation::removeAgent(NavMeshAgent& agent) {
  if (!agent.registered_) return;
  if (crowd_ && agent.slot_ >= 0) crowd_->removeAgent(agent.slot_);
  agent.slot_ = -1;
  agent.registered_ = false;
  std::erase(agents_, &agent);
}

bool DetourNavigation::setDestination(NavMeshAgent& agent, Vector3 target) {
  if (!crowd_ || agent.slot_ < 0) {
    agent.requestedTarget_ = target;
    return false;
  }
  dtPolyRef targetRef = 0;
  Vector3 point{0.0f};
  if (!nearestPoly(target, 1e9f, targetRef, point)) return false;
  const dtCrowdAgent* state = crowd_->getAgent(agent.slot_);
  dtPolyRef startRef = state->corridor.getFirstPoly();
  if (startRef && islandOf(startRef) != islandOf(targetRef)) {
    // Another island: head for the closest point the agent can reach instead.
    dtPolyRef path[kMaxPathPolys];
    int count = 0;
    query_->findPath(startRef, targetRef, state->npos, data(point), &filter_, path, &count, kMaxPathPolys);
    if (count > 0) {
      targetRef = path[count - 1];
      Vector3 reachable{0.0f};
      query_->closestPointOnPoly(targetRef, data(point), &reachable.x, nullptr);
      point = reachable;
    }
  }
  if (!crowd_->requestMoveTarget(agent.slot_, targetRef, data(point))) return false;
  agent.requestedTarget_ = target;
  agent.destination_ = point - Vector3(0.0f, surfaceDrop_, 0.0f);
  agent.hasDestination_ = true;
  return true;
}

void DetourNavigation::resetPath(NavMeshAgent& agent) {
  agent.hasDestination_ = false;
  if (crowd_ && agent.slot_ >= 0) crowd_->resetMoveTarget(agent.slot_);
}

void DetourNavigation::setVelocity(NavMeshAgent& agent, Vector3 velocity) {
  agent.velocity_ = velocity;
  if (!crowd_ || agent.slot_ < 0) return;
  dtCrowdAgent* state = crowd_->getEditableAgent(agent.slot_);
  std::memcpy(state->vel, data(velocity), sizeof(float) * 3);
  std::memcpy(state->nvel, data(velocity), sizeof(float) * 3);
  std::memcpy(state->dvel, data(velocity), sizeof(float) * 3);
}

float DetourNavigation::remainingDistance(const NavMeshAgent& agent) const {
  if (!agent.hasDestination_) return 0.0f;
  Vector3 feet = agent.transform().position() - Vector3(0.0f, agent.baseOffset, 0.0f);
  if (!crowd_ || agent.slot_ < 0) return glm::length(agent.destination_ - feet);
  const dtCrowdAgent* state = crowd_->getAgent(agent.slot_);
  Vector3 at = toSurface(state->npos);
  if (state->targetState != DT_CROWDAGENT_TARGET_VALID || state->ncorners == 0) {
    return glm::length(agent.destination_ - at);
  }
  float total = 0.0f;
  Vector3 previous = at;
  for (int i = 0; i < state->ncorners; ++i) {
    Vector3 corner = toSurface(&state->cornerVerts[i * 3]);
    total += glm::length(corner - previous);
    previous = corner;
  }
  if (!(state->cornerFlags[state->ncorners - 1] & DT_STRAIGHTPATH_END)) {
    total += glm::length(agent.destination_ - previous);
  }
  return total;
}

std::vector<Vector3> DetourNavigation::corners(const NavMeshAgent& agent) const {
  std::vector<Vector3> result;
  if (!crowd_ || agent.slot_ < 0) return result;
  const dtCrowdAgent* state = crowd_->getAgent(agent.slot_);
  for (int i = 0; i < state->ncorners; ++i) result.push_back(toSurface(&state->cornerVerts[i * 3]));
  return result;
}

bool DetourNavigation::warp(NavMeshAgent& agent, Vector3 position) {
  if (!agent.registered_) return false;
  agent.transform().setPosition(position);
  if (crowd_ && agent.slot_ >= 0) crowd_->removeAgent(agent.slot_);
  return placeAgent(agent);
}

void DetourNavigation::lateFrame() { updateAgents(world().time().delta()); }

void DetourNavigation::updateAgents(float deltaSeconds) {
  if (!crowd_ || deltaSeconds <= 0.0f) return;
  // Copy: a warp may rebuild the crowd and re-place every agent.
  agentsWalked_.assign(agents_.begin(), agents_.end());
  for (NavMeshAgent* agent : agentsWalked_) {
    if (agent->slot_ < 0) {
      placeAgent(*agent);
      continue;
    }
    Vector3 now = agent->transform().position();
    if (glm::length(now - agent->writtenPosition_) > 1e-4f) {
      warp(*agent, now);
      continue;
    }
    dtCrowdAgentParams params = paramsOf(*agent);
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

void DetourNavigation::moveObject(NavMeshAgent& agent, const dtCrowdAgent& state, float deltaSeconds) {
  Transform& t = agent.transform();
  t.setPosition(toSurface(state.npos) + Vector3(0.0f, agent.baseOffset, 0.0f));
  agent.writtenPosition_ = t.position();
  agent.velocity_ = toVector(state.vel);
  if (!agent.updateRotation) return;
  Vector2 flat(state.vel[0], state.vel[2]);
  if (glm::length(flat) < 0.05f) return;
  Vector3 forward = t.forward();
  float current = glm::degrees(std::atan2(forward.x, forward.z));
  float wanted = glm::degrees(std::atan2(flat.x, flat.y));
  float turn = std::remainder(wanted - current, 360.0f);
  float limit = std::max(agent.angularSpeed, 0.0f) * deltaSeconds;
  turn = std::clamp(turn, -limit, limit);
  t.setRotation(glm::angleAxis(glm::radians(current + turn), axis::up));
}

}  // namespace furtif
