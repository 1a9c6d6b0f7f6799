#include "front/ShapeLibrary.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

namespace furtif::front {

namespace {

// Seen from above at game zoom, 12 sides already read as round; every vertex costs on a
// software renderer.
constexpr int roundSegments = 12;
constexpr int roundRings = 6;
constexpr float pi = std::numbers::pi_v<float>;

void addQuad(Mesh& mesh, Vector3 a, Vector3 b, Vector3 c, Vector3 d, Vector3 normal) {
  const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
  for (Vector3 v : {a, b, c, d}) {
    mesh.vertices.push_back(v);
    mesh.normals.push_back(normal);
  }
  for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) mesh.indices.push_back(base + i);
}

Mesh box() {
  Mesh mesh;
  const float h = 0.5f;
  addQuad(mesh, {h, -h, -h}, {h, h, -h}, {h, h, h}, {h, -h, h}, {1, 0, 0});
  addQuad(mesh, {-h, -h, h}, {-h, h, h}, {-h, h, -h}, {-h, -h, -h}, {-1, 0, 0});
  addQuad(mesh, {-h, h, -h}, {-h, h, h}, {h, h, h}, {h, h, -h}, {0, 1, 0});
  addQuad(mesh, {-h, -h, h}, {-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {0, -1, 0});
  addQuad(mesh, {h, -h, h}, {h, h, h}, {-h, h, h}, {-h, -h, h}, {0, 0, 1});
  addQuad(mesh, {-h, -h, -h}, {-h, h, -h}, {h, h, -h}, {h, -h, -h}, {0, 0, -1});
  return mesh;
}

Mesh plane() {
  Mesh mesh;
  addQuad(mesh, {-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}, {5, 0, -5}, {0, 1, 0});
  return mesh;
}

// A sphere of `radius` whose upper half is lifted by `stretch` and lower half lowered by it:
// stretch 0 is a sphere, stretch > 0 a capsule.
Mesh roundedColumn(float radius, float stretch) {
  Mesh mesh;
  // The equator ring appears twice, once per half, so the straight part of a capsule gets
  // its own band of quads.
  std::vector<std::pair<float, float>> rings;  // polar angle (0 at the top), lift
  for (int ring = 0; ring <= roundRings / 2; ++ring) rings.emplace_back(pi * ring / roundRings, stretch);
  for (int ring = roundRings / 2; ring <= roundRings; ++ring) rings.emplace_back(pi * ring / roundRings, -stretch);
  for (auto [polar, lift] : rings) {
    const float y = std::cos(polar);
    const float r = std::sin(polar);
    for (int segment = 0; segment <= roundSegments; ++segment) {
      const float azimuth = 2.0f * pi * static_cast<float>(segment) / roundSegments;
      const Vector3 normal{r * std::sin(azimuth), y, r * std::cos(azimuth)};
      mesh.vertices.push_back(normal * radius + Vector3(0.0f, lift, 0.0f));
      mesh.normals.push_back(normal);
    }
  }
  const int perRing = roundSegments + 1;
  for (std::size_t ring = 0; ring + 1 < rings.size(); ++ring) {
    for (int segment = 0; segment < roundSegments; ++segment) {
      const auto a = static_cast<std::uint32_t>(static_cast<int>(ring) * perRing + segment);
      const auto b = a + static_cast<std::uint32_t>(perRing);
      mesh.indices.insert(mesh.indices.end(), {a, b, a + 1, a + 1, b, b + 1});
    }
  }
  return mesh;
}

Mesh cylinder() {
  Mesh mesh;
  const float radius = 0.5f;
  for (int segment = 0; segment < roundSegments; ++segment) {
    const float a0 = 2.0f * pi * static_cast<float>(segment) / roundSegments;
    const float a1 = 2.0f * pi * static_cast<float>(segment + 1) / roundSegments;
    const Vector3 n0{std::sin(a0), 0, std::cos(a0)};
    const Vector3 n1{std::sin(a1), 0, std::cos(a1)};
    const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
    for (auto [p, n] : {std::pair{n0 * radius + Vector3(0, -1, 0), n0}, {n0 * radius + Vector3(0, 1, 0), n0},
                        {n1 * radius + Vector3(0, 1, 0), n1}, {n1 * radius + Vector3(0, -1, 0), n1}}) {
      mesh.vertices.push_back(p);
      mesh.normals.push_back(n);
    }
    mesh.indices.insert(mesh.indices.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
    for (float y : {1.0f, -1.0f}) {
      const auto cap = static_cast<std::uint32_t>(mesh.vertices.size());
      for (Vector3 p : {Vector3(0, y, 0), n0 * radius + Vector3(0, y, 0), n1 * radius + Vector3(0, y, 0)}) {
        mesh.vertices.push_back(p);
        mesh.normals.push_back({0, y, 0});
      }
      if (y > 0.0f) mesh.indices.insert(mesh.indices.end(), {cap, cap + 1, cap + 2});
      else mesh.indices.insert(mesh.indices.end(), {cap, cap + 2, cap + 1});
    }
  }
  return mesh;
}

}  // namespace

Mesh buildShapeMesh(MeshShape shape) {
  switch (shape) {
    case MeshShape::Box: return box();
    case MeshShape::Sphere: return roundedColumn(0.5f, 0.0f);
    case MeshShape::Capsule: return roundedColumn(0.5f, 0.5f);
    case MeshShape::Cylinder: return cylinder();
    case MeshShape::Plane: return plane();
    case MeshShape::Custom:
    case MeshShape::None: break;
  }
  return {};
}

void Bounds::add(Vector3 p) {
  if (empty) {
    min = max = p;
    empty = false;
    return;
  }
  min = glm::min(min, p);
  max = glm::max(max, p);
}

void Bounds::add(const Bounds& other) {
  if (other.empty) return;
  add(other.min);
  add(other.max);
}

Bounds boundsOf(const Mesh& mesh) {
  Bounds bounds;
  for (Vector3 v : mesh.vertices) bounds.add(v);
  return bounds;
}

Bounds transformBounds(const Bounds& local, const glm::mat4& matrix) {
  Bounds out;
  if (local.empty) return out;
  for (int corner = 0; corner < 8; ++corner) {
    const Vector3 p{corner & 1 ? local.max.x : local.min.x, corner & 2 ? local.max.y : local.min.y,
                    corner & 4 ? local.max.z : local.min.z};
    out.add(Vector3(matrix * glm::vec4(p, 1.0f)));
  }
  return out;
}

Mesh withNormals(const Mesh& mesh) {
  const bool indicesValid = mesh.indices.size() % 3 == 0 &&
                            std::all_of(mesh.indices.begin(), mesh.indices.end(),
                                        [&](std::uint32_t i) { return i < mesh.vertices.size(); });
  if (!indicesValid) return {};
  if (mesh.normals.size() == mesh.vertices.size()) return mesh;
  // Each vertex takes the area-weighted normal of the triangles around it: a flat surface (a
  // view cone) stays exactly flat, and vertices stay shared, which a cone rebuilt every frame
  // needs (flat normals would need a copy of each vertex per triangle).
  Mesh out = mesh;
  out.normals.assign(mesh.vertices.size(), Vector3(0.0f));
  for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
    const std::uint32_t a = mesh.indices[t];
    const std::uint32_t b = mesh.indices[t + 1];
    const std::uint32_t c = mesh.indices[t + 2];
    const Vector3 n = glm::cross(mesh.vertices[b] - mesh.vertices[a], mesh.vertices[c] - mesh.vertices[a]);
    // Two-sided lighting makes winding irrelevant, so align every face with the first one's
    // side before summing; opposite windings would otherwise cancel.
    const Vector3 reference = out.normals[a] + out.normals[b] + out.normals[c];
    const Vector3 facing = glm::dot(n, reference) < 0.0f ? -n : n;
    out.normals[a] += facing;
    out.normals[b] += facing;
    out.normals[c] += facing;
  }
  for (Vector3& n : out.normals) {
    const float length = glm::length(n);
    n = length > 1e-12f ? n / length : Vector3(0.0f, 1.0f, 0.0f);
  }
  return out;
}

}  // namespace furtif::front
