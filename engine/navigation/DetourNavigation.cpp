/*
 * Bakes a scene's static colliders into a Detour mesh and walks the registered agents over it.
 * bakeSteps gathers triangles, sizes the grid, then loads the mesh from the cache or builds it
 * with Recast as one tile or many; installMesh puts it in navMesh_ and query_. labelIslands and
 * rebuildCrowd must follow, since setDestination compares islands and crowd movement needs slots.
 * Per frame, updateAgents passes agent settings to the crowd, steps it and writes the positions
 * back. A slot_ of -1 marks an agent outside the crowd, and a crowd rebuild hands out new slots.
 */
#include "engine/navigation/DetourNavigation.h"

#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "engine/navigation/NavMeshCache.h"
#include "engine/physics/ColliderGeometry.h"
#include "engine/scene/SceneError.h"
#include "platform/Collider.h"
#include "platform/DebugDraw.h"
#include "platform/GameObject.h"
#include "platform/Quote.h"
#include "platform/Reflection.h"
#include "platform/Rigidbody.h"
#include "platform/World.h"

namespace furtif {

FURTIF_SERVICE(DetourNavigation, Navigation, 300)

namespace {

constexpr unsigned short kWalkableFlag = 1;
// Size of the stack buffers for paths. A longer route is cut to its first 256 polygons, so callers
// must check whether the last one is the goal.
constexpr int kMaxPathPolys = 256;
constexpr int kInitialCrowdCapacity = 128;
// Avoidance presets (DetourCrowd's sampling patterns, configured below) and the range an agent
// looks for neighbours and walls in, as agent radii. A crowd of a few guards samples finely; a
// large one (an arena) samples coarsely (the eleven velocities of the first preset) and nearer,
// which its density and the separation keep apart just as well: 100 agents update in about
// 0.45 ms instead of 0.55 ms with the next preset and 0.7 ms with the fine one.
constexpr unsigned char kAvoidanceQuality = 2;
constexpr float kQueryRange = 12.0f;
// The test is "more than": 24 agents still sample finely, 25 switch to the coarse preset and the
// shorter range.
constexpr std::size_t kLargeCrowd = 24;
constexpr unsigned char kLargeCrowdAvoidanceQuality = 0;
constexpr float kLargeCrowdQueryRange = 8.0f;

// Recast objects come from Recast's own allocator, so they must go back through its free functions
// rather than delete.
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

// Hands a vector to Recast and Detour as three floats. data(vertices[0]) passes a whole array this
// way, which needs Vector3 to be exactly x, y, z with no padding.
const float* data(const Vector3& v) { return &v.x; }
Vector3 toVector(const float* p) { return {p[0], p[1], p[2]}; }

// Colliders with a rigidbody can move after the bake, and triggers do not block, so neither shapes
// the mesh.
bool isStaticObstacle(const Collider& collider) {
  return collider.alive() && collider.enabled() && !collider.isTrigger && !collider.attachedRigidbody();
}

float readSetting(const Json& section, const std::string& key, float low, float high) {
  const Json& value = section.at(key);
  if (!value.is_number()) {
    throw FieldError("navigation." + key + ": expected a number, got " + quoteJson(value));
  }
  // Checked before narrowing: a double past the float range has no float value.
  const std::optional<float> checked = readFloat32(value);
  // A value without a float form becomes high + 1 and fails the range test below: a cellSize of
  // 1e300 turns into 6, above its limit of 5. The negated test also refuses NaN.
  const float v = checked.value_or(high + 1.0f);
  if (!(v >= low && v <= high)) {
    throw FieldError("navigation." + key + ": " + quoteJson(value) + " is outside " + std::to_string(low) + ".." +
                     std::to_string(high));
  }
  return v;
}

}  // namespace

DetourNavigation::DetourNavigation(World& world) : Navigation(world), cacheFolder_(navmesh_cache::processFolder()) {
  // buildPolygons gives this flag to walkable polygons and 0 to the rest, so queries through the
  // filter see walkable ground only.
  filter_.setIncludeFlags(kWalkableFlag);
  filter_.setExcludeFlags(0);
}

DetourNavigation::~DetourNavigation() {
  // Agents may outlive the service, so they are told that they are no longer registered. The list
  // holds plain pointers, so an agent has to leave through removeAgent before it is destroyed.
  for (NavMeshAgent* agent : agents_) {
    agent->registered_ = false;
    agent->slot_ = -1;
  }
}

// ---- Settings ------------------------------------------------------------------------------

void DetourNavigation::configure(const Json& section) {
  if (!section.is_object()) throw FieldError("navigation: expected an object, got " + quoteJson(section));
  // Starts from the defaults, not from the current settings, so a key left out goes back to its
  // default. settings_ is replaced at the end, so an error in the section leaves it as it was. The
  // mesh itself changes at the next bake.
  NavMeshSettings s;
  for (const auto& [key, value] : section.items()) {
    if (key == "agentRadius") s.agentRadius = readSetting(section, key, 0.0f, 10.0f);
    else if (key == "agentHeight") s.agentHeight = readSetting(section, key, 0.01f, 20.0f);
    else if (key == "agentClimb") s.agentClimb = readSetting(section, key, 0.0f, 10.0f);
    else if (key == "agentSlope") s.agentSlope = readSetting(section, key, 0.0f, 89.0f);
    else if (key == "cellSize") s.cellSize = readSetting(section, key, 0.02f, 5.0f);
    else if (key == "cellHeight") s.cellHeight = readSetting(section, key, 0.01f, 5.0f);
    else {
      throw FieldError("navigation: unknown setting " + quoteText(key) +
                       " (known: agentRadius, agentHeight, agentClimb, agentSlope, cellSize, cellHeight)");
    }
  }
  settings_ = s;
}

// ---- Bake ----------------------------------------------------------------------------------

void DetourNavigation::sceneLoaded() {
  // Faults without a culprit, such as a lack of memory, do not stop the load; bake has already
  // logged them and the scene runs without a mesh.
  bake();
  // A scene whose colliders the bake cannot take is bad scene data: the load fails naming it.
  if (lastBake_.culprit) throw ComponentError(*lastBake_.culprit, lastBake_.fault);
}

// Triangles of the static colliders, with the collider each came from for messages.
struct navigation_detail::BakeGeometry {
  std::vector<Vector3> vertices;
  // Three per triangle, indexing the vertices of all gathered colliders together.
  std::vector<int> indices;
  int colliderCount = 0;
  // Named in messages about a grid that is too large, as the likeliest collider to change. Not
  // owned.
  const Collider* widest = nullptr;  // largest footprint on the ground plane
  // Starts below zero so that a collider with no footprint, such as a flat upright wall of area 0,
  // can still become the widest. sizeGrid relies on widest being set once there are vertices.
  float widestArea = -1.0f;
};

using navigation_detail::BakeGeometry;

namespace {

std::string describeCollider(const Collider& collider) {
  return collider.type().name() + " on " + quoteText(collider.gameObject().path());
}

std::string formatNumber(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// Adds one collider's triangles, refusing any corner outside the stated bounds: Recast's grid
// arithmetic overflows far sooner than floats do.
BakeStatus addCollider(const Collider& collider, BakeGeometry& geometry) {
  // The lists are shared, so the vertices from here on are this collider's.
  const std::size_t first = geometry.vertices.size();
  physics_detail::appendWorldTriangles(collider, geometry.vertices, geometry.indices);
  Vector3 lo(std::numeric_limits<float>::max());
  Vector3 hi(-std::numeric_limits<float>::max());
  for (std::size_t i = first; i < geometry.vertices.size(); ++i) {
    const Vector3& v = geometry.vertices[i];
    for (int axis = 0; axis < 3; ++axis) {
      // Written as a negated comparison so that NaN, which fails every comparison, is refused too.
      if (!(std::fabs(v[axis]) <= navigation_limits::maxCoordinate)) {
        return BakeStatus::refused(collider, describeCollider(collider) + " reaches " + "xyz"[axis] + " = " +
                                                 formatNumber(v[axis]) + ", beyond the navigation bounds of +-" +
                                                 formatNumber(navigation_limits::maxCoordinate) + " units");
      }
    }
    lo = glm::min(lo, v);
    hi = glm::max(hi, v);
  }
  if (geometry.vertices.size() > first) {
    const float area = (hi.x - lo.x) * (hi.z - lo.z);
    if (area > geometry.widestArea) {
      geometry.widestArea = area;
      geometry.widest = &collider;
    }
  }
  ++geometry.colliderCount;
  return BakeStatus::success();
}

BakeStatus gatherGeometry(World& world, BakeGeometry& geometry) {
  for (GameObject* object : world.objects()) {
    if (!object->activeInHierarchy()) continue;
    for (const auto& component : object->components()) {
      auto* collider = dynamic_cast<const Collider*>(component.get());
      if (!collider || !isStaticObstacle(*collider)) continue;
      // The first collider refused ends the gathering, so the message names that one.
      if (BakeStatus status = addCollider(*collider, geometry); !status.ok()) return status;
    }
  }
  return BakeStatus::success();
}

rcConfig makeConfig(const NavMeshSettings& s) {
  rcConfig cfg{};
  cfg.cs = s.cellSize;
  cfg.ch = s.cellHeight;
  cfg.walkableSlopeAngle = s.agentSlope;
  // Height and radius round up and climb rounds down, so the agent in cells is not smaller or more
  // able than the one configured. With cellHeight 0.15, a height of 2 is 13.3 cells and becomes
  // 14, and a climb of 0.4 is 2.67 cells and becomes 2.
  cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
  cfg.walkableClimb = static_cast<int>(std::floor(s.agentClimb / cfg.ch));
  cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
  // Twelve world units expressed in cells: at a cell size of 0.25 this is 48.
  cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
  cfg.maxSimplificationError = 1.3f;
  // Region limits count cells, so the area they cover follows the cell size: 64 cells of 0.25 are
  // 4 square units. Isolated regions below this are dropped, and regions smaller than the merge
  // limit are joined to neighbours where possible.
  cfg.minRegionArea = 8 * 8;
  cfg.mergeRegionArea = 20 * 20;
  cfg.maxVertsPerPoly = 6;
  cfg.detailSampleDist = cfg.cs * 6.0f;
  cfg.detailSampleMaxError = cfg.ch;
  return cfg;
}

// The grid the geometry needs, checked against the cell budget before Recast allocates it.
BakeStatus sizeGrid(const BakeGeometry& geometry, rcConfig& cfg) {
  // Needs at least one vertex; bakeSteps returns earlier when there are no triangles.
  rcCalcBounds(data(geometry.vertices[0]), static_cast<int>(geometry.vertices.size()), cfg.bmin, cfg.bmax);
  // Counted in double so that a huge level is compared with the budget before anything is narrowed
  // to int. The extra cell leaves room at the far edge: 10 units at 0.3 give 34 + 1 = 35 cells.
  const double width = std::ceil((static_cast<double>(cfg.bmax[0]) - cfg.bmin[0]) / cfg.cs) + 1.0;
  const double depth = std::ceil((static_cast<double>(cfg.bmax[2]) - cfg.bmin[2]) / cfg.cs) + 1.0;
  const double layers = (static_cast<double>(cfg.bmax[1]) - cfg.bmin[1]) / cfg.ch;
  const std::string advice = "; raise navigation.cellSize or make the level smaller (largest: " +
                             describeCollider(*geometry.widest) + ")";
  if (width * depth > static_cast<double>(navigation_limits::maxGridCells)) {
    return BakeStatus::refused(*geometry.widest, "the bake needs " + formatNumber(width) + " x " +
                                                     formatNumber(depth) + " cells, more than its budget of " +
                                                     std::to_string(navigation_limits::maxGridCells) + advice);
  }
  // Recast limits span heights to this value, so a taller level would have its upper floors
  // squashed together.
  if (layers > RC_SPAN_MAX_HEIGHT) {
    return BakeStatus::refused(*geometry.widest, "the bake spans " + formatNumber(layers) +
                                                     " cells of height, more than " +
                                                     std::to_string(RC_SPAN_MAX_HEIGHT) +
                                                     "; raise navigation.cellHeight or make the level flatter");
  }
  cfg.width = static_cast<int>(width);
  cfg.height = static_cast<int>(depth);
  return BakeStatus::success();
}

// Detour's data for one tile (tx, ty) of Recast's meshes; false when Detour refuses them.
bool detourTileData(const rcPolyMesh& pmesh, const rcPolyMeshDetail& dmesh, const rcConfig& cfg,
                    const NavMeshSettings& settings, int tx, int ty, std::vector<unsigned char>& out) {
  dtNavMeshCreateParams params{};
  params.verts = pmesh.verts;
  params.vertCount = pmesh.nverts;
  params.polys = pmesh.polys;
  params.polyAreas = pmesh.areas;
  params.polyFlags = pmesh.flags;
  params.polyCount = pmesh.npolys;
  params.nvp = pmesh.nvp;
  params.detailMeshes = dmesh.meshes;
  params.detailVerts = dmesh.verts;
  params.detailVertsCount = dmesh.nverts;
  params.detailTris = dmesh.tris;
  params.detailTriCount = dmesh.ntris;
  params.walkableHeight = settings.agentHeight;
  params.walkableRadius = settings.agentRadius;
  params.walkableClimb = settings.agentClimb;
  params.tileX = tx;
  params.tileY = ty;
  rcVcopy(params.bmin, pmesh.bmin);
  rcVcopy(params.bmax, pmesh.bmax);
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  // The bounding volume tree lets nearest-polygon queries skip most of a tile.
  params.buildBvTree = true;
  unsigned char* navData = nullptr;
  int navDataSize = 0;
  if (!dtCreateNavMeshData(&params, &navData, &navDataSize)) return false;
  // Copied because Detour's buffer has to go back through dtFree, while the bytes are still needed
  // for the mesh and the cache.
  out.assign(navData, navData + navDataSize);
  dtFree(navData);
  return true;
}

}  // namespace

// A refusal blames one collider, which makes sceneLoaded fail the load; failed() leaves the
// culprit unset. The collider is pointed to, not owned, so the status should not outlive it.
BakeStatus BakeStatus::refused(const Collider& culprit, std::string fault) {
  BakeStatus status;
  status.fault = std::move(fault);
  status.culprit = &culprit;
  return status;
}

BakeStatus BakeStatus::failed(std::string fault) {
  BakeStatus status;
  status.fault = std::move(fault);
  return status;
}

namespace {

// Owns Recast's intermediate results, so an early return from any step frees what was built so
// far. The context is created with logging and timers off.
struct Build {
  rcContext context{false};
  rcConfig cfg{};
  std::unique_ptr<rcHeightfield, HeightfieldDeleter> solid;
  std::unique_ptr<rcCompactHeightfield, CompactDeleter> compact;
  std::unique_ptr<rcContourSet, ContourDeleter> contours;
  std::unique_ptr<rcPolyMesh, PolyMeshDeleter> polyMesh;
  std::unique_ptr<rcPolyMeshDetail, DetailDeleter> detail;
};

}  // namespace

void DetourNavigation::bake() {
  const auto started = std::chrono::steady_clock::now();
  lastBake_ = bakeSteps();
  lastBakeMs_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  // A timing line: echoed, but kept out of the dumped log, which must be the same on every run.
  char ms[32];
  std::snprintf(ms, sizeof ms, "%.1f", lastBakeMs_);
  // An ok status has two outcomes, a mesh or nothing to walk on. A cached load reads, for example,
  // "loaded 412 polygons from the cache for 37 static colliders in 3.1 ms".
  const std::string outcome =
      lastBake_.ok() ? (navMesh_ ? (lastBakeFromCache_ ? "loaded " : "baked ") + std::to_string(polygonCount_) +
                                       " polygons"
                                 : std::string("no mesh baked"))
                     : "bake refused";
  world().log().timing("navigation: " + outcome + (lastBakeFromCache_ ? " from the cache for " : " from ") +
                       std::to_string(lastColliderCount_) + " static colliders in " + ms + " ms");
  // Failures are part of the game's outcome, so dumps show them.
  if (!lastBake_.ok()) world().log().error("navigation: " + lastBake_.fault);
}

namespace {

BakeStatus rasterize(Build& b, const std::vector<Vector3>& vertices, const std::vector<int>& indices) {
  b.solid.reset(rcAllocHeightfield());
  const int vertexCount = static_cast<int>(vertices.size());
  const int triangleCount = static_cast<int>(indices.size() / 3);
  // Zero means not walkable. rcMarkWalkableTriangles raises the triangles within the slope limit
  // and leaves the others at zero; those are still rasterized, because walls and ceilings take up
  // room.
  std::vector<unsigned char> areas(triangleCount, 0);
  if (!b.solid || !rcCreateHeightfield(&b.context, *b.solid, b.cfg.width, b.cfg.height, b.cfg.bmin, b.cfg.bmax,
                                       b.cfg.cs, b.cfg.ch)) {
    return BakeStatus::failed("bake failed: no memory for the height field");
  }
  rcMarkWalkableTriangles(&b.context, b.cfg.walkableSlopeAngle, data(vertices[0]), vertexCount, indices.data(),
                          triangleCount, areas.data());
  if (!rcRasterizeTriangles(&b.context, data(vertices[0]), vertexCount, indices.data(), areas.data(), triangleCount,
                            *b.solid, b.cfg.walkableClimb)) {
    return BakeStatus::failed("bake failed while rasterizing the colliders");
  }
  // The order matters. The first filter can make spans walkable again, such as low kerbs within
  // the climb height; the next two only take walkability away, at ledges and under low ceilings,
  // so they have to come last.
  rcFilterLowHangingWalkableObstacles(&b.context, b.cfg.walkableClimb, *b.solid);
  rcFilterLedgeSpans(&b.context, b.cfg.walkableHeight, b.cfg.walkableClimb, *b.solid);
  rcFilterWalkableLowHeightSpans(&b.context, b.cfg.walkableHeight, *b.solid);
  return BakeStatus::success();
}

BakeStatus buildRegions(Build& b) {
  b.compact.reset(rcAllocCompactHeightfield());
  // Each step works on what the one before left in the compact field, and the chain stops at the
  // first failure. Erosion comes before the regions so that polygons keep the agent's radius away
  // from walls.
  const bool ok = b.compact &&
                  rcBuildCompactHeightfield(&b.context, b.cfg.walkableHeight, b.cfg.walkableClimb, *b.solid,
                                            *b.compact) &&
                  rcErodeWalkableArea(&b.context, b.cfg.walkableRadius, *b.compact) &&
                  rcBuildDistanceField(&b.context, *b.compact) &&
                  rcBuildRegions(&b.context, *b.compact, b.cfg.borderSize, b.cfg.minRegionArea, b.cfg.mergeRegionArea);
  // The compact field replaces the solid one, so its memory is released before the polygon steps
  // allocate theirs.
  b.solid.reset();
  return ok ? BakeStatus::success() : BakeStatus::failed("bake failed while building regions");
}

BakeStatus buildPolygons(Build& b) {
  b.contours.reset(rcAllocContourSet());
  if (!b.contours ||
      !rcBuildContours(&b.context, *b.compact, b.cfg.maxSimplificationError, b.cfg.maxEdgeLen, *b.contours)) {
    return BakeStatus::failed("bake failed while tracing contours");
  }
  b.polyMesh.reset(rcAllocPolyMesh());
  if (!b.polyMesh || !rcBuildPolyMesh(&b.context, *b.contours, b.cfg.maxVertsPerPoly, *b.polyMesh)) {
    return BakeStatus::failed("bake failed while building polygons");
  }
  // The detail mesh takes its heights from the compact field, so that field must still be alive
  // here.
  b.detail.reset(rcAllocPolyMeshDetail());
  if (!b.detail || !rcBuildPolyMeshDetail(&b.context, *b.polyMesh, *b.compact, b.cfg.detailSampleDist,
                                          b.cfg.detailSampleMaxError, *b.detail)) {
    return BakeStatus::failed("bake failed while building the detail mesh");
  }
  // Detour refuses a tile with this many vertices, because its indices are 16 bits wide. Testing
  // here gives a message that says what to change.
  if (b.polyMesh->nverts >= 0xffff) return BakeStatus::failed("bake failed: too many vertices; raise cellSize");
  for (int i = 0; i < b.polyMesh->npolys; ++i) {
    // Recast leaves the flags at zero, and filter_ would reject every polygon without this step.
    b.polyMesh->flags[i] = b.polyMesh->areas[i] == RC_WALKABLE_AREA ? kWalkableFlag : 0;
  }
  return BakeStatus::success();
}

}  // namespace

namespace {

// Levels whose grid is larger than this are baked in square tiles of kTileCells, all at once on
// every core; smaller ones (up to 100 x 100 units at the default cell size, every level shipped
// so far) stay one tile.
constexpr long long kTiledAboveCells = 500LL * 500LL;
// Must stay below 65536, because kBakeLayout keeps it in its low 16 bits.
constexpr int kTileCells = 128;
// Goes into the cache key, so changing either constant makes levels bake again instead of loading
// a mesh with the old tile layout.
constexpr std::uint64_t kBakeLayout = (static_cast<std::uint64_t>(kTiledAboveCells) << 16) | kTileCells;

// Widened before multiplying to avoid int overflow. A grid of exactly 250000 cells stays one tile.
bool tiledBake(const rcConfig& cfg) { return static_cast<long long>(cfg.width) * cfg.height > kTiledAboveCells; }

// Left as it starts, a result means success with nothing walkable; bakeTiles skips it when it
// collects the data.
struct TileResult {
  BakeStatus status;
  std::vector<unsigned char> data;  // Detour tile data; empty when the tile has nothing walkable
  int polygons = 0;
};

// One tile with its border, from the triangles that reach it.
TileResult bakeTile(const BakeGeometry& geometry, const rcConfig& whole, const NavMeshSettings& settings, int tx,
                    int ty) {
  TileResult result;
  Build b;
  b.cfg = whole;
  b.cfg.tileSize = kTileCells;
  // The border lets erosion and region building see the geometry just outside the tile, so that
  // neighbouring tiles meet without a gap. A radius of 3 cells gives a border of 6 and a grid of
  // 128 + 12 = 140.
  b.cfg.borderSize = whole.walkableRadius + 3;
  b.cfg.width = b.cfg.height = kTileCells + 2 * b.cfg.borderSize;
  const float tileWorld = static_cast<float>(kTileCells) * whole.cs;
  const float border = static_cast<float>(b.cfg.borderSize) * whole.cs;
  // Tiles are placed from the corner of the whole grid. At a cell size of 0.2 a tile is 25.6 units
  // wide, so tile 1 with a border of 6 cells reaches from 24.4 to 52.4. The height range stays
  // that of the whole level.
  b.cfg.bmin[0] = whole.bmin[0] + static_cast<float>(tx) * tileWorld - border;
  b.cfg.bmin[2] = whole.bmin[2] + static_cast<float>(ty) * tileWorld - border;
  b.cfg.bmax[0] = whole.bmin[0] + static_cast<float>(tx + 1) * tileWorld + border;
  b.cfg.bmax[2] = whole.bmin[2] + static_cast<float>(ty + 1) * tileWorld + border;
  std::vector<int> reaching;
  const auto& v = geometry.vertices;
  for (std::size_t t = 0; t + 2 < geometry.indices.size(); t += 3) {
    const Vector3& a = v[static_cast<std::size_t>(geometry.indices[t])];
    const Vector3& c = v[static_cast<std::size_t>(geometry.indices[t + 1])];
    const Vector3& d = v[static_cast<std::size_t>(geometry.indices[t + 2])];
    // Compares bounding boxes on the ground plane. A slanted triangle that only passes near a
    // corner may be kept, but one that touches the tile is not lost.
    if (std::max({a.x, c.x, d.x}) < b.cfg.bmin[0] || std::min({a.x, c.x, d.x}) > b.cfg.bmax[0] ||
        std::max({a.z, c.z, d.z}) < b.cfg.bmin[2] || std::min({a.z, c.z, d.z}) > b.cfg.bmax[2]) {
      continue;
    }
    reaching.insert(reaching.end(), {geometry.indices[t], geometry.indices[t + 1], geometry.indices[t + 2]});
  }
  if (reaching.empty()) return result;
  if (result.status = rasterize(b, geometry.vertices, reaching); !result.status.ok()) return result;
  if (result.status = buildRegions(b); !result.status.ok()) return result;
  if (result.status = buildPolygons(b); !result.status.ok()) return result;
  if (b.polyMesh->npolys == 0) return result;
  const rcPolyMesh& pmesh = *b.polyMesh;
  // The tile coordinates are stored in the data, and Detour uses them to place the tile and link
  // it to its neighbours.
  if (!detourTileData(pmesh, *b.detail, b.cfg, settings, tx, ty, result.data)) {
    result.status = BakeStatus::failed("bake failed (Detour data)");
    return result;
  }
  result.polygons = pmesh.npolys;
  return result;
}

// The smallest number of bits that can number count items: 1 needs 0, 5 need 3 and 64 need 6.
unsigned int bitsFor(unsigned int count) {
  unsigned int bits = 0;
  while ((1u << bits) < count) ++bits;
  return bits;
}

}  // namespace

// The tiles are baked side by side on worker threads; each is independent and deterministic,
// and they join the mesh in tile order, so the mesh is the same on any number of cores.
BakeStatus DetourNavigation::bakeTiles(const BakeGeometry& geometry, const rcConfig& whole,
                                       navmesh_cache::Entry& entry) {
  // Rounds up so that the last tiles cover the rest: 501 cells give 628 / 128 = 4 tiles, 512 cells
  // wide.
  const int tilesX = (whole.width + kTileCells - 1) / kTileCells;
  const int tilesY = (whole.height + kTileCells - 1) / kTileCells;
  const int count = tilesX * tilesY;
  std::vector<TileResult> results(static_cast<std::size_t>(count));
  std::atomic<int> next{0};
  auto work = [&] {
    // The atomic counter gives each tile to one worker, and a worker writes to that tile's slot
    // alone, so the results need no lock. With four tiles per row, i = 6 is column 2, row 1.
    for (int i = next++; i < count; i = next++) {
      // An exception must not leave its thread: it becomes the tile's failure.
      try {
        results[static_cast<std::size_t>(i)] = bakeTile(geometry, whole, settings_, i % tilesX, i / tilesX);
      } catch (const std::exception&) {
        results[static_cast<std::size_t>(i)].status = BakeStatus::failed("bake failed: no memory for a tile");
      }
    }
  };
  // hardware_concurrency may return 0, which becomes one worker, and there are no more workers
  // than tiles. The calling thread is one of them, so the loop below starts at 1.
  const int workers = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, count);
  std::vector<std::thread> threads;
  for (int t = 1; t < workers; ++t) threads.emplace_back(work);
  work();
  // The workers use local variables by reference, so they must finish before the results are read
  // or the function returns.
  for (std::thread& thread : threads) thread.join();

