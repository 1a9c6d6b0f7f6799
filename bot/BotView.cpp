#include "bot/BotView.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/Animator.h"
#include "platform/Camera.h"
#include "platform/Collider.h"
#include "platform/GameObject.h"
#include "platform/Graphics.h"
#include "platform/Rigidbody.h"
#include "platform/Transform.h"
#include "platform/World.h"

namespace furtif::bot {

namespace {

constexpr float degreesPerRadian = 57.2957795f;

int bucketOf(float degrees) {
  const int b = static_cast<int>(std::floor(degrees)) % 360;
  return b < 0 ? b + 360 : b;
}

// A cone reads as alarmed when red dominates its colour, as a player tells it apart.
bool looksAlarmed(Color c) { return c.r > 0.5f && c.r > c.g * 1.5f; }

std::vector<Point> trianglesOf(const MeshDraw& draw) {
  std::vector<Point> triangles;
  const Mesh& mesh = *draw.mesh;
  triangles.reserve(mesh.indices.size());
  for (std::uint32_t index : mesh.indices) {
    if (index >= mesh.vertices.size()) continue;
    triangles.push_back(ground(draw.position + draw.rotation * mesh.vertices[index]));
  }
  triangles.resize(triangles.size() / 3 * 3);
  return triangles;
}

void attachCones(World& world, std::vector<GuardView>& guards) {
  const auto* graphics = world.findService<Graphics>();
  if (!graphics) return;
  // Other flat things lie on the floor too (noise rings, markers, dashes): of the draws that
  // start where a cone starts, the cone is the one of most triangles.
  std::vector<std::size_t> coneSize(guards.size(), 0);
  for (const MeshDraw& draw : graphics->frameDraws()) {
    if (!draw.mesh || !draw.material || draw.mesh->indices.empty()) continue;
    std::vector<Point> triangles = trianglesOf(draw);
    if (triangles.empty()) continue;
    // The fan's near edge lies 0.2 from the guard: its first point tells which guard drew it.
    const Point corner = triangles.front();
    std::size_t owner = guards.size();
    float best = 1.0f;  // a cone starts 0.2 from its guard, which may have moved since it drew it
    for (std::size_t i = 0; i < guards.size(); ++i) {
      const float d = glm::length(guards[i].position - corner);
      if (d < best) best = d, owner = i;
    }
    if (owner == guards.size() || triangles.size() <= coneSize[owner]) continue;
    coneSize[owner] = triangles.size();
    guards[owner].cone = ConeView::fromTriangles(guards[owner].position, triangles, looksAlarmed(draw.material->color()));
  }
}

std::optional<Point> visibleExit(World& world) {
  for (GameObject* object : world.objects()) {
    if (!object->activeInHierarchy() || object->compareTag("Player") || object->compareTag("Enemy")) continue;
    const Collider* collider = object->getComponent<Collider>();
    if (!collider || !collider->isTrigger || !collider->enabled() || object->getComponent<Rigidbody>()) continue;
    return ground(object->transform().position());
  }
  return std::nullopt;
}

}  // namespace

ConeView ConeView::fromTriangles(Point origin, const std::vector<Point>& triangles, bool alarmed) {
  ConeView cone;
  cone.origin = origin;
  cone.alarmed = alarmed;
  for (std::size_t i = 0; i + 2 < triangles.size(); i += 3) {
    // Angles of the corners relative to the first, so a triangle across -180/180 stays whole.
    const Point first = triangles[i] - origin;
    const float base = std::atan2(first.y, first.x) * degreesPerRadian;
    float low = 0.0f, high = 0.0f, nearest = std::numeric_limits<float>::max();
    for (int k = 0; k < 3; ++k) {
      const Point d = triangles[i + k] - origin;
      const float length = glm::length(d);
      float a = std::atan2(d.y, d.x) * degreesPerRadian - base;
      a = a > 180.0f ? a - 360.0f : (a < -180.0f ? a + 360.0f : a);
      low = std::min(low, a), high = std::max(high, a);
      // The near edge's corners say nothing of the reach.
      if (length > 0.5f) nearest = std::min(nearest, length);
    }
    if (nearest == std::numeric_limits<float>::max() || high - low > 90.0f) continue;
    for (int b = static_cast<int>(std::floor(base + low)); b <= static_cast<int>(std::floor(base + high)); ++b) {
      float& r = cone.reach[bucketOf(static_cast<float>(b))];
      r = std::max(r, nearest);
      cone.farthest = std::max(cone.farthest, r);
    }
  }
  return cone;
}

bool ConeView::contains(Point p, float margin) const {
  const Point d = p - origin;
  const float distance = glm::length(d);
  if (distance > farthest + margin) return false;
  const int centre = bucketOf(std::atan2(d.y, d.x) * degreesPerRadian);
  // The margin seen from the guard, in degrees (its tangent overestimates it a little: safe).
  const int spread = distance > margin ? static_cast<int>(std::ceil(margin / distance * degreesPerRadian)) : 180;
  for (int k = -spread; k <= spread; ++k) {
    const float r = reach[bucketOf(static_cast<float>(centre + k))];
    if (r > 0.0f && distance <= r + margin) return true;
  }
  return false;
}

bool WorldView::anyConeAlarmed() const {
  return std::any_of(guards.begin(), guards.end(), [](const GuardView& g) { return g.cone && g.cone->alarmed; });
}

WorldView observe(World& world) {
  WorldView view;
  for (GameObject* player : world.findAllWithTag("Player")) {
    const Animator* model = player->getComponentInChildren<Animator>();
    PlayerView seen{ground(player->transform().position()), model && model->getBool("Dead")};
    // A revived player stands beside the fallen one for a frame: the standing one is played.
    if (!view.player || (view.player->fallen && !seen.fallen)) view.player = seen;
  }
  for (GameObject* enemy : world.findAllWithTag("Enemy")) {
    const Vector3 f = enemy->transform().forward();
    const Point heading{f.x, f.z};
    const float length = glm::length(heading);
    view.guards.push_back({ground(enemy->transform().position()), length > 1e-4f ? heading / length : Point{0.0f, 1.0f}, {}});
  }
  attachCones(world, view.guards);
  // A fallen guard's body is left lying where it fell, apart from any guard.
  for (GameObject* root : world.roots()) {
    if (root->compareTag("Player") || !root->activeInHierarchy()) continue;
    const Animator* model = root->getComponent<Animator>();
    if (model && model->getBool("Dead")) ++view.bodies;
  }
  view.exit = visibleExit(world);
  return view;
}

std::optional<Vector2> screenPointOf(World& world, Point point) {
  Camera* camera = Camera::main(world);
  if (!camera) return std::nullopt;
  const Vector3 screen = camera->worldToScreenPoint({point.x, 0.0f, point.y});
  return Vector2{screen.x, screen.y};
}

}  // namespace furtif::bot
