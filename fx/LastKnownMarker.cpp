/*
 * Builds the marker mesh once at start, then submits it at the guard's target in each frame that
 * calls for it. update empties `shownAt_` before its checks, so an early return can't leave last
 * frame's position behind.
 */
#include "fx/LastKnownMarker.h"

#include <cmath>

#include "fx/FlatShapes.h"
#include "platform/Graphics.h"
#include "platform/World.h"

namespace furtif {

void LastKnownMarker::reflect(Reflector<LastKnownMarker>& r) {
  r.field("heightOverGuard", &LastKnownMarker::heightOverGuard);
  r.check([](const LastKnownMarker& m) -> std::string {
    return std::isfinite(m.heightOverGuard) ? "" : "LastKnownMarker needs a finite heightOverGuard";
  });
}

void LastKnownMarker::start() {
  guard_ = refTo(getComponent<NPC_Enemy>());
  mesh_ = std::make_shared<Mesh>();
  flat::appendRing(*mesh_, Vector3(0.0f), 0.45f, 0.6f, 32);
  // Each arm reaches about 0.495 from the centre, just past the ring's inner edge at 0.45, so the
  // cross joins the ring.
  flat::appendStrip(*mesh_, {-0.35f, 0.0f, -0.35f}, {0.35f, 0.0f, 0.35f}, 0.14f);
  flat::appendStrip(*mesh_, {-0.35f, 0.0f, 0.35f}, {0.35f, 0.0f, -0.35f}, 0.14f);
  ++mesh_->version;
  material_ = std::make_shared<Material>("LastKnown", readable::lastKnown);
}

void LastKnownMarker::update() {
  shownAt_.reset();
  const NPC_Enemy* guard = guard_.get();
  if (!guard || guard->state() != NPC_EnemyState::INSPECT) return;
  if (!options_.read(world().prefs()).showMarks) return;
  const Vector3 target = guard->target();
  // The target's own height is ignored: with the default offset, a guard at y = 1 puts the marker
  // at 0.1.
  shownAt_ = Vector3(target.x, transform().position().y + heightOverGuard, target.z);
  world().service<Graphics>().drawMesh(mesh_, material_, *shownAt_, Quaternion(1.0f, 0.0f, 0.0f, 0.0f));
}

FURTIF_COMPONENT(LastKnownMarker)

}  // namespace furtif
