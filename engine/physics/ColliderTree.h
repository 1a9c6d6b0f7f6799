// A bounding-volume tree over colliders' world boxes, for the queries: rays walk it front to back
// and stop at the nearest hit, which Bullet's broadphase walk cannot do. The physics service keeps
// one tree for colliders that never moved (rebuilt only when that set changes) and one for the
// movers (rebuilt at the first query after a move).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/Float4.h"
#include "platform/Math.h"

namespace furtif {
class Collider;
}

namespace furtif::physics_detail {

struct ColliderProxy;

class ColliderTree {
 public:
  struct Item {
    ColliderProxy* proxy;
    Vector3 lo;
    Vector3 hi;
    int slot = 0;  // place in the build's list, set by the build
  };

  // Reuses the tree's lists: rebuilding every frame allocates nothing once they have grown.
  void build(const std::vector<Item>& items);
  bool empty() const { return nodes_.empty() && large_.empty(); }
  std::size_t size() const { return bounds_.proxies.size(); }
  // Bounds of every item; empty trees give lo > hi.
  Vector3 lo() const { return lo_; }
  Vector3 hi() const { return hi_; }

  // Visits leaves nearest first; `visit(proxy, best)` may lower `best` (world units along the
  // unit direction `d`), which prunes everything further away.
  template <class Visit>
  void raycast(Vector3 o, Vector3 d, float& best, Visit&& visit) const;
  // The same, passing over the colliders outside `mask` and, when asked, the triggers: a small
  // tree decides them from its lists, without reading their proxies.
  template <class Visit>
  void raycast(Vector3 o, Vector3 d, float& best, std::uint32_t mask, bool ignoreTriggers, Visit&& visit) const;

  // Visits every collider whose box, grown by `radius`, the segment o + d * [0, length] meets.
  template <class Visit>
  void sweep(Vector3 o, Vector3 d, float length, float radius, Visit&& visit) const;

  // Visits every collider whose box meets [lo, hi].
  template <class Visit>
  void overlap(Vector3 lo, Vector3 hi, Visit&& visit) const;

  // Appends (id, collider) for every collider whose box meets the sphere's box, that the mask
  // and the trigger rule let through and that the sphere overlaps, in the order `overlap` visits
  // them. `exact(proxy)` decides the overlap where the boxes cannot: only those proxies are read.
  template <class Exact>
  void overlapSphere(Vector3 center, float radius, std::uint32_t mask, bool ignoreTriggers,
                     std::vector<std::pair<std::uint64_t, Collider*>>& out, Exact&& exact) const;

 private:
  struct Node {
    Vector3 lo;
    Vector3 hi;
    int first = 0;  // leaf: first item; inner: index of the right child (left is next)
    int count = 0;  // leaf: number of items; inner: 0
  };

  int buildRange(int begin, int end);
  int splitRange(int begin, int end, Vector3 centerLo, Vector3 centerHi);

  struct InverseRay {
    Vector3 o;
    Vector3 inv;
  };
  static InverseRay inverseOf(Vector3 o, Vector3 d) {
    InverseRay r{o, {}};
    for (int i = 0; i < 3; ++i) r.inv[i] = std::fabs(d[i]) > 1e-12f ? 1.0f / d[i] : std::copysign(1e30f, d[i]);
    return r;
  }
  // Entry distance of the ray into [lo - g, hi + g], or a negative value when it misses [0, far].
  [[gnu::always_inline]] static float entry(const InverseRay& r, const Vector3& lo, const Vector3& hi, float grow,
                                             float far) {
    float tNear = 0.0f;
    float tFar = far;
    for (int i = 0; i < 3; ++i) {
      float t0 = (lo[i] - grow - r.o[i]) * r.inv[i];
      float t1 = (hi[i] + grow - r.o[i]) * r.inv[i];
      if (t0 > t1) std::swap(t0, t1);
      tNear = t0 > tNear ? t0 : tNear;
      tFar = t1 < tFar ? t1 : tFar;
    }
    return tNear <= tFar ? tNear : -1.0f;
  }