  dtNavMeshParams params{};
  // Origin and tile size must match the placement in bakeTile, or Detour would look for tiles in
  // the wrong squares.
  rcVcopy(params.orig, whole.bmin);
  params.tileWidth = params.tileHeight = static_cast<float>(kTileCells) * whole.cs;
  params.maxTiles = count;
  // Detour's 32-bit references share 22 bits between tiles and polygons.
  const unsigned int tileBits = bitsFor(static_cast<unsigned int>(count));
  if (tileBits > 12) return BakeStatus::failed("bake failed: too many tiles; raise cellSize");
  // 40 tiles take 6 bits and leave 16, or 65536 polygons per tile. At the limit of 12 bits, 1024
  // remain. The other 10 bits of a reference are the least Detour asks for its salt.
  params.maxPolys = 1 << (22 - tileBits);
  int polygons = 0;
  for (TileResult& result : results) {
    // Results are read in tile order, so when several tiles fail the same one is reported whatever
    // order the threads finished in.
    if (!result.status.ok()) return result.status;
    if (result.polygons >= params.maxPolys) return BakeStatus::failed("bake failed: a tile holds too many polygons");
    if (result.data.empty()) continue;
    polygons += result.polygons;
    entry.tiles.push_back(std::move(result.data));
  }
  if (entry.tiles.empty()) return BakeStatus::success();  // nothing walkable: no mesh, no fault
  // Stored as raw bytes; loadCached checks their size before copying them back.
  entry.params.assign(reinterpret_cast<const unsigned char*>(&params),
                      reinterpret_cast<const unsigned char*>(&params) + sizeof params);
  entry.polygonCount = polygons;
  entry.surfaceDrop = whole.ch;
  if (BakeStatus status = installMesh(params, entry.tiles); !status.ok()) return status;
  polygonCount_ = polygons;
  surfaceDrop_ = whole.ch;
  return BakeStatus::success();
}

BakeStatus DetourNavigation::bakeSteps() {
  // The crowd and the query point into the mesh, so they go first. Clearing everything here also
  // means that a bake that fails leaves no mesh instead of an outdated one.
  crowd_.reset();
  query_.reset();
  navMesh_.reset();
  islands_.clear();
  tileFirstPoly_.clear();
  polygonCount_ = 0;
  lastColliderCount_ = 0;
  // The slots belonged to the crowd just released.
  for (NavMeshAgent* agent : agents_) agent->slot_ = -1;
  lastBakeFromCache_ = false;

  BakeGeometry geometry;
  BakeStatus status = gatherGeometry(world(), geometry);
  lastColliderCount_ = geometry.colliderCount;
  // A level without static colliders is not a fault: the status is ok, there is no mesh and the
  // queries find nothing.
  if (!status.ok() || geometry.indices.empty()) return status;
  Build build;
  build.cfg = makeConfig(settings_);
  if (status = sizeGrid(geometry, build.cfg); !status.ok()) return status;
  // Computed from the triangles, the settings and the tile layout, so a change in any of them
  // leads to a new bake. It comes after sizeGrid, so a level over the budget is refused before the
  // cache is asked.
  const std::uint64_t key = navmesh_cache::keyOf(geometry.vertices, geometry.indices, settings_, kBakeLayout);
  if (loadCached(key)) {
    lastBakeFromCache_ = true;
    labelIslands();
    // Leaves room for twice the agents known now, and at least 128: 100 agents get 200 places.
    // Going beyond that makes placeAgent rebuild the crowd.
    rebuildCrowd(std::max(kInitialCrowdCapacity, static_cast<int>(agents_.size()) * 2));
    return status;
  }
  if (tiledBake(build.cfg)) {
    navmesh_cache::Entry entry;
    // An ok status without a mesh means that no tile was walkable; labelIslands needs a mesh, so
    // this has to return first.
    if (status = bakeTiles(geometry, build.cfg, entry); !status.ok() || !navMesh_) return status;
    if (std::string fault = navmesh_cache::save(cacheFolder_, key, entry); !fault.empty()) {
      world().log().debug("navigation: " + fault);
    }
    labelIslands();
    rebuildCrowd(std::max(kInitialCrowdCapacity, static_cast<int>(agents_.size()) * 2));
    return status;
  }
  if (status = rasterize(build, geometry.vertices, geometry.indices); !status.ok()) return status;
  if (status = buildRegions(build); !status.ok()) return status;
  if (status = buildPolygons(build); !status.ok()) return status;
  if (build.polyMesh->npolys == 0) return status;  // nothing walkable: no mesh, no fault
  navmesh_cache::Entry entry;
  entry.tiles.emplace_back();
  if (status = createDetourMesh(*build.polyMesh, *build.detail, build.cfg, entry.tiles.back()); !status.ok()) {
    return status;
  }
  const dtNavMeshParams* params = navMesh_->getParams();
  entry.params.assign(reinterpret_cast<const unsigned char*>(params),
                      reinterpret_cast<const unsigned char*>(params) + sizeof(dtNavMeshParams));
  entry.surfaceDrop = surfaceDrop_;
  entry.polygonCount = polygonCount_;
  // A cache that cannot be written costs the next load a bake, nothing more.
  if (std::string fault = navmesh_cache::save(cacheFolder_, key, entry); !fault.empty()) {
    world().log().debug("navigation: " + fault);
  }
  labelIslands();
  rebuildCrowd(std::max(kInitialCrowdCapacity, static_cast<int>(agents_.size()) * 2));
  return status;
}

BakeStatus DetourNavigation::createDetourMesh(const rcPolyMesh& pmesh, const rcPolyMeshDetail& dmesh,
                                              const rcConfig& cfg, std::vector<unsigned char>& tileData) {
  if (!detourTileData(pmesh, dmesh, cfg, settings_, 0, 0, tileData)) return BakeStatus::failed("bake failed (Detour data)");
  // One tile over the whole level, as Detour's single-tile set-up lays it out.
  const auto* header = reinterpret_cast<const dtMeshHeader*>(tileData.data());
  dtNavMeshParams meshParams{};
  rcVcopy(meshParams.orig, header->bmin);
  meshParams.tileWidth = header->bmax[0] - header->bmin[0];
  meshParams.tileHeight = header->bmax[2] - header->bmin[2];
  meshParams.maxTiles = 1;
  meshParams.maxPolys = header->polyCount;
  // A copy for installMesh; tileData itself stays with the caller, which saves it to the cache.
  std::vector<std::vector<unsigned char>> tiles{tileData};
  if (BakeStatus status = installMesh(meshParams, tiles); !status.ok()) return status;
  polygonCount_ = pmesh.npolys;
  surfaceDrop_ = cfg.ch;
  return BakeStatus::success();
}

BakeStatus DetourNavigation::installMesh(const dtNavMeshParams& params, std::vector<std::vector<unsigned char>>& tiles) {
  std::unique_ptr<dtNavMesh, NavMeshDeleter> mesh(dtAllocNavMesh());
  if (!mesh || dtStatusFailed(mesh->init(&params))) return BakeStatus::failed("bake failed (Detour init)");
  for (const auto& tile : tiles) {
    const int size = static_cast<int>(tile.size());
    // With DT_TILE_FREE_DATA the mesh frees this memory itself, so it must come from dtAlloc and
    // not from the vector.
    auto* data = static_cast<unsigned char*>(dtAlloc(tile.size(), DT_ALLOC_PERM));
    if (!data) return BakeStatus::failed("bake failed: no memory for the mesh");
    std::memcpy(data, tile.data(), tile.size());
    if (dtStatusFailed(mesh->addTile(data, size, DT_TILE_FREE_DATA, 0, nullptr))) {
      // A refused tile was not taken over by the mesh, so the buffer is still owned here.
      dtFree(data);
      return BakeStatus::failed("bake failed (Detour tile)");
    }
  }
  std::unique_ptr<dtNavMeshQuery, QueryDeleter> query(dtAllocNavMeshQuery());
  // 4096 is the number of nodes a search may open. A search that runs out returns the best partial
  // path it has.
  if (!query || dtStatusFailed(query->init(mesh.get(), 4096))) return BakeStatus::failed("bake failed (Detour query)");
  // The members are set after everything has succeeded, so a failure on the way leaves them as
  // they were and frees the new mesh.
  navMesh_ = std::move(mesh);
  query_ = std::move(query);
  return BakeStatus::success();
}

// A cached mesh for this content, if the cache has a sound one.
bool DetourNavigation::loadCached(std::uint64_t key) {
  std::optional<navmesh_cache::Entry> entry = navmesh_cache::load(cacheFolder_, key);
  if (!entry || entry->params.size() != sizeof(dtNavMeshParams) || entry->tiles.empty()) return false;
  dtNavMeshParams params{};
  std::memcpy(&params, entry->params.data(), sizeof params);
  // An entry that Detour does not accept counts as not cached, and bakeSteps goes on to bake.
  if (!installMesh(params, entry->tiles).ok()) {
    navMesh_.reset();
    query_.reset();
    return false;
  }
  polygonCount_ = entry->polygonCount;
  surfaceDrop_ = entry->surfaceDrop;
  return true;
}

// Polygons that can reach each other share an island number.
void DetourNavigation::labelIslands() {
  const dtNavMesh& mesh = *navMesh_;
  // Polygons are numbered across tiles: a tile's first polygon follows the previous tile's last.
  tileFirstPoly_.assign(static_cast<std::size_t>(mesh.getMaxTiles()) + 1, 0);
  // Running totals: tiles with 10, 0 and 7 polygons give 0, 10, 10, 17. The last entry is the
  // total, and two neighbouring entries bound one tile.
  for (int t = 0; t < mesh.getMaxTiles(); ++t) {
    const dtMeshTile* tile = mesh.getTile(t);
    const int polys = tile && tile->header ? tile->header->polyCount : 0;
    tileFirstPoly_[static_cast<std::size_t>(t) + 1] = tileFirstPoly_[static_cast<std::size_t>(t)] + polys;
  }
  const int count = tileFirstPoly_.back();
  // -1 means not visited yet, so each polygon gets its number once.
  islands_.assign(static_cast<std::size_t>(count), -1);
  int next = 0;
  std::vector<std::pair<int, int>> stack;  // tile, polygon
  for (int t = 0; t < mesh.getMaxTiles(); ++t) {
    const dtMeshTile* first = mesh.getTile(t);
    if (!first || !first->header) continue;
    for (int start = 0; start < first->header->polyCount; ++start) {
      if (islands_[static_cast<std::size_t>(tileFirstPoly_[static_cast<std::size_t>(t)] + start)] >= 0) continue;
      islands_[static_cast<std::size_t>(tileFirstPoly_[static_cast<std::size_t>(t)] + start)] = next;
      stack.push_back({t, start});
      // A flood fill with its own stack, so a large mesh cannot exhaust the call stack. Polygons
      // are numbered when they are pushed, which keeps them from being pushed twice.
      while (!stack.empty()) {
        const auto [it, p] = stack.back();
        stack.pop_back();
        const dtMeshTile* tile = mesh.getTile(it);
        // Links lead to neighbours in the same tile and across tile borders, so an island can span
        // tiles.
        for (unsigned int l = tile->polys[p].firstLink; l != DT_NULL_LINK; l = tile->links[l].next) {
          const int q = polygonIndex(tile->links[l].ref);
          if (q >= 0 && islands_[static_cast<std::size_t>(q)] < 0) {
            islands_[static_cast<std::size_t>(q)] = next;
            unsigned int salt = 0, qt = 0, qp = 0;
            mesh.decodePolyId(tile->links[l].ref, salt, qt, qp);
            stack.push_back({static_cast<int>(qt), static_cast<int>(qp)});
          }
        }
      }
      ++next;
    }
  }
}

int DetourNavigation::polygonIndex(dtPolyRef ref) const {
  unsigned int salt = 0, it = 0, ip = 0;
  navMesh_->decodePolyId(ref, salt, it, ip);
  // Refuses a tile number beyond the table, whose last entry is the total and not a tile.
  if (it + 1 >= tileFirstPoly_.size()) return -1;
  const int index = tileFirstPoly_[it] + static_cast<int>(ip);
  // With the totals 0, 10, 10, 17, polygon 3 of tile 2 is 13, while polygon 9 would be 19, past
  // the tile's end at 17, and gives -1.
  return index < tileFirstPoly_[it + 1] ? index : -1;
}

int DetourNavigation::islandOf(dtPolyRef ref) const {
  if (!navMesh_) return -1;
  const int index = polygonIndex(ref);
  return index >= 0 ? islands_[static_cast<std::size_t>(index)] : -1;
}

// ---- Queries -------------------------------------------------------------------------------

bool DetourNavigation::nearestPoly(Vector3 point, float maxDistance, dtPolyRef& ref, Vector3& nearest) const {
  ref = 0;
  if (!query_) return false;
  // Tries a small box first because it is cheap, then larger ones, cut to maxDistance. For a
  // distance of 5 the half-widths are 2 and then 5. The last box is 32, however large maxDistance
  // is.
  for (float reach : {2.0f, 8.0f, 32.0f}) {
    float r = std::min(reach, maxDistance);
    // The box reaches at least two agent heights up and down, so a point well above the floor
    // still finds it.
    float extents[3] = {r, std::max(r, settings_.agentHeight * 2.0f), r};
    float found[3];
    if (dtStatusSucceed(query_->findNearestPoly(data(point), extents, &filter_, &ref, found)) && ref) {
      nearest = toVector(found);
      // A hit in a small box can lie too far off vertically, so the search goes on. In the last
      // box a hit is accepted even beyond maxDistance, and a caller that needs a strict limit has
      // to measure again.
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
  // Lowered by surfaceDrop_, one cell height of the bake, and then measured again, because
  // nearestPoly may return points beyond the limit.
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
  // The path ends early when the goal cannot be reached or the buffer is full. The end is then
  // replaced by the closest point on the last polygon, so the corners stop where an agent could
  // stand.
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
  for (int t = 0; t < mesh.getMaxTiles(); ++t) {
    const dtMeshTile* tile = mesh.getTile(t);
    if (!tile || !tile->header) continue;
    for (int i = 0; i < tile->header->polyCount; ++i) {
      const dtPoly& poly = tile->polys[i];
      for (int j = 0; j < poly.vertCount; ++j) {
        const float* a = &tile->verts[poly.verts[j] * 3];
        // The modulo joins the last vertex to the first, which closes the outline.
        const float* b = &tile->verts[poly.verts[(j + 1) % poly.vertCount] * 3];
        draw.line(toSurface(a), toSurface(b), debug_colors::cyan);
      }
    }
  }
}

// ---- Crowd ---------------------------------------------------------------------------------

void DetourNavigation::rebuildCrowd(int capacity) {
  crowd_.reset();
  crowdCapacity_ = 0;
  // Slots of the old crowd mean nothing in the new one. If the crowd cannot be created, the agents
  // stay without a slot and updateAgents does nothing.
  for (NavMeshAgent* agent : agents_) agent->slot_ = -1;
  if (!navMesh_) return;
  std::unique_ptr<dtCrowd, CrowdDeleter> crowd(dtAllocCrowd());
  float maxRadius = std::max(2.0f, settings_.agentRadius * 2.0f);
  // The crowd sizes its search structures for this radius, so it has to cover the largest agent.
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
  // Must be set before the agents are placed. placeAgent rebuilds when there are more agents than
  // this, and with the 0 from above it would call back here without end. For the same reason
  // capacity must be at least the number of agents.
  crowdCapacity_ = capacity;
  for (NavMeshAgent* agent : agents_) placeAgent(*agent);
}

dtCrowdAgentParams DetourNavigation::paramsOf(const NavMeshAgent& agent) const {
  dtCrowdAgentParams p{};
  p.radius = std::max(agent.radius, 0.01f);
  p.height = std::max(agent.height, 0.01f);
  p.maxAcceleration = std::max(agent.acceleration, 0.0f);
  // A stopped agent gets a speed limit of zero instead of leaving the crowd, so it keeps its place
  // and its target, and others still avoid it.
  p.maxSpeed = agent.isStopped ? 0.0f : std::max(agent.speed, 0.0f);
  // Counts registered agents, including those without a slot.
  const bool large = agents_.size() > kLargeCrowd;
  // For a radius of 0.5 the range is 6 units, or 4 in a large crowd.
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

bool DetourNavigation::placeAgent(NavMeshAgent& agent) {
  agent.slot_ = -1;
  if (!crowd_) return false;
  // The transform sits baseOffset above the feet, and the mesh is searched from the feet.
  Vector3 at = agent.transform().position() - Vector3(0.0f, agent.baseOffset, 0.0f);
  dtPolyRef ref = 0;
  Vector3 onMesh{0.0f};
  if (!nearestPoly(at, 32.0f, ref, onMesh)) return false;
  int needed = static_cast<int>(agents_.size());
  if (needed > crowdCapacity_) {
    // Grows the crowd, which places every agent again, this one included.
    rebuildCrowd(std::max(crowdCapacity_ * 2, needed));
    // The nested call has already tried to place this agent, so its slot tells how that went;
    // adding it here would place it twice.
    return agent.slot_ >= 0;
  }
  dtCrowdAgentParams params = paramsOf(agent);
  int slot = crowd_->addAgent(data(onMesh), &params);
  if (slot < 0) return false;
  agent.slot_ = slot;
  Vector3 placed = toSurface(crowd_->getAgent(slot)->npos) + Vector3(0.0f, agent.baseOffset, 0.0f);
  agent.transform().setPosition(placed);
  // Read back from the transform, so that updateAgents compares like with like and takes only a
  // later change for a move from outside.
  agent.writtenPosition_ = agent.transform().position();
  // A new slot has no target, so the order is given again. The requested point is used, not the
  // adjusted destination, because from the new place more of the way may be reachable.
  if (agent.hasDestination_) setDestination(agent, agent.requestedTarget_);
  return true;
}

void DetourNavigation::addAgent(NavMeshAgent& agent) {
  // Adding an agent twice has no effect, and templates stay out of the simulation.
  if (agent.registered_ || agent.gameObject().isTemplate()) return;
  agent.registered_ = true;
  // Listed before it is placed, so that placeAgent counts it when it checks the capacity. If
  // placing fails, the agent stays registered and updateAgents tries again.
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
  // The distance is effectively unlimited, but nearestPoly stops at a box of 32 units to each
  // side. A target farther from the mesh gives false and the previous destination stays.
  if (!nearestPoly(target, 1e9f, targetRef, point)) return false;
  const dtCrowdAgent* state = crowd_->getAgent(agent.slot_);
  dtPolyRef startRef = state->corridor.getFirstPoly();
  // Comparing island numbers costs little, so the extra path search runs only when the target
  // cannot be reached.
  if (startRef && islandOf(startRef) != islandOf(targetRef)) {
    // Another island: head for the closest point the agent can reach instead.
    dtPolyRef path[kMaxPathPolys];
    int count = 0;
    query_->findPath(startRef, targetRef, state->npos, data(point), &filter_, path, &count, kMaxPathPolys);
    if (count > 0) {
      // When the goal is out of reach, Detour's path ends at the polygon it found closest to it,
      // and that becomes the target.
      targetRef = path[count - 1];
      Vector3 reachable{0.0f};
      query_->closestPointOnPoly(targetRef, data(point), &reachable.x, nullptr);
      point = reachable;
    }
  }
  if (!crowd_->requestMoveTarget(agent.slot_, targetRef, data(point))) return false;
  // Stored after the crowd has accepted the target, so a refusal leaves the old order in place.
  // The original request is kept beside the adjusted point for when the agent is placed again.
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
  // The actual, the desired and the avoidance-adjusted velocity are all set, so the next step
  // starts from this speed and does not pull back towards the old one.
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
  // While the path is still being worked out there are no usable corners, so the straight line to
  // the destination stands in. It can be shorter than the way to walk.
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
  // The crowd keeps just the next few corners. If the last is not the end of the path, a straight
  // line covers the rest: legs of 3 and 4 and then 10 to the destination give 17.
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
  // Set first, because placeAgent starts from the transform and then moves it onto the mesh. If
  // there is no mesh near, the agent stays at position without a slot and the result is false.
  agent.transform().setPosition(position);
  // The old slot must be given back before a new one is taken, or the crowd would keep a second
  // body that others avoid.
  if (crowd_ && agent.slot_ >= 0) crowd_->removeAgent(agent.slot_);
  return placeAgent(agent);
}

void DetourNavigation::lateFrame() { updateAgents(world().time().delta()); }

void DetourNavigation::updateAgents(float deltaSeconds) {
  // With no time passing, nothing is stepped; moves from outside are then picked up on the next
  // frame that has a delta.
  if (!crowd_ || deltaSeconds <= 0.0f) return;
  // Copy: a warp may rebuild the crowd and re-place every agent.
  agentsWalked_.assign(agents_.begin(), agents_.end());
  for (NavMeshAgent* agent : agentsWalked_) {
    // Agents without a slot are tried again on every update, so one that was off the mesh joins
    // once it is near it.
    if (agent->slot_ < 0) {
      placeAgent(*agent);
      continue;
    }
    Vector3 now = agent->transform().position();
    // The transform differs from what was last written, so something else moved the object. The
    // agent is placed there anew instead of being pulled back to its crowd position.
    if (glm::length(now - agent->writtenPosition_) > 1e-4f) {
      warp(*agent, now);
      continue;
    }
    dtCrowdAgentParams params = paramsOf(*agent);
    // Close enough means a speed limit of zero, not a cleared target, so an agent pushed away
    // walks back. A stopping distance of 0 turns this off.
    if (agent->hasDestination_ && agent->stoppingDistance > 0.0f &&
        remainingDistance(*agent) <= agent->stoppingDistance) {
      params.maxSpeed = 0.0f;
    }
    crowd_->updateAgentParameters(agent->slot_, &params);
  }
  // Settings go in before the step and positions are read after it, so changes made during the
  // frame count at once.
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
  // Below this speed the direction is mostly jitter, so the object keeps facing where it did.
  if (glm::length(flat) < 0.05f) return;
  Vector3 forward = t.forward();
  float current = glm::degrees(std::atan2(forward.x, forward.z));
  // flat.y holds the z velocity. The angle is 0 along +z and 90 along +x, the same measure as for
  // the current heading.
  float wanted = glm::degrees(std::atan2(flat.x, flat.y));
  // Picks the shorter way round: from 170 to -170 the difference of -340 becomes 20. At 120
  // degrees per second and a delta of 0.1 the limit is 12, so the new heading is 182.
  float turn = std::remainder(wanted - current, 360.0f);
  float limit = std::max(agent.angularSpeed, 0.0f) * deltaSeconds;
  turn = std::clamp(turn, -limit, limit);
  // Builds the rotation from the heading alone, so any pitch or roll on the object is lost while
  // the agent turns it.
  t.setRotation(glm::angleAxis(glm::radians(current + turn), axis::up));
}

}  // namespace furtif
