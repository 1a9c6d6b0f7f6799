#include "ai/NPCSensor_Sight.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "ai/NPC_Enemy.h"
#include "platform/Collider.h"
#include "platform/Graphics.h"
#include "platform/Physics.h"
#include "platform/World.h"

namespace furtif {

namespace {

constexpr Color pureGreen{0.0f, 1.0f, 0.0f, 1.0f};
// Single-precision 180 / pi, as the headings are defined with.
constexpr float radiansToDegrees = 57.29578f;
constexpr float initialTurn = -18.0f;

}  // namespace

void readField(const Json& in, ConeQuality& out, FieldReader& reader) {
  int value = 0;
  readField(in, value, reader);
  if (value < 0 || value > ConeQuality::maxConeQuality) {
    throw FieldError("a cone's quality is a number of quads from 0 to " +
                     std::to_string(ConeQuality::maxConeQuality) + ", found " + std::to_string(value));
  }
  out.value = value;
}

void writeField(const ConeQuality& in, Json& out) { writeField(in.value, out); }

void NPCSensor_Sight::reflect(Reflector<NPCSensor_Sight>& r) {
  reflectBase(r);
  r.field("height", &NPCSensor_Sight::height);
  r.field("hitTestMask", &NPCSensor_Sight::hitTestMask);
  r.field("idleColor", &NPCSensor_Sight::idleColor);
  r.field("attackColor", &NPCSensor_Sight::attackColor);
  r.field("material", &NPCSensor_Sight::material);
  r.field("quality", &NPCSensor_Sight::quality);
  r.field("FoVHeight", &NPCSensor_Sight::FoVHeight);
}

// ---- Life cycle -------------------------------------------------------------------------------

void NPCSensor_Sight::start() {
  // Guards made from one prefab name one cone material: each colours a copy of its own.
  if (material) material = std::make_shared<Material>(*material);
  NPCSensor_Base::start();
  InitFoV();
}

void NPCSensor_Sight::update() {
  NPCSensor_Base::update();
  UpdateFoV();
}

void NPCSensor_Sight::StartSensor() { setConeColor(pureGreen); }

void NPCSensor_Sight::UpdateSensor() { GetTargetInSight(); }

// ---- Sight --------------------------------------------------------------------------------------

void NPCSensor_Sight::GetTargetInSight() {
  const Vector3 position = transform().position();
  const Vector3 forward = transform().forward();
  world().service<Physics>().overlapSphereInto(inRange_, position, SIGHT_MAX_DISTANCE, layers::all);
  const std::uint32_t playerTag = world().internTag("Player");
  // Each collider writes its colour in turn, so the last one's stays: it alone is written.
  const Color* last = nullptr;
  sightedThisFrame_ = false;
  for (Collider* collider : inRange_) {
    const Transform& candidate = collider->transform();
    // The angle decides only for the player; other colliders skip its arc cosine.
    const bool seen = collider->gameObject().tagId() == playerTag &&
                      angleBetween(candidate.position() - position, forward) < SIGHT_DIRECT_ANGLE &&
                      TargetInSight(candidate, SIGHT_MAX_DISTANCE);
    if (seen) {
      if (NPC_Enemy* enemy = npcBase.get()) enemy->SetTargetPos(candidate.position());
      sightedThisFrame_ = true;
    }
    last = seen ? &attackColor : &idleColor;
  }
  if (last) setConeColor(*last);
}

bool NPCSensor_Sight::TargetInSight(const Transform& target, float distance) {
  const Vector3 eye = transform().position() + Vector3(0.0f, height, 0.0f);
  const RaycastHit hit = world().service<Physics>().raycast(eye, target.position() - eye, distance, hitTestMask);
  return hit && hit.gameObject() == &target.gameObject();
}

void NPCSensor_Sight::setConeColor(Color color) {
  if (material) material->setColor("_Color", color);
}

// ---- View cone ----------------------------------------------------------------------------------

float NPCSensor_Sight::GetEnemyAngle() const {
  const Vector3 f = transform().forward();
  const float heading = std::atan2(f.z, f.x) * -radiansToDegrees + 90.0f;
  // Facing -x with a z of -0 (or a rounding residue below 0), atan2 gives -pi and the heading
  // 270: the same direction, kept at -90 so that the range stays [-90, 270).
  return heading >= 270.0f ? heading - 360.0f : heading;
}

void NPCSensor_Sight::InitFoV() {
  const auto q = static_cast<std::size_t>(quality.value);
  mesh = std::make_shared<Mesh>();
  mesh->vertices.assign(2 * q + 2, Vector3(0.0f));
  mesh->indices.assign(6 * q, 0u);
  mesh->uv.assign(2 * q + 2, Vector2(0.0f));
  mesh->normals.assign(2 * q + 2, axis::up);
  ++mesh->version;
  transform().rotate({0.0f, initialTurn, 0.0f}, Space::Self);
}

void NPCSensor_Sight::UpdateFoV() {
  if (!mesh) return;
  // A build's rays, hits, columns and indices are shared by every sensor of the thread, so that
  // they stay in the processor's cache from guard to guard. The vertices and normals are built
  // into the mesh's own lists, lent for the build: one set per sensor (a second set that traded
  // places with the mesh's each frame doubled the memory a frame of many guards walks).
  thread_local ViewConeLists shared;
  shared.vertices.swap(mesh->vertices);
  shared.normals.swap(mesh->normals);
  BuildFoV(world().service<Physics>(), transform().position(), GetEnemyAngle(), quality.value, FoVHeight, shared);
  mesh->vertices.swap(shared.vertices);
  mesh->normals.swap(shared.normals);
  // The indices depend on the number of quads alone.
  if (meshIndexedQuads_ != quality.value) {
    mesh->indices = shared.indices;
    meshIndexedQuads_ = quality.value;
  }
  mesh->uv.resize(mesh->vertices.size(), Vector2(0.0f));
  ++mesh->version;
  // The vertices are in world coordinates already.
  world().service<Graphics>().drawMesh(mesh, material, Vector3(0.0f), Quaternion(1.0f, 0.0f, 0.0f, 0.0f), 0);
}

int NPCSensor_Sight::BuildFoV(Physics& physics, Vector3 position, float heading, int quality, float fovHeight,
                              ViewConeLists& lists, ConeEdgeRays rays) {
  const ViewCone cone{position, heading, SIGHT_DIRECT_ANGLE, SIGHT_MIN_DISTANCE, SIGHT_MAX_DISTANCE, fovHeight, quality};
  return buildViewCone(physics, cone, lists, rays);
}

FURTIF_COMPONENT(NPCSensor_Sight)

}  // namespace furtif
