#include "engine/physics/RayFan.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "engine/physics/ColliderTree.h"
#include "engine/physics/ProxyQueries.h"
#include "platform/Float4.h"

namespace furtif::physics_detail {

namespace {

// Colliders' boxes grow by this much before their directions are taken, which covers rays
// whose origins lie a rounding error off their half-line from the centre.
constexpr float kFanSlack = 1e-3f;
constexpr float kFanOnLine = 1e-4f;
constexpr float kWholeTurn = 4.0f;  // in pseudo-angle units
constexpr float kAngleSlack = 1e-5f;
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// How a ray is taken: not at all (no direction or no length), tested by angle, or against every
// candidate.
constexpr std::uint8_t kNotTaken = 0;
constexpr std::uint8_t kOnHalfLine = 1;
constexpr std::uint8_t kOffLine = 2;

// A stand-in for the angle of (x, z), increasing with it, in [0, 4), four at a time; (x, z)
// must not be zero. No trigonometry and no branch: 0 along +x, 1 along +z, 2 along -x, 3 along
// -z; what rounds up to a whole turn is 0.
Float4 pseudoAngle4(Float4 x, Float4 z) {
  const Float4 r = x / (abs4(x) + abs4(z));
  const Float4 angle = select4(z >= splat4(0.0f), splat4(1.0f) - r, splat4(3.0f) + r);
  return select4(angle < splat4(kWholeTurn), angle, splat4(0.0f));
}

// A corner's pseudo-angle from a reference one, in (-2, 2].
Float4 relativeAngle4(Float4 angle, Float4 reference) {
  Float4 relative = angle - reference;
  relative = select4(relative > splat4(2.0f), relative - splat4(kWholeTurn), relative);
  return select4(relative <= splat4(-2.0f), relative + splat4(kWholeTurn), relative);
}

// The fan's rays are looked up by bins of pseudo-angle, about as fine as a cone's rays are
// apart: a ray is found in its bin or a step on. A power of two, for exact bin edges.
constexpr int kFanAngleBins = 512;

// Truncates a scaled value into [0, last]; below zero (or not a number) gives 0.
int clampedIndex(float scaled, int last) {
  if (!(scaled > 0.0f)) return 0;
  return scaled < static_cast<float>(last) ? static_cast<int>(scaled) : last;
}

int angleBin(float angle) { return clampedIndex(angle * (kFanAngleBins / kWholeTurn), kFanAngleBins); }

Vector3 inverseDirection(Vector3 d) {
  Vector3 inv;
  for (int i = 0; i < 3; ++i) inv[i] = std::fabs(d[i]) > 1e-12f ? 1.0f / d[i] : std::copysign(1e30f, d[i]);
  return inv;
}

// Whether the slab test of the ray against [lo, hi] meets it within `far`.
bool rayMeetsBox(Vector3 o, Vector3 inverse, Vector3 lo, Vector3 hi, float far) {
  float tNear = 0.0f, tFar = far;
  for (int i = 0; i < 3; ++i) {
    const float inv = inverse[i];
    float t0 = (lo[i] - o[i]) * inv;
    float t1 = (hi[i] - o[i]) * inv;
    if (t0 > t1) std::swap(t0, t1);
    tNear = std::max(tNear, t0);
    tFar = std::min(tFar, t1);
  }
  return tNear <= tFar;
}

bool boxHolds(Vector3 lo, Vector3 hi, Vector3 innerLo, Vector3 innerHi) {
  return lo.x <= innerLo.x && lo.y <= innerLo.y && lo.z <= innerLo.z && hi.x >= innerHi.x && hi.y >= innerHi.y &&
         hi.z >= innerHi.z;
}

// Whether every point of [lo, hi] lies inside the capsule or sphere by a margin far wider than
// the rounding of the exact tests: a ray from inside a shape never hits it (a guard's own
// capsule around its cone), so its tests can be skipped without changing an answer. Convex
// shapes: the corners decide. Worked in double precision.
bool surelyInside(const ColliderProxy& proxy, Vector3 lo, Vector3 hi) {
  using glm::dvec3;
  if (!boxHolds(proxy.aabbLo, proxy.aabbHi, lo, hi)) return false;
  dvec3 a, b;
  double radius = 0.0;
  if (proxy.key.kind == ColliderShape::Capsule) {
    a = dvec3(proxy.capsule.a);
    b = dvec3(proxy.capsule.b);
    radius = proxy.capsule.radius;
  } else if (proxy.key.kind == ColliderShape::Sphere) {
    a = b = dvec3(proxy.sphereCenter);
    radius = proxy.sphereRadius;
  } else {
    return false;
  }
  const dvec3 extreme = glm::max(glm::abs(dvec3(lo)), glm::abs(dvec3(hi)));
  const double reach = std::max({extreme.x, extreme.y, extreme.z});
  const double inner = radius - (1e-3 + 1e-5 * (reach + radius));
  if (!(inner > 0.0)) return false;
  const dvec3 axis = b - a;
  const double axisLength2 = glm::dot(axis, axis);
  for (int corner = 0; corner < 8; ++corner) {
    const dvec3 p{(corner & 1) ? hi.x : lo.x, (corner & 2) ? hi.y : lo.y, (corner & 4) ? hi.z : lo.z};
    const double t = axisLength2 > 0.0 ? std::clamp(glm::dot(p - a, axis) / axisLength2, 0.0, 1.0) : 0.0;
    const dvec3 offset = p - (a + axis * t);
    if (glm::dot(offset, offset) >= inner * inner) return false;
  }
  return true;
}

std::size_t paddedToGroups(std::size_t count) { return (count + 3) / 4 * 4 + 4; }

}  // namespace

void RayFan::cast(Vector3 center, std::span<const FanRay> rays, std::span<RaycastHit> hits,
                  std::span<const ColliderTree* const> trees, const QueryFilter& filter) {
  Vector3 sceneLo{kInfinity}, sceneHi{-kInfinity};
  for (const ColliderTree* tree : trees) {
    sceneLo = glm::min(sceneLo, tree->lo());
    sceneHi = glm::max(sceneHi, tree->hi());
  }
  const std::size_t count = std::min(rays.size(), hits.size());
  if (!takeRays(center, rays, count, sceneLo, sceneHi)) {
    std::fill_n(hits.begin(), count, RaycastHit{});
    return;
  }
  orderByAngle();
  fillLanes(rays);
  collectCandidates(center, trees, filter);
  rangeCandidates();
  sortCandidates();
  testCandidates();
  writeHits(hits);
}

// Each ray's length and direction as raycast would take them, and the box around every ray,
// four rays at a time.
bool RayFan::takeRays(Vector3 center, std::span<const FanRay> rays, std::size_t count, Vector3 sceneLo,
                      Vector3 sceneHi) {
  count_ = static_cast<std::uint32_t>(count);
  const std::size_t padded = paddedToGroups(count);
  for (auto* list : {&taken_.dx, &taken_.dy, &taken_.dz, &taken_.best, &taken_.angle, &taken_.offset}) {
    list->resize(padded);
  }
  taken_.kind.resize(padded);
  const Float4 most = splat4(std::numeric_limits<float>::max());
  Float4 lo[3] = {most, most, most}, hi[3] = {-most, -most, -most};
  Float4 originsLo[3] = {most, most, most}, originsHi[3] = {-most, -most, -most};
  Float4 farthest = splat4(0.0f);
  Mask4 anyTaken = Mask4{0, 0, 0, 0};
  for (std::size_t i = 0; i < count; i += 4) {
    // Lanes past the last ray repeat it, and take nothing (no reach).
    const FanRay& r0 = rays[i];
    const FanRay& r1 = rays[std::min(i + 1, count - 1)];
    const FanRay& r2 = rays[std::min(i + 2, count - 1)];
    const FanRay& r3 = rays[std::min(i + 3, count - 1)];
    const auto gather = [&](auto field, int axis) {
      return Float4{(r0.*field)[axis], (r1.*field)[axis], (r2.*field)[axis], (r3.*field)[axis]};
    };
    const Float4 ox = gather(&FanRay::origin, 0), oy = gather(&FanRay::origin, 1), oz = gather(&FanRay::origin, 2);
    const Float4 rx = gather(&FanRay::direction, 0), ry = gather(&FanRay::direction, 1);
    const Float4 rz = gather(&FanRay::direction, 2);
    const Mask4 inCall = Mask4{0, 1, 2, 3} < static_cast<std::int32_t>(count - i);
    Float4 best = select4(inCall, Float4{r0.maxDistance, r1.maxDistance, r2.maxDistance, r3.maxDistance}, splat4(0.0f));
    const Float4 length = sqrt4(rx * rx + ry * ry + rz * rz);
    const Mask4 taken = (length > splat4(1e-12f)) & (best > splat4(0.0f));
    const Float4 dx = rx / length, dy = ry / length, dz = rz / length;
    if (any4(taken & (best == splat4(kInfinity)))) {
      for (int lane = 0; lane < 4; ++lane) {
        if (std::isinf(best[lane])) best[lane] = reachPast(sceneLo, sceneHi, {ox[lane], oy[lane], oz[lane]}, 0.0f);
      }
    }
    const Float4 origin[3] = {ox, oy, oz};
    const Float4 end[3] = {ox + dx * best, oy + dy * best, oz + dz * best};
    for (int axis = 0; axis < 3; ++axis) {
      lo[axis] = select4(taken, min4(lo[axis], min4(origin[axis], end[axis])), lo[axis]);
      hi[axis] = select4(taken, max4(hi[axis], max4(origin[axis], end[axis])), hi[axis]);
      originsLo[axis] = select4(taken, min4(originsLo[axis], origin[axis]), originsLo[axis]);
      originsHi[axis] = select4(taken, max4(originsHi[axis], origin[axis]), originsHi[axis]);
    }
    // A ray on its half-line from the centre (seen from above) meets only boxes in its direction.
    const Float4 fx = ox - splat4(center.x), fz = oz - splat4(center.z);
    const Float4 flat = sqrt4(dx * dx + dz * dz);
    const Mask4 onHalfLine = taken & (flat > splat4(1e-6f)) &
                             (abs4(fx * dz - fz * dx) <= splat4(kFanOnLine) * flat) &
                             (fx * dx + fz * dz >= splat4(-kFanOnLine));
    const Float4 offset = sqrt4(fx * fx + fz * fz);
    farthest = select4(onHalfLine, max4(farthest, offset + best), farthest);
    anyTaken |= taken;
    store4(&taken_.dx[i], dx);
    store4(&taken_.dy[i], dy);
    store4(&taken_.dz[i], dz);
    store4(&taken_.best[i], best);
    store4(&taken_.angle[i], pseudoAngle4(dx, dz));
    store4(&taken_.offset[i], offset);
    for (int lane = 0; lane < 4; ++lane) {
      const std::uint8_t kind = onHalfLine[lane] ? kOnHalfLine : taken[lane] ? kOffLine : kNotTaken;
      taken_.kind[i + static_cast<std::size_t>(lane)] = kind;
    }
  }
  for (int axis = 0; axis < 3; ++axis) {
    lo_[axis] = std::min({lo[axis][0], lo[axis][1], lo[axis][2], lo[axis][3]});
    hi_[axis] = std::max({hi[axis][0], hi[axis][1], hi[axis][2], hi[axis][3]});
    originsLo_[axis] = std::min({originsLo[axis][0], originsLo[axis][1], originsLo[axis][2], originsLo[axis][3]});
    originsHi_[axis] = std::max({originsHi[axis][0], originsHi[axis][1], originsHi[axis][2], originsHi[axis][3]});
  }
  farthest_ = std::max({farthest[0], farthest[1], farthest[2], farthest[3]});
  return any4(anyTaken) && lo_.x <= hi_.x;
}

// Orders the rays on their half-line by angle: a cone's rays come in turning order (either
// way), perhaps passing the zero angle once, which a reversal and a rotation sort; others are
// sorted. Then notes each angle bin's first ray.
void RayFan::orderByAngle() {
  byAngle_.clear();
  for (std::uint32_t i = 0; i < count_; ++i) {
    if (taken_.kind[i] == kOnHalfLine) byAngle_.push_back(i);
  }
  const std::size_t n = byAngle_.size();
  angles_.resize(n);
  for (std::size_t k = 0; k < n; ++k) angles_[k] = taken_.angle[byAngle_[k]];
  // One pass finds both the descents and the ascents, and where the last of each is.
  std::size_t descents = 0, ascents = 0, lastDescent = 0, lastAscent = 0;
  for (std::size_t k = 1; k < n; ++k) {
    const bool down = angles_[k] < angles_[k - 1];
    const bool up = angles_[k - 1] < angles_[k];
    descents += down;
    ascents += up;
    lastDescent = down ? k : lastDescent;
    lastAscent = up ? k : lastAscent;
  }
  // Headings turn clockwise, pseudo-angles counterclockwise: a cone comes in reverse, and its
  // ascents become the descents.
  std::size_t wrap = lastDescent;
  if (2 * descents > n) {
    std::reverse(byAngle_.begin(), byAngle_.end());
    std::reverse(angles_.begin(), angles_.end());
    descents = ascents;
    wrap = n - lastAscent;
  }
  if (descents == 1 && angles_[n - 1] <= angles_[0]) {
    const auto by = static_cast<std::ptrdiff_t>(wrap);
    std::rotate(byAngle_.begin(), byAngle_.begin() + by, byAngle_.end());
    std::rotate(angles_.begin(), angles_.begin() + by, angles_.end());
  } else if (descents > 0) {
    const auto angleOf = [this](std::uint32_t i) { return taken_.angle[i]; };
    std::sort(byAngle_.begin(), byAngle_.end(), [&](std::uint32_t a, std::uint32_t b) {
      return angleOf(a) < angleOf(b) || (angleOf(a) == angleOf(b) && a < b);
    });
    for (std::size_t k = 0; k < n; ++k) angles_[k] = angleOf(byAngle_[k]);
  }
  onLine_ = static_cast<std::uint32_t>(n);
  // Bin edges are exact (a power of two), so a ray lies at or past the start of bin b when its
  // own bin is b or later: bin b starts at the first ray whose bin is not before b.
  binStart_.resize(kFanAngleBins + 2);
  std::size_t bin = 0;
  for (std::uint32_t k = 0; k < n; ++k) {
    const auto own = static_cast<std::size_t>(angleBin(angles_[k]));
    while (bin <= own) binStart_[bin++] = k;
  }
  while (bin < binStart_.size()) binStart_[bin++] = static_cast<std::uint32_t>(n);
  // Past the last ray, an angle no lookup goes beyond.
  angles_.push_back(kInfinity);
}

// The rays by angle first, then those off their half-line, which no candidate's distance
// prunes (an infinite offset).
void RayFan::fillLanes(std::span<const FanRay> rays) {
  for (std::uint32_t i = 0; i < count_; ++i) {
    if (taken_.kind[i] == kOffLine) byAngle_.push_back(i);
  }
  laneCount_ = static_cast<std::uint32_t>(byAngle_.size());
  const std::size_t padded = paddedToGroups(laneCount_);
  for (auto* list : {&lanes_.ox, &lanes_.oy, &lanes_.oz, &lanes_.dx, &lanes_.dy, &lanes_.dz, &lanes_.offset}) {
    list->assign(padded, 0.0f);
  }
  lanes_.best.assign(padded, -1.0f);
  lanes_.ray.resize(padded);
  lanes_.bestProxy.assign(padded, nullptr);
  lanes_.bestFace.resize(padded);
  lanes_.bestNormal.resize(padded);
  for (std::uint32_t k = 0; k < laneCount_; ++k) {
    const std::uint32_t i = byAngle_[k];
    const Vector3 origin = rays[i].origin;
    lanes_.ox[k] = origin.x;
    lanes_.oy[k] = origin.y;
    lanes_.oz[k] = origin.z;
    lanes_.dx[k] = taken_.dx[i];
    lanes_.dy[k] = taken_.dy[i];
    lanes_.dz[k] = taken_.dz[i];
    lanes_.best[k] = taken_.best[i];
    lanes_.offset[k] = k < onLine_ ? taken_.offset[i] : kInfinity;
    lanes_.ray[k] = i;
  }
}

// Narrows candidate `at`, an upright capsule, to what of it lies between the heights of the
// fan's box, which every ray keeps to; false when nothing does. A cone's rays pass low, where
// a guard's capsule is only a section of its lower end: a disc much narrower than the capsule.
// The radius is grown by far more than the exact tests' rounding (and the square root's, near
// a tangent), so that no ray they could hit is left out. Out of line, so that the candidates'
// loop stays small for the boxes.
[[gnu::noinline]] bool RayFan::narrowToSlab(const Capsule& capsule, Vector3 center, std::size_t at) {
  if (capsule.a.x != capsule.b.x || capsule.a.z != capsule.b.z) return true;
  const float yLo = lo_.y, yHi = hi_.y;
  const float bottom = std::min(capsule.a.y, capsule.b.y);
  const float top = std::max(capsule.a.y, capsule.b.y);
  const float reach = std::fabs(capsule.a.x) + std::fabs(capsule.a.z) + std::fabs(yLo) + std::fabs(yHi) + top - bottom;
  const float grown = capsule.radius * (1.0f + 1e-3f) + 1e-3f + 1e-5f * reach;
  const float gap = std::max({0.0f, yLo - top, bottom - yHi});
  if (!(gap < grown)) return false;
  const float section = std::sqrt(grown * grown - gap * gap) + 1e-3f * grown;
  nearX0_[at] = std::max(nearX0_[at], capsule.a.x - section - center.x);
  nearZ0_[at] = std::max(nearZ0_[at], capsule.a.z - section - center.z);
  nearX1_[at] = std::min(nearX1_[at], capsule.a.x + section - center.x);
  nearZ1_[at] = std::min(nearZ1_[at], capsule.a.z + section - center.z);
  return true;
}

void RayFan::collectCandidates(Vector3 center, std::span<const ColliderTree* const> trees,
                               const QueryFilter& filter) {
  std::size_t most = 0;
  for (const ColliderTree* tree : trees) most += tree->size();
  const std::size_t padded = paddedToGroups(most);
  near_.resize(padded);
  for (auto* list : {&nearX0_, &nearZ0_, &nearX1_, &nearZ1_, &nearDistance_, &nearFirst_, &nearWidth_}) {
    list->resize(padded);
  }
  std::size_t found = 0;
  const auto collect = [&](const ColliderProxy& proxy) {
    if (!filter.accepts(proxy)) return;
    if (proxy.key.kind != ColliderShape::Box && proxy.key.kind != ColliderShape::Mesh &&
        surelyInside(proxy, originsLo_, originsHi_)) {
      return;
    }
    near_[found] = &proxy;
    nearX0_[found] = proxy.aabbLo.x - kFanSlack - center.x;
    nearZ0_[found] = proxy.aabbLo.z - kFanSlack - center.z;
    nearX1_[found] = proxy.aabbHi.x + kFanSlack - center.x;
    nearZ1_[found] = proxy.aabbHi.z + kFanSlack - center.z;
    if (proxy.key.kind == ColliderShape::Capsule && !narrowToSlab(proxy.capsule, center, found)) return;
    ++found;
  };
  for (const ColliderTree* tree : trees) tree->overlap(lo_ - Vector3(kFanSlack), hi_ + Vector3(kFanSlack), collect);
  nearCount_ = found;
  // The group past the last holds boxes away from the centre, whose ranges are never read.
  for (std::size_t c = found; c < paddedToGroups(found); ++c) {
    nearX0_[c] = nearZ0_[c] = nearX1_[c] = nearZ1_[c] = 1.0f;
  }
}

// For each candidate, four at a time: its horizontal distance from the centre, and the
// directions from the centre into its box, as a first pseudo-angle and a width. A box round the
// centre takes every direction; any other spans less than half a turn, measured from a corner.
void RayFan::rangeCandidates() {
  const Float4 zero = splat4(0.0f);
  for (std::size_t c = 0; c < nearCount_; c += 4) {
    const Float4 x0 = load4(&nearX0_[c]), z0 = load4(&nearZ0_[c]);
    const Float4 x1 = load4(&nearX1_[c]), z1 = load4(&nearZ1_[c]);
    const Float4 dx = max4(max4(x0, zero), zero - x1);
    const Float4 dz = max4(max4(z0, zero), zero - z1);
    store4(&nearDistance_[c], sqrt4(dx * dx + dz * dz) - splat4(kFanSlack));
    const Float4 reference = pseudoAngle4(x0, z0);
    const Float4 a = relativeAngle4(pseudoAngle4(x1, z0), reference);
    const Float4 b = relativeAngle4(pseudoAngle4(x0, z1), reference);
    const Float4 d = relativeAngle4(pseudoAngle4(x1, z1), reference);
    const Float4 low = min4(min4(min4(zero, a), b), d);
    const Float4 high = max4(max4(max4(zero, a), b), d);
    const Mask4 holdsCenter = (x0 <= zero) & (x1 >= zero) & (z0 <= zero) & (z1 >= zero);
    store4(&nearFirst_[c], select4(holdsCenter, zero, reference + low - splat4(kAngleSlack)));
    store4(&nearWidth_[c],
           select4(holdsCenter, splat4(kWholeTurn + 1.0f), high - low + splat4(2.0f * kAngleSlack)));
  }
  candidates_.clear();
  const bool allOnLine = onLine_ == laneCount_;
  for (std::size_t c = 0; c < nearCount_; ++c) {
    const float distance = nearDistance_[c];
    // Beyond every ray on its half-line, or beside them all, and no other ray to meet it.
    if (allOnLine && distance > farthest_ + kFanSlack) continue;
    Candidate candidate{near_[c], distance, 0, 0, 0};
    const float width = nearWidth_[c];
    if (onLine_ > 0 && width >= kWholeTurn) {
      candidate.endRay = onLine_;
    } else if (onLine_ > 0) {
      float from = nearFirst_[c];
      while (from < 0.0f) from += kWholeTurn;
      while (from >= kWholeTurn) from -= kWholeTurn;
      const float to = from + width;
      candidate.firstRay = firstRayAt(from, false);
      candidate.endRay = firstRayAt(std::min(to, kWholeTurn), true);
      if (to >= kWholeTurn) candidate.endWrapped = firstRayAt(to - kWholeTurn, true);
    }
    if (allOnLine && candidate.firstRay >= candidate.endRay && candidate.endWrapped == 0) continue;
    candidates_.push_back(candidate);
  }
}

// The first ray at (or past) an angle: from its bin's first ray, a step or two on.
std::uint32_t RayFan::firstRayAt(float angle, bool after) const {
  std::uint32_t k = binStart_[static_cast<std::size_t>(angleBin(angle))];
  // Mostly one step or none, taken without a branch.
  const auto before = [&](std::uint32_t at) {
    return static_cast<int>(angles_[at] < angle) | (static_cast<int>(after) & static_cast<int>(angles_[at] == angle));
  };
  k += before(k) ? 1 : 0;
  while (before(k)) ++k;
  return k;
}

// Nearest first, by buckets of distance: the order only lets near hits prune the candidates
// behind them (a candidate is passed over only when it cannot come nearer than a ray's hit, so
// the answers do not depend on it), and a counting sort costs no comparisons.
void RayFan::sortCandidates() {
  constexpr int kBuckets = 64;
  constexpr float kPerUnit = 2.0f;
  const auto bucketOf = [](float distance) { return clampedIndex(distance * kPerUnit, kBuckets - 1); };
  std::array<std::uint32_t, kBuckets + 1> starts{};
  for (const Candidate& candidate : candidates_) ++starts[static_cast<std::size_t>(bucketOf(candidate.distance)) + 1];
  for (std::size_t b = 1; b <= kBuckets; ++b) starts[b] += starts[b - 1];
  sorted_.resize(candidates_.size());
  for (const Candidate& candidate : candidates_) {
    sorted_[starts[static_cast<std::size_t>(bucketOf(candidate.distance))]++] = candidate;
  }
}

// Each candidate meets the rays on their half-line whose directions point into its box and
// whose best hit so far is not nearer than the box (along such a ray, a candidate lies no nearer
// than its distance from the centre less the origin's), and every ray off its half-line.
void RayFan::testCandidates() {
  for (const Candidate& candidate : sorted_) {
    const std::pair<std::uint32_t, std::uint32_t> ranges[3] = {
        {candidate.firstRay, candidate.endRay}, {0, candidate.endWrapped}, {onLine_, laneCount_}};
    for (const auto& [begin, end] : ranges) {
      if (begin >= end) continue;
      if (candidate.proxy->key.kind == ColliderShape::Box) {
        testBoxLanes(candidate, begin, end);
        continue;
      }
      if (candidate.proxy->key.kind == ColliderShape::Capsule) {
        testCapsuleLanes(candidate, begin, end);
        continue;
      }
      for (std::uint32_t k = begin; k < end; ++k) {
        if (candidate.distance - lanes_.offset[k] > lanes_.best[k] + kFanSlack) continue;
        testLane(k, *candidate.proxy);
      }
    }
  }
}

// rayEntersBox for four rays at once, each lane worked as the scalar test works it.
void RayFan::testBoxLanes(const Candidate& candidate, std::uint32_t begin, std::uint32_t end) {
  const OrientedBox& box = candidate.proxy->box;
  const glm::mat3& m = box.axes;
  const Float4 zero = splat4(0.0f);
  const Float4 h[3] = {splat4(box.halfExtents.x), splat4(box.halfExtents.y), splat4(box.halfExtents.z)};
  const Float4 distance = splat4(candidate.distance);
  const Float4 slack = splat4(kFanSlack);
  for (std::uint32_t k = begin; k < end; k += 4) {
    const Float4 best = load4(&lanes_.best[k]);
    const Mask4 inRange = Mask4{0, 1, 2, 3} < static_cast<std::int32_t>(end - k);
    Mask4 live = inRange & (distance - load4(&lanes_.offset[k]) <= best + slack);
    if (!any4(live)) continue;
    const Float4 px = load4(&lanes_.ox[k]) - splat4(box.center.x);
    const Float4 py = load4(&lanes_.oy[k]) - splat4(box.center.y);
    const Float4 pz = load4(&lanes_.oz[k]) - splat4(box.center.z);
    const Float4 dx = load4(&lanes_.dx[k]), dy = load4(&lanes_.dy[k]), dz = load4(&lanes_.dz[k]);
    // The transposed axes times the vector: row i is axis i, summed in glm's order.
    Float4 o[3], d[3];
    for (int i = 0; i < 3; ++i) {
      const Float4 ax = splat4(m[i][0]), ay = splat4(m[i][1]), az = splat4(m[i][2]);
      o[i] = ax * px + ay * py + az * pz;
      d[i] = ax * dx + ay * dy + az * dz;
    }
    const Mask4 inside = (abs4(o[0]) <= h[0]) & (abs4(o[1]) <= h[1]) & (abs4(o[2]) <= h[2]);
    live &= ~inside;
    Float4 tNear = splat4(-kInfinity), tFar = splat4(kInfinity), sign = zero;
    Mask4 axis = Mask4{-1, -1, -1, -1};
    for (int i = 0; i < 3; ++i) {
      const Mask4 parallel = abs4(d[i]) < splat4(1e-8f);
      live &= ~(parallel & ((o[i] < -h[i]) | (o[i] > h[i])));
      const Float4 inv = splat4(1.0f) / d[i];
      const Float4 t0 = (-h[i] - o[i]) * inv;
      const Float4 t1 = (h[i] - o[i]) * inv;
      const Mask4 swapped = t0 > t1;
      const Float4 first = select4(swapped, t1, t0);
      const Float4 second = select4(swapped, t0, t1);
      const Mask4 deeper = ~parallel & (first > tNear);
      tNear = select4(deeper, first, tNear);
      axis = (axis & ~deeper) | (Mask4{i, i, i, i} & deeper);
      sign = select4(deeper, select4(swapped, splat4(1.0f), splat4(-1.0f)), sign);
      tFar = select4(parallel, tFar, min4(tFar, second));
    }
    live &= (tNear <= tFar) & (axis >= 0) & (tNear >= zero) & (tNear <= best);
    if (!any4(live)) continue;
    for (int lane = 0; lane < 4; ++lane) {
      const std::uint32_t at = k + static_cast<std::uint32_t>(lane);
      if (!live[lane] || !improves(at, *candidate.proxy, tNear[lane])) continue;
      lanes_.bestProxy[at] = candidate.proxy;
      lanes_.best[at] = tNear[lane];
      lanes_.bestFace[at].distance = tNear[lane];
      lanes_.bestFace[at].axis = axis[lane];
      lanes_.bestFace[at].sign = sign[lane];
    }
  }
}

namespace {

// Where four rays enter the sphere round `c` of radius r, as capsuleEntry's sphereEntry finds it;
// negative where they miss.
Float4 sphereEntry4(const Vectors4& o, const Vectors4& d, Vector3 c, float r) {
  const Vectors4 oc = o - fourOf(c);
  const Float4 hb = dot4(d, oc);
  const Float4 qc = dot4(oc, oc) - splat4(r * r);
  const Float4 disc = hb * hb - qc;
  return select4(disc < splat4(0.0f), splat4(-1.0f), -hb - sqrt4(disc));
}

}  // namespace

// rayEntersCapsule for four rays at once: every branch of the scalar test worked in every lane,
// each lane keeping the one its own values take.
void RayFan::testCapsuleLanes(const Candidate& candidate, std::uint32_t begin, std::uint32_t end) {
  const Capsule& capsule = candidate.proxy->capsule;
  const Vector3 a = capsule.a, b = capsule.b;
  const float r = capsule.radius;
  const Vector3 ba = b - a;
  const Vectors4 axis = fourOf(ba);
  const float baba = glm::dot(ba, ba);
  // The capsule lies within the ball round its middle that reaches its ends' far sides; an
  // origin beyond it by far more than rounding is surely outside.
  const Vector3 middle = (a + b) * 0.5f;
  const float outside = (0.5f * std::sqrt(baba) + r) * (1.0f + 1e-4f) + 1e-3f;
  const float outside2 = outside * outside;
  const Float4 zero = splat4(0.0f);
  const Float4 distance = splat4(candidate.distance);
  for (std::uint32_t k = begin; k < end; k += 4) {
    const Float4 best = load4(&lanes_.best[k]);
    const Mask4 inRange = Mask4{0, 1, 2, 3} < static_cast<std::int32_t>(end - k);
    Mask4 live = inRange & (distance - load4(&lanes_.offset[k]) <= best + splat4(kFanSlack));
    if (!any4(live)) continue;
    const Vectors4 o{load4(&lanes_.ox[k]), load4(&lanes_.oy[k]), load4(&lanes_.oz[k])};
    const Vectors4 d{load4(&lanes_.dx[k]), load4(&lanes_.dy[k]), load4(&lanes_.dz[k])};
    // An origin inside the capsule hits nothing: its distance from the closest point of the axis
    // decides, unless every origin lies well outside the ball round the capsule.
    const Vectors4 oa = o - fourOf(a);
    const Vectors4 fromMiddle = o - fourOf(middle);
    if (!all4(~live | (dot4(fromMiddle, fromMiddle) > splat4(outside2)))) {
      Vectors4 closest{splat4(a.x), splat4(a.y), splat4(a.z)};
      if (baba > 0.0f) {
        const Float4 t = min4(max4(dot4(oa, axis) / splat4(baba), zero), splat4(1.0f));
        closest = {splat4(a.x) + splat4(ba.x) * t, splat4(a.y) + splat4(ba.y) * t, splat4(a.z) + splat4(ba.z) * t};
      }
      const Vectors4 delta{o.x - closest.x, o.y - closest.y, o.z - closest.z};
      const float reach = 0.0f + r;
      live &= ~(dot4(delta, delta) <= splat4(reach * reach));
      if (!any4(live)) continue;
    }
    const Float4 bard = dot4(d, axis);
    const Float4 baoa = dot4(oa, axis);
    const Float4 rdoa = dot4(d, oa);
    const Float4 oaoa = dot4(oa, oa);
    const Float4 qa = splat4(baba) - bard * bard;
    const Float4 qb = splat4(baba) * rdoa - baoa * bard;
    const Float4 qc = splat4(baba) * oaoa - baoa * baoa - splat4(r * r * baba);
    const Float4 disc = qb * qb - qa * qc;
    const Float4 t = (-qb - sqrt4(disc)) / qa;
    const Float4 y = baoa + t * bard;
    const Mask4 alongAxis = baba < 1e-8f ? Mask4{-1, -1, -1, -1} : qa < splat4(1e-8f * baba);
    const Mask4 onSide = (y > zero) & (y < splat4(baba));
    const Mask4 pastA = y <= zero;
    // The end spheres only where a lane's answer reads them (a cone's rays pass under a
    // guard's axis, and meet its lower end alone).
    const Mask4 capped = live & ~(disc < zero) & ~onSide;
    const Mask4 readsA = live & (alongAxis | (capped & pastA));
    const Mask4 readsB = live & (alongAxis | (capped & ~pastA));
    const Float4 ta = any4(readsA) ? sphereEntry4(o, d, a, r) : splat4(-1.0f);
    const Float4 tb = any4(readsB) ? sphereEntry4(o, d, b, r) : splat4(-1.0f);
    const Float4 nearerEnd = select4(ta < zero, tb, select4(tb < zero, ta, min4(ta, tb)));
    const Float4 side = select4(onSide, t, select4(pastA, ta, tb));
    const Float4 cylinder = select4(disc < zero, splat4(-1.0f), side);
    const Float4 entry = select4(alongAxis, nearerEnd, cylinder);
    live &= ~(entry < zero) & ~(entry > best);
    if (!any4(live)) continue;
    for (int lane = 0; lane < 4; ++lane) {
      const std::uint32_t at = k + static_cast<std::uint32_t>(lane);
      if (!live[lane] || !improves(at, *candidate.proxy, entry[lane])) continue;
      lanes_.bestProxy[at] = candidate.proxy;
      lanes_.best[at] = entry[lane];
    }
  }
}

// A sphere or a mesh, one ray at a time (boxes and capsules go four at a time). A mesh is
// worth a test of its box first: Bullet's triangle walk costs far more.
void RayFan::testLane(std::uint32_t lane, const ColliderProxy& proxy) {
  const Vector3 origin{lanes_.ox[lane], lanes_.oy[lane], lanes_.oz[lane]};
  const Vector3 direction{lanes_.dx[lane], lanes_.dy[lane], lanes_.dz[lane]};
  const float best = lanes_.best[lane];
  if (proxy.key.kind == ColliderShape::Mesh &&
      !rayMeetsBox(origin, inverseDirection(direction), proxy.aabbLo, proxy.aabbHi, best)) {
    return;
  }
  RayHitInfo hit;
  if (!sweepProxy(proxy, origin, direction, best, 0.0f, hit)) return;
  if (!improves(lane, proxy, hit.distance)) return;
  lanes_.bestProxy[lane] = &proxy;
  lanes_.best[lane] = hit.distance;
  lanes_.bestNormal[lane] = hit.normal;
}

// Whether a hit no farther than the lane's best so far replaces it: the nearer one stays, and of two as near, the
// collider made first (as raycast decides).
bool RayFan::improves(std::uint32_t lane, const ColliderProxy& proxy, float distance) const {
  const ColliderProxy* kept = lanes_.bestProxy[lane];
  return !kept || distance < lanes_.best[lane] || (distance == lanes_.best[lane] && proxy.id < kept->id);
}

void RayFan::writeHits(std::span<RaycastHit> hits) {
  for (std::uint32_t i = 0; i < count_; ++i) {
    if (taken_.kind[i] == kNotTaken) hits[i] = {};
  }
  for (std::uint32_t k = 0; k < laneCount_; ++k) {
    const ColliderProxy* proxy = lanes_.bestProxy[k];
    if (!proxy) {
      hits[lanes_.ray[k]] = {};
      continue;
    }
    const Vector3 origin{lanes_.ox[k], lanes_.oy[k], lanes_.oz[k]};
    const Vector3 direction{lanes_.dx[k], lanes_.dy[k], lanes_.dz[k]};
    const float best = lanes_.best[k];
    const Vector3 point = origin + direction * best;
    Vector3 normal = lanes_.bestNormal[k];
    if (proxy->key.kind == ColliderShape::Box) normal = boxFaceNormal(proxy->box, lanes_.bestFace[k]);
    if (proxy->key.kind == ColliderShape::Capsule) normal = capsuleNormalAt(point, direction, proxy->capsule);
    // Field by field: a whole hit built aside and copied stalls on the partial writes.
    RaycastHit& hit = hits[lanes_.ray[k]];
    hit.collider = proxy->collider;
    hit.rigidbody = proxy->rigidbody;
    hit.point = point;
    hit.normal = normal;
    hit.distance = best;
  }
}

}  // namespace furtif::physics_detail