  // Every item's box, one list per bound, for the scan that answers overlaps in small trees;
  // beside it, the box around the collider's exact shape (none for meshes: not a number), and
  // what a query's filter and answer read, so that most colliders are decided without their
  // proxy. The lists run on to a whole number of four-lane groups; the extra entries, not
  // numbers, meet nothing.
  struct Bounds {
    std::vector<float> loX, loY, loZ, hiX, hiY, hiZ;
    std::vector<float> shapeLoX, shapeLoY, shapeLoZ, shapeHiX, shapeHiY, shapeHiZ;
    std::vector<ColliderProxy*> proxies;
    std::vector<std::uint32_t> layerBits;
    std::vector<std::int32_t> triggers;   // all bits set for a trigger
    std::vector<std::int32_t> decidable;  // all bits set where the shape box is a number
    std::vector<std::uint64_t> ids;
    std::vector<Collider*> colliders;
    std::size_t count = 0;
    // The largest coordinate of any shape box: it sizes the margin of the sure decisions.
    float shapeReach = 0.0f;
    void clear();
    void add(const Item& item);
    void pad();
  };
  template <class Visit>
  void scanOverlap(Vector3 lo, Vector3 hi, Visit&& visit) const;
  template <class Visit>
  void scanRaycast(Vector3 o, Vector3 d, float& best, std::uint32_t mask, bool ignoreTriggers, Visit&& visit) const;
  template <class Exact>
  void scanSphere(Vector3 center, float radius, std::uint32_t mask, bool ignoreTriggers,
                  std::vector<std::pair<std::uint64_t, Collider*>>& out, Exact&& exact) const;
  // The tree walk of `overlap`, item by item.
  template <class VisitItem>
  void walkOverlap(Vector3 lo, Vector3 hi, VisitItem&& visit) const;

