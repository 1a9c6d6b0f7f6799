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
// Single-precision pi / 180 and 180 / pi, as the headings are defined with.
constexpr float degreesToRadians = 0.017453292f;
constexpr float radiansToDegrees = 57.29578f;
constexpr float initialTurn = -18.0f;

Vector3 headingDirection(float heading) {
  return {std::sin(heading * degreesToRadians), 0.0f, std::cos(heading * degreesToRadians)};
}

// One edge of the fan: its near point and the ray from it to its far point.
FanRay edgeRay(Vector3 origin, Vector3 direction) {
  constexpr float near = NPCSensor_Sight::SIGHT_MIN_DISTANCE;
  constexpr float far = NPCSensor_Sight::SIGHT_MAX_DISTANCE;
  const Vector3 nearPoint = origin + direction * near;
  const Vector3 farPoint = origin + direction * far;
  return {nearPoint, farPoint - nearPoint, far - near};
}

// The far point of an edge: at full reach, or pulled in to what its ray hit, measured from the
// sensor's position rather than the raised origin (a clipped point lies lower).
Vector3 farPointOf(const FanRay& ray, const RaycastHit& hit, Vector3 position, Vector3 origin, Vector3 direction) {
  constexpr float near = NPCSensor_Sight::SIGHT_MIN_DISTANCE;
  if (!hit) return origin + direction * NPCSensor_Sight::SIGHT_MAX_DISTANCE;
  return position + direction * (glm::distance(ray.origin, hit.point) + near);
}

inline Vector3 unitOrZero(Vector3 n) {
  const float length = glm::length(n);
  return length > 0.0f ? n / length : Vector3(0.0f);
}

// A quad's vertices belong to its two triangles alone, so its normals need only these two: the
// sums are formed in the order Mesh::recalculateNormals forms them, from zero, for the same bits.
void storeQuadNormals(Vector3* normals, const Vector3* quad) {
  const Vector3 zero(0.0f);
  const Vector3 first = glm::cross(quad[1] - quad[0], quad[2] - quad[0]);   // (0, 1, 2)
  const Vector3 second = glm::cross(quad[3] - quad[2], quad[0] - quad[2]);  // (2, 3, 0)
  const Vector3 shared = unitOrZero((zero + first) + second);
  normals[0] = shared;
  normals[1] = unitOrZero(zero + first);
  normals[2] = shared;
  normals[3] = unitOrZero(zero + second);
}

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
  // The edges' directions, rays and hits serve one build: every sensor of the thread shares
  // them, so that they stay in the processor's cache from guard to guard. The mesh's lists are
  // the sensor's own: lent to the shared set for the build, then swapped into the mesh rather
  // than copied (the lists trade places each frame and neither allocates).
  thread_local FoVLists shared;
  shared.vertices.swap(fov_.vertices);
  shared.indices.swap(fov_.indices);
  shared.normals.swap(fov_.normals);
  BuildFoV(world().service<Physics>(), transform().position(), GetEnemyAngle(), quality.value, FoVHeight, shared);
  mesh->vertices.swap(shared.vertices);
  mesh->indices.swap(shared.indices);
  mesh->normals.swap(shared.normals);
  fov_.vertices.swap(shared.vertices);
  fov_.indices.swap(shared.indices);
  fov_.normals.swap(shared.normals);
  mesh->uv.resize(mesh->vertices.size(), Vector2(0.0f));
  ++mesh->version;
  // The vertices are in world coordinates already.
  world().service<Graphics>().drawMesh(mesh, material, Vector3(0.0f), Quaternion(1.0f, 0.0f, 0.0f, 0.0f), 0);
}

int NPCSensor_Sight::BuildFoV(Physics& physics, Vector3 position, float heading, int quality, float fovHeight,
                              FoVLists& lists, EdgeRays rays) {
  const std::size_t quads = quality > 0 ? static_cast<std::size_t>(quality) : 0;
  lists.vertices.resize(4 * quads);
  lists.indices.resize(6 * quads);
  lists.normals.resize(4 * quads);
  const std::size_t edges = quads > 0 ? quads + 1 : 0;
  lists.directions.resize(edges);
  lists.rays.resize(edges);
  lists.hits.resize(edges);
  if (quads == 0) return 0;
  const Vector3 origin{position.x, position.y + fovHeight, position.z};
  const float start = heading - SIGHT_DIRECT_ANGLE;
  const float step = ((heading + SIGHT_DIRECT_ANGLE) - start) / static_cast<float>(quality);
  if (rays == EdgeRays::CastForEachQuad) return buildCastingEveryRay(physics, position, origin, start, step, quads, lists);
  // Edge 0 is quad 0's edge A, edge i + 1 quad i's edge B. The headings of edges A and B follow
  // the same recurrence (repeated additions of the step), so quad i's edge A is quad i - 1's
  // edge B, bit for bit: one ray serves both.
  lists.directions[0] = headingDirection(start);
  float b = start + step;
  for (std::size_t i = 0; i < quads; ++i, b += step) lists.directions[i + 1] = headingDirection(b);
  for (std::size_t e = 0; e < edges; ++e) lists.rays[e] = edgeRay(origin, lists.directions[e]);
  physics.raycastFan(origin, lists.rays, lists.hits);
  for (std::size_t i = 0; i < quads; ++i) {
    storeQuad(lists, i, lists.rays[i].origin, farPointOf(lists.rays[i], lists.hits[i], position, origin, lists.directions[i]),
              farPointOf(lists.rays[i + 1], lists.hits[i + 1], position, origin, lists.directions[i + 1]),
              lists.rays[i + 1].origin);
  }
  return static_cast<int>(edges);
}

// The cone as defined: for each quad, its two edge rays cast one after the other.
int NPCSensor_Sight::buildCastingEveryRay(Physics& physics, Vector3 position, Vector3 origin, float start, float step,
                                          std::size_t quads, FoVLists& lists) {
  float a = start;
  float b = start + step;
  for (std::size_t i = 0; i < quads; ++i, a += step, b += step) {
    const Vector3 dA = headingDirection(a);
    const Vector3 dB = headingDirection(b);
    const FanRay rayA = edgeRay(origin, dA);
    const FanRay rayB = edgeRay(origin, dB);
    const RaycastHit hitA = physics.raycast(rayA.origin, rayA.direction, rayA.maxDistance);
    const RaycastHit hitB = physics.raycast(rayB.origin, rayB.direction, rayB.maxDistance);
    storeQuad(lists, i, rayA.origin, farPointOf(rayA, hitA, position, origin, dA),
              farPointOf(rayB, hitB, position, origin, dB), rayB.origin);
  }
  return static_cast<int>(2 * quads);
}

void NPCSensor_Sight::storeQuad(FoVLists& lists, std::size_t i, Vector3 nearA, Vector3 farA, Vector3 farB,
                                Vector3 nearB) {
  const auto v = static_cast<std::uint32_t>(4 * i);
  lists.vertices[v] = nearA;
  lists.vertices[v + 1] = farA;
  lists.vertices[v + 2] = farB;
  lists.vertices[v + 3] = nearB;
  std::uint32_t* triangles = &lists.indices[6 * i];
  triangles[0] = v;
  triangles[1] = v + 1;
  triangles[2] = v + 2;
  triangles[3] = v + 2;
  triangles[4] = v + 3;
  triangles[5] = v;
  storeQuadNormals(&lists.normals[v], &lists.vertices[v]);
}

FURTIF_COMPONENT(NPCSensor_Sight)

}  // namespace furtif
