#include "engine/navigation/DetourNavigation.h"

#include <chrono>
#include <cstdio>
#include <string>

#include "engine/navigation/BakeGeometry.h"
#include "engine/navigation/NavMeshBake.h"
#include "engine/navigation/NavMeshCache.h"
#include "engine/navigation/NavigationSettings.h"
#include "engine/scene/SceneError.h"
#include "platform/Collider.h"
#include "platform/World.h"

namespace furtif {

FURTIF_SERVICE(DetourNavigation, Navigation, 300)

DetourNavigation::DetourNavigation(World& world) : Navigation(world), cacheFolder_(navmesh_cache::processFolder()) {}

void DetourNavigation::configure(const Json& section) { settings_ = readNavigationSettings(section); }

void DetourNavigation::sceneLoaded() {
  // Faults without a culprit, such as a lack of memory, do not stop the load; bake has already
  // logged them and the scene runs without a mesh.
  bake();
  // A scene whose colliders the bake cannot take is bad scene data: the load fails naming it.
  if (lastBake_.culprit) throw ComponentError(*lastBake_.culprit, lastBake_.fault);
}

void DetourNavigation::lateFrame() { updateAgents(world().time().delta()); }

void DetourNavigation::bake() {
  const auto started = std::chrono::steady_clock::now();
  lastBake_ = bakeSteps();
  lastBakeMs_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  // A timing line: echoed, but kept out of the dumped log, which must be the same on every run.
  char ms[32];
  std::snprintf(ms, sizeof ms, "%.1f", lastBakeMs_);
  const std::string outcome =
      lastBake_.ok() ? (hasNavMesh() ? (lastBakeFromCache_ ? "loaded " : "baked ") + std::to_string(polygonCount()) +
                                           " polygons"
                                     : std::string("no mesh baked"))
                     : "bake refused";
  world().log().timing("navigation: " + outcome + (lastBakeFromCache_ ? " from the cache for " : " from ") +
                       std::to_string(lastColliderCount_) + " static colliders in " + ms + " ms");
  // Failures are part of the game's outcome, so dumps show them.
  if (!lastBake_.ok()) world().log().error("navigation: " + lastBake_.fault);
}

// Gathers the static colliders, sizes the grid, then takes the mesh from the cache or bakes it
// (and keeps it there); the crowd is rebuilt on whatever mesh results.
BakeStatus DetourNavigation::bakeSteps() {
  crowd_.clear();
  mesh_.clear();
  lastColliderCount_ = 0;
  lastBakeFromCache_ = false;

  BakeGeometry geometry;
  BakeStatus status = gatherBakeGeometry(world(), geometry);
  lastColliderCount_ = geometry.colliderCount;
  if (!status.ok() || geometry.indices.empty()) return status;
  NavMeshBake bake(geometry, settings_);
  if (status = bake.sizeGrid(); !status.ok()) return status;
  const std::uint64_t key = navmesh_cache::keyOf(geometry.vertices, geometry.indices, settings_, NavMeshBake::layout());
  if (loadCached(key)) {
    lastBakeFromCache_ = true;
    crowd_.rebuild();
    return status;
  }
  navmesh_cache::Entry entry;
  if (status = bake.bake(entry); !status.ok() || entry.tiles.empty()) return status;
  if (status = mesh_.install(entry); !status.ok()) return status;
  keep(key, entry);
  crowd_.rebuild();
  return status;
}

// A cached mesh for this content, if the cache has a sound one.
bool DetourNavigation::loadCached(std::uint64_t key) {
  std::optional<navmesh_cache::Entry> entry = navmesh_cache::load(cacheFolder_, key);
  return entry && mesh_.install(*entry).ok();
}

// A cache that cannot be written costs the next load a bake, nothing more.
void DetourNavigation::keep(std::uint64_t key, const navmesh_cache::Entry& entry) {
  if (std::string fault = navmesh_cache::save(cacheFolder_, key, entry); !fault.empty()) {
    world().log().debug("navigation: " + fault);
  }
}

}  // namespace furtif
