// Physics queries, layer masks and contact records: the world's physics service.
//
// Colliders (BoxCollider, SphereCollider, CapsuleCollider, MeshCollider) register themselves
// while they are enabled on an active object; a Rigidbody on the same object or on a parent makes
// them move with it. Queries see every collider at the pose it had at the last physics step or
// at the first query of the current frame, whichever is later; call syncTransforms() to make a
// query see a move made earlier in the same frame.
//
// Hit order is deterministic: by distance, then by collider creation order.
#pragma once

#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "platform/LayerMask.h"
#include "platform/Math.h"
#include "platform/WorldService.h"

namespace furtif {

class Collider;
class Rigidbody;
class GameObject;
class Transform;
class DebugDraw;


// Whether trigger colliders take part in a query. Like the usual engine, they do by default.
enum class TriggerQuery { Collide, Ignore };

// One ray of a fan (Physics::raycastFan), as raycast takes it.
struct FanRay {
  Vector3 origin{0.0f};
  Vector3 direction{0.0f};
  float maxDistance = 0.0f;
};

// One hit of a ray or sphere cast. Nothing hit: collider null, point at the world origin, zero
// normal, distance 0. The pointers stay valid until the end of the frame (destruction is
// deferred), not beyond: keep a Ref for longer.
struct RaycastHit {
  Collider* collider = nullptr;
  // The body the collider moves with (on its object or a parent), or null.
  Rigidbody* rigidbody = nullptr;
  Vector3 point{0.0f};
  // Surface normal at the point; for a sphere cast that starts overlapping, minus the direction.
  Vector3 normal{0.0f};
  // Along the (normalised) direction from the origin; 0 for a sphere cast start overlap.
  float distance = 0.0f;

  explicit operator bool() const { return collider != nullptr; }
  // The collider's own object, or null when nothing was hit.
  GameObject* gameObject() const;
  // The object of the body the collider belongs to, or the collider's object when it has none.
  GameObject* hitObject() const;
  Transform* transform() const;
};

struct ContactPoint {
  Vector3 point{0.0f};
  // Points from the other collider towards this side's collider.
  Vector3 normal{0.0f};
};

// What onCollisionEnter receives: the other side of a new contact. Valid during the call only.
struct Collision {
  // The other object: the object of its rigid body, or of its collider when it has none.
  GameObject* gameObject = nullptr;
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;
  // This side's collider.
  Collider* thisCollider = nullptr;
  ContactPoint contact;

  Transform* transform() const;
};

class Physics : public WorldService {
 public:
  static constexpr float infinity = std::numeric_limits<float>::infinity();

  using WorldService::WorldService;

  // First collider hit by the ray within `maxDistance` (world units). A collider that contains
  // the origin is not hit. A zero direction hits nothing.
  virtual RaycastHit raycast(Vector3 origin, Vector3 direction, float maxDistance = infinity,
                             LayerMask mask = layers::defaultMask,
                             TriggerQuery triggers = TriggerQuery::Collide) = 0;

  // The first hits of many rays that run outward from `center`, found in one pass over the
  // colliders near them: hits[i] is what raycast(rays[i].origin, rays[i].direction,
  // rays[i].maxDistance, mask, triggers) returns. Much cheaper than a raycast per ray when each
  // origin lies on the half-line from `center` along its ray's direction, seen from above (a view
  // cone); any other ray is answered correctly, only more slowly. `hits` must be as long as
  // `rays`. Allocates nothing once the service's lists have grown to the largest fan.
  virtual void raycastFan(Vector3 center, std::span<const FanRay> rays, std::span<RaycastHit> hits,
                          LayerMask mask = layers::defaultMask, TriggerQuery triggers = TriggerQuery::Collide) = 0;

  // Every collider a sphere of `radius` touches while swept from `origin` along `direction` for
  // `maxDistance`, one hit per collider, nearest first. Colliders the sphere already overlaps at
  // the origin come first with distance 0. Radius 0 sweeps a line.
  virtual std::vector<RaycastHit> sphereCastAll(Vector3 origin, float radius, Vector3 direction,
                                                float maxDistance = infinity,
                                                LayerMask mask = layers::defaultMask,
                                                TriggerQuery triggers = TriggerQuery::Collide) = 0;

  // Every collider touching the sphere, in creation order.
  std::vector<Collider*> overlapSphere(Vector3 center, float radius, LayerMask mask = layers::all,
                                       TriggerQuery triggers = TriggerQuery::Collide) {
    std::vector<Collider*> found;
    overlapSphereInto(found, center, radius, mask, triggers);
    return found;
  }
  // The same into `found`, replacing its contents: a list kept from frame to frame allocates
  // nothing once it has grown.
  virtual void overlapSphereInto(std::vector<Collider*>& found, Vector3 center, float radius,
                                 LayerMask mask = layers::all, TriggerQuery triggers = TriggerQuery::Collide) = 0;

  // Brings every collider to its object's current pose now.
  virtual void syncTransforms() = 0;

  // World units per second squared; (0, -9.81, 0) by default.
  virtual Vector3 gravity() const = 0;
  virtual void setGravity(Vector3 gravity) = 0;

  // Number of enabled colliders on active objects.
  virtual int colliderCount() const = 0;

  // Outlines of every registered collider (green; triggers light blue; bodies' colliders orange).
  virtual void drawColliders(DebugDraw& draw) = 0;
};

}  // namespace furtif
