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

// One edge of the fan: its near point and its far point, pulled in to what its ray hit.
struct FanEdge {
  Vector3 nearPoint;
  Vector3 farPoint;
};

FanEdge castEdge(Physics& physics, Vector3 position, Vector3 origin, float heading) {
  constexpr float near = NPCSensor_Sight::SIGHT_MIN_DISTANCE;
  constexpr float far = NPCSensor_Sight::SIGHT_MAX_DISTANCE;
  const Vector3 direction = headingDirection(heading);
  FanEdge edge{origin + direction * near, origin + direction * far};
  const RaycastHit hit = physics.raycast(edge.nearPoint, edge.farPoint - edge.nearPoint, far - near);
  // Built from the sensor's position, not the raised origin: a clipped point lies lower.
  if (hit) edge.farPoint = position + direction * (glm::distance(edge.nearPoint, hit.point) + near);
  return edge;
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
  for (Collider* collider : inRange_) {
    const Transform& candidate = collider->transform();
    const float angle = angleBetween(candidate.position() - position, forward);
    const bool seen = collider->gameObject().compareTag("Player") && angle < SIGHT_DIRECT_ANGLE &&
                      TargetInSight(candidate, SIGHT_MAX_DISTANCE);
    if (seen) {
      if (NPC_Enemy* enemy = npcBase.get()) enemy->SetTargetPos(candidate.position());
      setConeColor(attackColor);
    } else {
      setConeColor(idleColor);
    }
  }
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
  BuildFoV(world().service<Physics>(), transform().position(), GetEnemyAngle(), quality.value, FoVHeight,
           fovVertices_, fovIndices_);
  mesh->setVertices(fovVertices_);
  mesh->setIndices(fovIndices_);
  mesh->recalculateNormals();
  // The vertices are in world coordinates already.
  world().service<Graphics>().drawMesh(mesh, material, Vector3(0.0f), Quaternion(1.0f, 0.0f, 0.0f, 0.0f), 0);
}

int NPCSensor_Sight::BuildFoV(Physics& physics, Vector3 position, float heading, int quality, float fovHeight,
                              std::vector<Vector3>& vertices, std::vector<std::uint32_t>& indices, EdgeRays rays) {
  const std::size_t quads = quality > 0 ? static_cast<std::size_t>(quality) : 0;
  vertices.resize(4 * quads);
  indices.resize(6 * quads);
  if (quads == 0) return 0;
  const Vector3 origin{position.x, position.y + fovHeight, position.z};
  const float start = heading - SIGHT_DIRECT_ANGLE;
  const float step = ((heading + SIGHT_DIRECT_ANGLE) - start) / static_cast<float>(quality);
  float a = start;
  float b = start + step;
  int cast = 0;
  FanEdge edgeB{};
  for (std::size_t i = 0; i < quads; ++i) {
    // The recurrences of a and b are the same, so quad i's edge A is quad i-1's edge B, bit for bit.
    FanEdge edgeA{};
    if (i > 0 && rays == EdgeRays::CastOnce) {
      edgeA = edgeB;
    } else {
      edgeA = castEdge(physics, position, origin, a);
      ++cast;
    }
    edgeB = castEdge(physics, position, origin, b);
    ++cast;
    const auto v = static_cast<std::uint32_t>(4 * i);
    vertices[v] = edgeA.nearPoint;
    vertices[v + 1] = edgeA.farPoint;
    vertices[v + 2] = edgeB.farPoint;
    vertices[v + 3] = edgeB.nearPoint;
    std::uint32_t* triangles = &indices[6 * i];
    triangles[0] = v;
    triangles[1] = v + 1;
    triangles[2] = v + 2;
    triangles[3] = v + 2;
    triangles[4] = v + 3;
    triangles[5] = v;
    a += step;
    b += step;
  }
  return cast;
}

FURTIF_COMPONENT(NPCSensor_Sight)

}  // namespace furtif