  std::vector<Node> nodes_;
  std::vector<Item> items_;
  Bounds bounds_;
  // Items spanning a large part of the scene (a floor) would inflate every node above them:
  // they are tested one by one instead.
  std::vector<Item> large_;
  Vector3 lo_{1e30f};
  Vector3 hi_{-1e30f};
};

template <class Visit>
void ColliderTree::raycast(Vector3 o, Vector3 d, float& best, Visit&& visit) const {
  InverseRay ray = inverseOf(o, d);
  for (const Item& item : large_) {
    if (entry(ray, item.lo, item.hi, 0.0f, best) >= 0.0f) visit(*item.proxy, best);
  }
  if (nodes_.empty()) return;
  struct Entry {
    int node;
    float t;
  };
  Entry stack[64];
  int top = 0;
  float t = entry(ray, nodes_[0].lo, nodes_[0].hi, 0.0f, best);
  if (t < 0.0f) return;
  stack[top++] = {0, t};
  while (top > 0) {
    Entry e = stack[--top];
    if (e.t > best) continue;
    const Node& n = nodes_[e.node];
    if (n.count > 0) {
      for (int i = n.first; i < n.first + n.count; ++i) {
        if (entry(ray, items_[i].lo, items_[i].hi, 0.0f, best) >= 0.0f) visit(*items_[i].proxy, best);
      }
      continue;
    }
    int left = e.node + 1;
    int right = n.first;
    float tl = entry(ray, nodes_[left].lo, nodes_[left].hi, 0.0f, best);
    float tr = entry(ray, nodes_[right].lo, nodes_[right].hi, 0.0f, best);
    // Push the farther child first so the nearer one is walked first.
    if (tl >= 0.0f && tr >= 0.0f) {
      if (tl <= tr) {
        stack[top++] = {right, tr};
        stack[top++] = {left, tl};
      } else {
        stack[top++] = {left, tl};
        stack[top++] = {right, tr};
      }
    } else if (tl >= 0.0f) {
      stack[top++] = {left, tl};
    } else if (tr >= 0.0f) {
      stack[top++] = {right, tr};
    }
  }
}

// Trees this small answer rays from their lists: every box tested four at a time without a
// branch, then the boxes met visited nearest first. Larger ones are walked.
inline constexpr std::size_t kRayScanLimit = 128;

template <class Visit>
void ColliderTree::raycast(Vector3 o, Vector3 d, float& best, std::uint32_t mask, bool ignoreTriggers,
                           Visit&& visit) const {
  if (bounds_.count <= kRayScanLimit) {
    scanRaycast(o, d, best, mask, ignoreTriggers, visit);
    return;
  }
  raycast(o, d, best, visit);
}

// Each lane works `entry` as written, so a box is met exactly when the walk meets it.
template <class Visit>
void ColliderTree::scanRaycast(Vector3 o, Vector3 d, float& best, std::uint32_t mask, bool ignoreTriggers,
                               Visit&& visit) const {
  const InverseRay ray = inverseOf(o, d);
  const Bounds& b = bounds_;
  const Float4 origin[3] = {splat4(ray.o.x), splat4(ray.o.y), splat4(ray.o.z)};
  const Float4 inverse[3] = {splat4(ray.inv.x), splat4(ray.inv.y), splat4(ray.inv.z)};
  const std::vector<float>* lows[3] = {&b.loX, &b.loY, &b.loZ};
  const std::vector<float>* highs[3] = {&b.hiX, &b.hiY, &b.hiZ};
  const auto m = static_cast<std::int32_t>(mask);
  const Mask4 layerMask{m, m, m, m};
  const std::int32_t skip = ignoreTriggers ? -1 : 0;
  const Mask4 skipTriggers{skip, skip, skip, skip};
  const Float4 far = splat4(best);
  struct Met {
    float t;
    std::uint32_t slot;
  };
  Met met[kRayScanLimit];
  std::size_t count = 0;
  for (std::size_t i = 0; i < b.count; i += 4) {
    Float4 tNear = splat4(0.0f), tFar = far;
    for (int axis = 0; axis < 3; ++axis) {
      const Float4 t0 = (load4(&(*lows[axis])[i]) - origin[axis]) * inverse[axis];
      const Float4 t1 = (load4(&(*highs[axis])[i]) - origin[axis]) * inverse[axis];
      const Mask4 swapped = t0 > t1;
      const Float4 first = select4(swapped, t1, t0);
      const Float4 second = select4(swapped, t0, t1);
      tNear = select4(first > tNear, first, tNear);
      tFar = select4(second < tFar, second, tFar);
    }
    Mask4 layer, trigger;
    std::memcpy(&layer, &b.layerBits[i], sizeof layer);
    std::memcpy(&trigger, &b.triggers[i], sizeof trigger);
    const Mask4 inList = Mask4{0, 1, 2, 3} < static_cast<std::int32_t>(b.count - i);
    const Mask4 meets = inList & (tNear <= tFar) & ((layer & layerMask) != Mask4{0, 0, 0, 0}) &
                        ~(skipTriggers & trigger);
    unsigned lanes = laneBits(meets);
    while (lanes != 0) {
      const int lane = __builtin_ctz(lanes);
      lanes &= lanes - 1;
      met[count++] = {tNear[lane], static_cast<std::uint32_t>(i) + static_cast<std::uint32_t>(lane)};
    }
  }
  // Few boxes meet a ray: an insertion sort, ties kept in list order.
  for (std::size_t k = 1; k < count; ++k) {
    const Met moving = met[k];
    std::size_t j = k;
    for (; j > 0 && met[j - 1].t > moving.t; --j) met[j] = met[j - 1];
    met[j] = moving;
  }
  for (std::size_t k = 0; k < count && met[k].t <= best; ++k) visit(*b.proxies[met[k].slot], best);
}

template <class Visit>
void ColliderTree::sweep(Vector3 o, Vector3 d, float length, float radius, Visit&& visit) const {
  InverseRay ray = inverseOf(o, d);
  for (const Item& item : large_) {
    if (entry(ray, item.lo, item.hi, radius, length) >= 0.0f) visit(*item.proxy);
  }
  if (nodes_.empty()) return;
  int stack[64];
  int top = 0;
  stack[top++] = 0;
  while (top > 0) {
    const Node& n = nodes_[stack[--top]];
    if (entry(ray, n.lo, n.hi, radius, length) < 0.0f) continue;
    if (n.count > 0) {
      for (int i = n.first; i < n.first + n.count; ++i) {
        if (entry(ray, items_[i].lo, items_[i].hi, radius, length) >= 0.0f) visit(*items_[i].proxy);
      }
      continue;
    }
    int index = static_cast<int>(&n - nodes_.data());
    stack[top++] = n.first;
    stack[top++] = index + 1;
  }
}

// Up to a few hundred colliders, testing every box without a branch beats walking the tree,
// whose turns the processor cannot foresee.
inline constexpr std::size_t kScanLimit = 512;

template <class Visit>
void ColliderTree::scanOverlap(Vector3 lo, Vector3 hi, Visit&& visit) const {
  const Float4 qlx = splat4(lo.x), qly = splat4(lo.y), qlz = splat4(lo.z);
  const Float4 qhx = splat4(hi.x), qhy = splat4(hi.y), qhz = splat4(hi.z);
  const Bounds& b = bounds_;
  const std::size_t padded = b.loX.size();
  constexpr std::size_t kChunk = 64;
  std::uint32_t found[kChunk];
  for (std::size_t first = 0; first < padded; first += kChunk) {
    const std::size_t end = std::min(padded, first + kChunk);
    std::size_t n = 0;
    for (std::size_t i = first; i < end; i += 4) {
      const Mask4 meets = (load4(&b.loX[i]) <= qhx) & (load4(&b.hiX[i]) >= qlx) & (load4(&b.loY[i]) <= qhy) &
                          (load4(&b.hiY[i]) >= qly) & (load4(&b.loZ[i]) <= qhz) & (load4(&b.hiZ[i]) >= qlz);
      const unsigned keep = laneBits(meets);
      const auto slot = static_cast<std::uint32_t>(i);
      found[n] = slot;
      n += keep & 1u;
      found[n] = slot + 1;
      n += (keep >> 1) & 1u;
      found[n] = slot + 2;
      n += (keep >> 2) & 1u;
      found[n] = slot + 3;
      n += keep >> 3;
    }
    for (std::size_t k = 0; k < n; ++k) visit(*b.proxies[found[k]]);
  }
}

template <class Visit>
void ColliderTree::overlap(Vector3 lo, Vector3 hi, Visit&& visit) const {
  if (bounds_.count <= kScanLimit) {
    scanOverlap(lo, hi, visit);
    return;
  }
  walkOverlap(lo, hi, [&](const Item& item) { visit(*item.proxy); });
}

template <class VisitItem>
void ColliderTree::walkOverlap(Vector3 lo, Vector3 hi, VisitItem&& visit) const {
  auto meets = [&](Vector3 a, Vector3 b) {
    return a.x <= hi.x && b.x >= lo.x && a.y <= hi.y && b.y >= lo.y && a.z <= hi.z && b.z >= lo.z;
  };
  for (const Item& item : large_) {
    if (meets(item.lo, item.hi)) visit(item);
  }
  if (nodes_.empty()) return;
  int stack[64];
  int top = 0;
  stack[top++] = 0;
  while (top > 0) {
    int index = stack[--top];
    const Node& n = nodes_[index];
    if (!meets(n.lo, n.hi)) continue;
    if (n.count > 0) {
      for (int i = n.first; i < n.first + n.count; ++i) {
        if (meets(items_[i].lo, items_[i].hi)) visit(items_[i]);
      }
      continue;
    }
    stack[top++] = n.first;
    stack[top++] = index + 1;
  }
}


// Whether the sphere overlaps a shape is read from the shape's box where it can be: the box
// wholly inside the sphere by the margin, or its nearest point beyond the sphere by the margin,
// decide; the margin is far wider than the rounding of the exact tests and of the boxes.
// Colliders without a shape box, and queries with not-a-number, decide nothing. The answers go
// out at once, in order; the undecided ones are tested afterwards and struck out when they fail.
template <class Exact>
void ColliderTree::scanSphere(Vector3 center, float radius, std::uint32_t mask, bool ignoreTriggers,
                              std::vector<std::pair<std::uint64_t, Collider*>>& out, Exact&& exact) const {
  const Vector3 lo = center - Vector3(radius);
  const Vector3 hi = center + Vector3(radius);
  const float centerReach = std::max({std::fabs(center.x), std::fabs(center.y), std::fabs(center.z)});
  const float margin = 1e-3f + 1e-5f * (centerReach + radius + bounds_.shapeReach);
  const float inner = std::max(radius - margin, 0.0f);
  const float outer = radius + margin;
  const Float4 cx = splat4(center.x), cy = splat4(center.y), cz = splat4(center.z);
  const Float4 qlx = splat4(lo.x), qly = splat4(lo.y), qlz = splat4(lo.z);
  const Float4 qhx = splat4(hi.x), qhy = splat4(hi.y), qhz = splat4(hi.z);
  const Float4 inner2 = splat4(inner * inner), outer2 = splat4(outer * outer), zero = splat4(0.0f);
  const auto m = static_cast<std::int32_t>(mask);
  const Mask4 layerMask{m, m, m, m};
  const std::int32_t skip = ignoreTriggers ? -1 : 0;
  const Mask4 skipTriggers{skip, skip, skip, skip};
  const Mask4 none{0, 0, 0, 0};
  constexpr std::uint32_t kUndecided = 0x80000000u;
  constexpr std::size_t kChunk = 64;
  std::uint32_t found[kChunk];
  std::uint32_t pendingSlot[kChunk];
  std::uint32_t pendingAt[kChunk];
  const Bounds& b = bounds_;
  const std::size_t padded = b.loX.size();
  bool struck = false;
  for (std::size_t first = 0; first < padded; first += kChunk) {
    const std::size_t end = std::min(padded, first + kChunk);
    std::size_t n = 0;
    for (std::size_t i = first; i < end; i += 4) {
      Mask4 layer, trigger;
      std::memcpy(&layer, &b.layerBits[i], sizeof layer);
      std::memcpy(&trigger, &b.triggers[i], sizeof trigger);
      const Mask4 meets = (load4(&b.loX[i]) <= qhx) & (load4(&b.hiX[i]) >= qlx) & (load4(&b.loY[i]) <= qhy) &
                          (load4(&b.hiY[i]) >= qly) & (load4(&b.loZ[i]) <= qhz) & (load4(&b.hiZ[i]) >= qlz) &
                          ((layer & layerMask) != none) & ~(trigger & skipTriggers);
      // Per axis, the nearest point's offset (0 when the centre lies within the box's span) and
      // the farthest corner's (the shape boxes kept all have lo <= hi).
      const Float4 sx0 = load4(&b.shapeLoX[i]) - cx, sx1 = cx - load4(&b.shapeHiX[i]);
      const Float4 sy0 = load4(&b.shapeLoY[i]) - cy, sy1 = cy - load4(&b.shapeHiY[i]);
      const Float4 sz0 = load4(&b.shapeLoZ[i]) - cz, sz1 = cz - load4(&b.shapeHiZ[i]);
      const Float4 nx = laneMax(laneMax(sx0, sx1), zero), ny = laneMax(laneMax(sy0, sy1), zero),
                   nz = laneMax(laneMax(sz0, sz1), zero);
      const Float4 fx = laneMin(sx0, sx1), fy = laneMin(sy0, sy1), fz = laneMin(sz0, sz1);
      Mask4 decidable;
      std::memcpy(&decidable, &b.decidable[i], sizeof decidable);
      const Mask4 beyond = ((nx * nx + ny * ny + nz * nz) > outer2) & decidable;
      const Mask4 within = ((fx * fx + fy * fy + fz * fz) < inner2) & decidable;
      const unsigned keep = laneBits(meets & ~beyond);
      const std::uint32_t undecided = laneBits(~within);
      const auto slot = static_cast<std::uint32_t>(i);
      // Written out: a loop over the lanes shifts by a variable count, which costs here.
      found[n] = slot | (undecided << 31);
      n += keep & 1u;
      found[n] = (slot + 1) | ((undecided << 30) & kUndecided);
      n += (keep >> 1) & 1u;
      found[n] = (slot + 2) | ((undecided << 29) & kUndecided);
      n += (keep >> 2) & 1u;
      found[n] = (slot + 3) | ((undecided << 28) & kUndecided);
      n += keep >> 3;
    }
    std::size_t waiting = 0;
    for (std::size_t k = 0; k < n; ++k) {
      const std::uint32_t i = found[k] & ~kUndecided;
      pendingSlot[waiting] = i;
      pendingAt[waiting] = static_cast<std::uint32_t>(out.size());
      waiting += found[k] >> 31;
      out.emplace_back(b.ids[i], b.colliders[i]);
    }
    for (std::size_t k = 0; k < waiting; ++k) {
      if (exact(*b.proxies[pendingSlot[k]])) continue;
      out[pendingAt[k]].second = nullptr;
      struck = true;
    }
  }
  if (struck) std::erase_if(out, [](const auto& entry) { return entry.second == nullptr; });
}

template <class Exact>
void ColliderTree::overlapSphere(Vector3 center, float radius, std::uint32_t mask, bool ignoreTriggers,
                                 std::vector<std::pair<std::uint64_t, Collider*>>& out, Exact&& exact) const {
  if (bounds_.count <= kScanLimit) {
    scanSphere(center, radius, mask, ignoreTriggers, out, exact);
    return;
  }
  walkOverlap(center - Vector3(radius), center + Vector3(radius), [&](const Item& item) {
    const int slot = item.slot;
    const bool passes = (bounds_.layerBits[slot] & mask) != 0 && !(ignoreTriggers && bounds_.triggers[slot]);
    if (passes && exact(*bounds_.proxies[slot])) out.emplace_back(bounds_.ids[slot], bounds_.colliders[slot]);
  });
}

}  // namespace furtif::physics_detail
