// A bounding-volume tree over colliders' world boxes, for the queries: rays walk it front to back
// and stop at the nearest hit, which Bullet's broadphase walk cannot do. The physics service keeps
// one tree for colliders that never moved (rebuilt only when that set changes) and one for the
// movers (rebuilt at the first query after a move).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/Math.h"

namespace furtif::physics_detail {

struct ColliderProxy;

class ColliderTree {
 public:
  struct Item {
    ColliderProxy* proxy;
    Vector3 lo;
    Vector3 hi;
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

  // Visits every collider whose box, grown by `radius`, the segment o + d * [0, length] meets.
  template <class Visit>
  void sweep(Vector3 o, Vector3 d, float length, float radius, Visit&& visit) const;

  // Visits every collider whose box meets [lo, hi].
  template <class Visit>
  void overlap(Vector3 lo, Vector3 hi, Visit&& visit) const;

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

  // Every item's box, one list per bound, for the scan that answers overlaps in small trees.
  struct Bounds {
    std::vector<float> loX, loY, loZ, hiX, hiY, hiZ;
    std::vector<ColliderProxy*> proxies;
    void clear();
    void add(const Item& item);
  };
  template <class Visit>
  void scanOverlap(Vector3 lo, Vector3 hi, Visit&& visit) const;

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
  const std::size_t count = bounds_.proxies.size();
  constexpr std::size_t kChunk = 64;
  std::uint32_t found[kChunk];
  for (std::size_t first = 0; first < count; first += kChunk) {
    const std::size_t end = std::min(count, first + kChunk);
    std::size_t n = 0;
    for (std::size_t i = first; i < end; ++i) {
      const bool meets = (bounds_.loX[i] <= hi.x) & (bounds_.hiX[i] >= lo.x) & (bounds_.loY[i] <= hi.y) &
                         (bounds_.hiY[i] >= lo.y) & (bounds_.loZ[i] <= hi.z) & (bounds_.hiZ[i] >= lo.z);
      found[n] = static_cast<std::uint32_t>(i);
      n += meets ? 1 : 0;
    }
    for (std::size_t k = 0; k < n; ++k) visit(*bounds_.proxies[found[k]]);
  }
}

template <class Visit>
void ColliderTree::overlap(Vector3 lo, Vector3 hi, Visit&& visit) const {
  if (bounds_.proxies.size() <= kScanLimit) {
    scanOverlap(lo, hi, visit);
    return;
  }
  auto meets = [&](Vector3 a, Vector3 b) {
    return a.x <= hi.x && b.x >= lo.x && a.y <= hi.y && b.y >= lo.y && a.z <= hi.z && b.z >= lo.z;
  };
  for (const Item& item : large_) {
    if (meets(item.lo, item.hi)) visit(*item.proxy);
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
        if (meets(items_[i].lo, items_[i].hi)) visit(*items_[i].proxy);
      }
      continue;
    }
    stack[top++] = n.first;
    stack[top++] = index + 1;
  }
}

}  // namespace furtif::physics_detail
