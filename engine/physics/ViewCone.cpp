// The view cone's kernels: edges, far points and quads worked four at a time (platform/Float4.h,
// which the browser build compiles to WebAssembly's SIMD), each lane giving the bits of the
// scalar cone cast ray by ray.
#include "platform/ViewCone.h"

#include <cmath>
#include <cstring>
#include <span>

#include "platform/Float4.h"

namespace furtif {

namespace {

// Single-precision pi / 180, as the headings are defined with.
constexpr float degreesToRadians = 0.017453292f;

Vector3 headingDirection(float heading) {
  return {std::sin(heading * degreesToRadians), 0.0f, std::cos(heading * degreesToRadians)};
}

// One edge of the fan: its near point and the ray from it to its far point.
FanRay edgeRay(const ViewCone& cone, Vector3 origin, Vector3 direction) {
  const float near = cone.nearDistance;
  const float far = cone.farDistance;
  const Vector3 nearPoint = origin + direction * near;
  const Vector3 farPoint = origin + direction * far;
  return {nearPoint, farPoint - nearPoint, far - near};
}

// The far point of an edge: at full reach, or pulled in to what its ray hit, measured from the
// cone's position rather than the raised origin (a clipped point lies lower).
Vector3 farPointOf(const ViewCone& cone, const FanRay& ray, const RaycastHit& hit, Vector3 origin, Vector3 direction) {
  if (!hit) return origin + direction * cone.farDistance;
  return cone.position + direction * (glm::distance(ray.origin, hit.point) + cone.nearDistance);
}

inline Vector3 unitOrZero(Vector3 n) {
  const float length = glm::length(n);
  return length > 0.0f ? n / length : Vector3(0.0f);
}

Vectors4 unitOrZero(Vectors4 n) {
  const Float4 length = length4(n);
  const Mask4 nonZero = length > splat4(0.0f);
  const Float4 zero = splat4(0.0f);
  return {select4(nonZero, n.x / length, zero), select4(nonZero, n.y / length, zero),
          select4(nonZero, n.z / length, zero)};
}

// The runs of ViewConeLists::edgeColumns. The directions' y is always 0.
enum EdgeColumn : std::size_t { directionX, directionZ, nearX, nearY, nearZ, farX, farY, farZ, columnCount };

// Each run holds every edge and the lanes past the last one that blocks of four quads read (a
// block's edges B are its edges A moved by one).
std::size_t edgeStride(std::size_t quads) { return 4 * ((quads + 3) / 4 + 1); }

struct EdgeColumns {
  float* data;
  std::size_t stride;
  float* at(EdgeColumn column, std::size_t edge) const { return data + column * stride + edge; }
  Vectors4 load(EdgeColumn x, std::size_t edge) const {
    return {load4(at(x, edge)), load4(at(EdgeColumn(x + 1), edge)), load4(at(EdgeColumn(x + 2), edge))};
  }
  void store(EdgeColumn x, std::size_t edge, Vectors4 v) const {
    store4(at(x, edge), v.x);
    store4(at(EdgeColumn(x + 1), edge), v.y);
    store4(at(EdgeColumn(x + 2), edge), v.z);
  }
};

// Edges `edge` to `edge` + 3: edgeRay four at once, the rays written to `rays` and their near
// and far points (at full reach for now) to the columns.
void storeEdgeRays(const EdgeColumns& columns, std::size_t edge, Vector3 origin, const ViewCone& cone,
                   std::span<FanRay> rays) {
  static_assert(sizeof(FanRay) == 7 * sizeof(float));
  const float near = cone.nearDistance;
  const float far = cone.farDistance;
  const Vectors4 direction{load4(columns.at(directionX, edge)), splat4(0.0f), load4(columns.at(directionZ, edge))};
  const Vectors4 from = fourOf(origin);
  const Vectors4 nearPoint = from + direction * splat4(near);
  const Vectors4 farPoint = from + direction * splat4(far);
  columns.store(nearX, edge, nearPoint);
  columns.store(farX, edge, farPoint);
  const Vectors4 ray = farPoint - nearPoint;
  // Ray i's seven floats are lane i of these: the first four in `start`, the last three in `end`.
  Float4 start[4] = {nearPoint.x, nearPoint.y, nearPoint.z, ray.x};
  Float4 end[4] = {ray.y, ray.z, splat4(far - near), splat4(far - near)};
  transpose4(start[0], start[1], start[2], start[3]);
  transpose4(end[0], end[1], end[2], end[3]);
  if (edge + 4 < rays.size()) {
    // Sixteen bytes at a time: each ray's end spills one float onto the next ray, written after.
    auto* to = reinterpret_cast<float*>(rays.data() + edge);
    for (int i = 0; i < 4; ++i) {
      store4(to + 7 * i, start[i]);
      store4(to + 7 * i + 4, end[i]);
    }
    return;
  }
  for (std::size_t i = 0; edge + i < rays.size() && i < 4; ++i) {
    rays[edge + i] = {{start[i][0], start[i][1], start[i][2]}, {start[i][3], end[i][0], end[i][1]}, end[i][2]};
  }
}

constexpr RaycastHit noHit{};

// Edges `edge` to `edge` + 3: the far points pulled in to what their rays hit (farPointOf,
// four at once).
void storeFarPoints(const EdgeColumns& columns, std::size_t edge, std::span<const RaycastHit> hits,
                    const ViewCone& cone) {
  const float near = cone.nearDistance;
  const Vector3 position = cone.position;
  const Vectors4 direction{load4(columns.at(directionX, edge)), splat4(0.0f), load4(columns.at(directionZ, edge))};
  const Vectors4 nearPoint = columns.load(nearX, edge);
  const Vectors4 fullReach = columns.load(farX, edge);
  const auto hitAt = [&](std::size_t lane) -> const RaycastHit& {
    return edge + lane < hits.size() ? hits[edge + lane] : noHit;
  };
  const RaycastHit &h0 = hitAt(0), &h1 = hitAt(1), &h2 = hitAt(2), &h3 = hitAt(3);
  const Mask4 hit = Mask4{h0 ? 1 : 0, h1 ? 1 : 0, h2 ? 1 : 0, h3 ? 1 : 0} != Mask4{0, 0, 0, 0};
  const Vectors4 hitPoint{Float4{h0.point.x, h1.point.x, h2.point.x, h3.point.x},
                          Float4{h0.point.y, h1.point.y, h2.point.y, h3.point.y},
                          Float4{h0.point.z, h1.point.z, h2.point.z, h3.point.z}};
  const Vectors4 pulledIn = fourOf(position) + direction * (length4(hitPoint - nearPoint) + splat4(near));
  columns.store(farX, edge, {select4(hit, pulledIn.x, fullReach.x), select4(hit, pulledIn.y, fullReach.y),
                             select4(hit, pulledIn.z, fullReach.z)});
}

// The twelve floats of each of four quads, one a lane (c0 a quad's first float, c11 its last),
// written quad after quad from `to`.
[[gnu::always_inline]] inline void storeQuadFloats(float* to, Float4 c0, Float4 c1, Float4 c2, Float4 c3, Float4 c4,
                                                   Float4 c5, Float4 c6, Float4 c7, Float4 c8, Float4 c9, Float4 c10,
                                                   Float4 c11) {
  transpose4(c0, c1, c2, c3);
  transpose4(c4, c5, c6, c7);
  transpose4(c8, c9, c10, c11);
  store4(to, c0);
  store4(to + 4, c4);
  store4(to + 8, c8);
  store4(to + 12, c1);
  store4(to + 16, c5);
  store4(to + 20, c9);
  store4(to + 24, c2);
  store4(to + 28, c6);
  store4(to + 32, c10);
  store4(to + 36, c3);
  store4(to + 40, c7);
  store4(to + 44, c11);
}

// Quads `quad` to `quad` + 3: storeQuad's vertices and normals, 48 floats of each.
[[gnu::always_inline]] inline void storeQuadBlock(const EdgeColumns& columns, std::size_t quad, float* vertices,
                                                  float* normals) {
  const Vectors4 nearA = columns.load(nearX, quad);
  const Vectors4 farA = columns.load(farX, quad);
  const Vectors4 farB = columns.load(farX, quad + 1);
  const Vectors4 nearB = columns.load(nearX, quad + 1);
  storeQuadFloats(vertices, nearA.x, nearA.y, nearA.z, farA.x, farA.y, farA.z, farB.x, farB.y, farB.z, nearB.x,
                  nearB.y, nearB.z);
  // storeQuadNormals, lane by lane.
  const Vectors4 zero = fourOf(Vector3(0.0f));
  const Vectors4 first = cross4(farA - nearA, farB - nearA);
  const Vectors4 second = cross4(nearB - farB, nearA - farB);
  const Vectors4 shared = unitOrZero((zero + first) + second);
  const Vectors4 alone = unitOrZero(zero + first);
  const Vectors4 last = unitOrZero(zero + second);
  storeQuadFloats(normals, shared.x, shared.y, shared.z, alone.x, alone.y, alone.z, shared.x, shared.y, shared.z,
                  last.x, last.y, last.z);
}

// Every quad's vertices and normals; the last block of fewer than four quads goes through a
// buffer of four.
void storeQuads(const EdgeColumns& columns, std::size_t quads, Vector3* vertices, Vector3* normals) {
  static_assert(sizeof(Vector3) == 3 * sizeof(float));
  auto* vertexFloats = reinterpret_cast<float*>(vertices);
  auto* normalFloats = reinterpret_cast<float*>(normals);
  std::size_t quad = 0;
  for (; quad + 4 <= quads; quad += 4) storeQuadBlock(columns, quad, vertexFloats + 12 * quad, normalFloats + 12 * quad);
  if (quad == quads) return;
  float lastVertices[48], lastNormals[48];
  storeQuadBlock(columns, quad, lastVertices, lastNormals);
  const std::size_t floats = 12 * (quads - quad);
  std::memcpy(vertexFloats + 12 * quad, lastVertices, floats * sizeof(float));
  std::memcpy(normalFloats + 12 * quad, lastNormals, floats * sizeof(float));
}

// Every quad's two triangles, (0, 1, 2) and (2, 3, 0), four quads at a time.
void storeQuadIndices(std::uint32_t* indices, std::size_t quads) {
  static constexpr Mask4 pattern[6] = {{0, 1, 2, 2},   {3, 0, 4, 5},    {6, 6, 7, 4},
                                       {8, 9, 10, 10}, {11, 8, 12, 13}, {14, 14, 15, 12}};
  std::size_t quad = 0;
  for (; quad + 4 <= quads; quad += 4) {
    const auto v = static_cast<std::int32_t>(4 * quad);
    for (int k = 0; k < 6; ++k) {
      const Mask4 four = pattern[k] + Mask4{v, v, v, v};
      std::memcpy(indices + 6 * quad + 4 * k, &four, sizeof four);
    }
  }
  for (; quad < quads; ++quad) {
    const auto v = static_cast<std::uint32_t>(4 * quad);
    const std::uint32_t triangles[6] = {v, v + 1, v + 2, v + 2, v + 3, v};
    std::memcpy(indices + 6 * quad, triangles, sizeof triangles);
  }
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

void storeQuad(ViewConeLists& lists, std::size_t i, Vector3 nearA, Vector3 farA, Vector3 farB, Vector3 nearB) {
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

// The cone as defined: for each quad, its two edge rays cast one after the other.
int buildCastingEveryRay(Physics& physics, const ViewCone& cone, Vector3 origin, float start, float step,
                         std::size_t quads, ViewConeLists& lists) {
  float a = start;
  float b = start + step;
  for (std::size_t i = 0; i < quads; ++i, a += step, b += step) {
    const Vector3 dA = headingDirection(a);
    const Vector3 dB = headingDirection(b);
    const FanRay rayA = edgeRay(cone, origin, dA);
    const FanRay rayB = edgeRay(cone, origin, dB);
    const RaycastHit hitA = physics.raycast(rayA.origin, rayA.direction, rayA.maxDistance);
    const RaycastHit hitB = physics.raycast(rayB.origin, rayB.direction, rayB.maxDistance);
    storeQuad(lists, i, rayA.origin, farPointOf(cone, rayA, hitA, origin, dA), farPointOf(cone, rayB, hitB, origin, dB),
              rayB.origin);
  }
  return static_cast<int>(2 * quads);
}

// Edge 0 is quad 0's edge A, edge i + 1 quad i's edge B. The headings of edges A and B follow
// the same recurrence (repeated additions of the step), so quad i's edge A is quad i - 1's
// edge B, bit for bit: one ray serves both.
int buildCastingEachEdgeOnce(Physics& physics, const ViewCone& cone, Vector3 origin, float start, float step,
                             std::size_t quads, ViewConeLists& lists) {
  const std::size_t edges = quads + 1;
  const std::size_t stride = edgeStride(quads);
  lists.edgeColumns.resize(columnCount * stride);
  const EdgeColumns columns{lists.edgeColumns.data(), stride};
  float edgeHeading = start;
  for (std::size_t e = 0; e < edges; ++e, edgeHeading += step) {
    const Vector3 direction = headingDirection(edgeHeading);
    *columns.at(directionX, e) = direction.x;
    *columns.at(directionZ, e) = direction.z;
  }
  // The lanes past the last edge are worked out and never stored.
  for (std::size_t e = edges; e < stride; ++e) *columns.at(directionX, e) = *columns.at(directionZ, e) = 0.0f;
  for (std::size_t e = 0; e < stride; e += 4) storeEdgeRays(columns, e, origin, cone, lists.rays);
  physics.raycastFan(origin, lists.rays, lists.hits);
  for (std::size_t e = 0; e < stride; e += 4) storeFarPoints(columns, e, lists.hits, cone);
  storeQuads(columns, quads, lists.vertices.data(), lists.normals.data());
  storeQuadIndices(lists.indices.data(), quads);
  return static_cast<int>(edges);
}

}  // namespace

int buildViewCone(Physics& physics, const ViewCone& cone, ViewConeLists& lists, ConeEdgeRays rays) {
  const std::size_t quads = cone.quads > 0 ? static_cast<std::size_t>(cone.quads) : 0;
  lists.vertices.resize(4 * quads);
  lists.indices.resize(6 * quads);
  lists.normals.resize(4 * quads);
  const std::size_t edges = quads > 0 ? quads + 1 : 0;
  lists.rays.resize(edges);
  lists.hits.resize(edges);
  if (quads == 0) return 0;
  const Vector3 origin{cone.position.x, cone.position.y + cone.height, cone.position.z};
  const float start = cone.heading - cone.halfAngle;
  const float step = ((cone.heading + cone.halfAngle) - start) / static_cast<float>(cone.quads);
  if (rays == ConeEdgeRays::CastForEachQuad) return buildCastingEveryRay(physics, cone, origin, start, step, quads, lists);
  return buildCastingEachEdgeOnce(physics, cone, origin, start, step, quads, lists);
}

}  // namespace furtif
