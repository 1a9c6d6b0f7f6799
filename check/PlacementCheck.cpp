// Every map object stands on the floor and outside the walls and props: asked of the level's
// physics world, as the game's own bodies would find it.
#include <string>

#include "bot/WalkGrid.h"
#include "check/MapChecks.h"
#include "platform/Collider.h"
#include "platform/GameObject.h"
#include "platform/Physics.h"
#include "platform/Rigidbody.h"
#include "platform/Transform.h"

namespace furtif::check {

namespace {

// Where a standing body is probed: above the floor's top (0) and below every wall's top. What a
// downward ray meets below the walk grid's floorTop is floor.
constexpr float probeHeight = 0.5f;
constexpr float probeRadius = 0.05f;

bool isOrigin(Vector2 p) { return p.x == 0.0f && p.y == 0.0f; }

bool within(const GameObject& object, const GameObject& tree) {
  for (const Transform* t = &object.transform(); t; t = t->parent()) {
    if (&t->gameObject() == &tree) return true;
  }
  return false;
}

// The static solid collider, not of `object`'s own tree, that the point stands inside.
const Collider* wallAt(Physics& physics, Vector2 p, const GameObject& object) {
  for (Collider* collider : physics.overlapSphere({p.x, probeHeight, p.y}, probeRadius, layers::defaultMask,
                                                  TriggerQuery::Ignore)) {
    const GameObject& owner = collider->gameObject();
    if (owner.getComponent<Rigidbody>() || within(owner, object)) continue;
    return collider;
  }
  return nullptr;
}

bool onFloor(Physics& physics, Vector2 p) {
  const RaycastHit hit = physics.raycast({p.x, probeHeight, p.y}, {0.0f, -1.0f, 0.0f}, 2.0f * probeHeight,
                                         layers::defaultMask, TriggerQuery::Ignore);
  return hit && hit.point.y <= bot::floorTop && !hit.collider->gameObject().getComponent<Rigidbody>();
}

// The objects that stand where their map object was drawn: the outermost object made from it,
// or, below a group the importer keeps at the world's origin (a patrol's nodes, a spawn's point),
// the group's children.
bool standsForItsMapObject(LoadedMap& map, const GameObject& object, const std::string& place) {
  if (isOrigin(groundOf(object))) return false;
  const Transform* parent = object.transform().parent();
  if (!parent) return true;
  return map.mapObjectOf(parent->gameObject()).place != place || isOrigin(groundOf(parent->gameObject()));
}

std::string what(const GameObject& object, const MapObjectId& id) {
  // A node or a point below its map object is named by its own name too.
  return id.name == object.name() ? std::string() : object.name() + " ";
}

}  // namespace

void checkPlacement(LoadedMap& map, Faults& faults) {
  Physics& physics = map.world().service<Physics>();
  physics.syncTransforms();
  for (GameObject* object : map.world().objects()) {
    const MapObjectId id = map.mapObjectOf(*object);
    if (id.place.empty() || !standsForItsMapObject(map, *object, id.place)) continue;
    const Vector2 p = map.placedAt(*object);
    if (const Collider* wall = wallAt(physics, p, *object)) {
      faults.push_back({id, what(*object, id) + "stands inside a wall or prop (" + wall->gameObject().path() + ")"});
    } else if (!onFloor(physics, p)) {
      faults.push_back({id, what(*object, id) + "stands off the floor"});
    }
  }
}

}  // namespace furtif::check
