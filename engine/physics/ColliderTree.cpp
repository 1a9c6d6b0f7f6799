/*
 * Builds the tree and the flat lists that the collider queries read. The build copies each item's
 * bounds and filter data into parallel lists, sets aside items that are large for the scene, then
 * splits the rest recursively into nodes. Splitting reorders the tree's items but not the lists,
 * so each item carries its slot to link the two. Every build starts from cleared lists and takes
 * the proxies as they are at that moment.
 */
#include "engine/physics/ColliderTree.h"

#include <limits>

#include "engine/physics/BulletPhysics.h"

namespace furtif::physics_detail {

namespace {

constexpr int kLeafSize = 2;
constexpr float kNotANumber = std::numeric_limits<float>::quiet_NaN();

// Not-a-number marks a missing box, since ordered comparisons with it are false.
struct ShapeBox {
  Vector3 lo{kNotANumber};
  Vector3 hi{kNotANumber};
};

// The box around the shape the exact sphere tests see; none for a mesh, whose triangles may be
// none, or for a shape given inside out.
ShapeBox shapeBoxOf(const ColliderProxy& proxy) {
  ShapeBox box;
  switch (proxy.key.kind) {
    case ColliderShape::Box: {
      const OrientedBox& b = proxy.box;
      // Each axis adds its absolute share to the reach: half extents of 1 turned 45 degrees about
      // y reach 0.71 + 0.71 = 1.41 along x.
      const Vector3 reach = glm::abs(b.axes[0]) * b.halfExtents.x + glm::abs(b.axes[1]) * b.halfExtents.y +
                            glm::abs(b.axes[2]) * b.halfExtents.z;
      box = {b.center - reach, b.center + reach};
      break;
    }
    case ColliderShape::Sphere:
      box = {proxy.sphereCenter - Vector3(proxy.sphereRadius), proxy.sphereCenter + Vector3(proxy.sphereRadius)};
      break;
    case ColliderShape::Capsule: {
      const Capsule& c = proxy.capsule;
      box = {glm::min(c.a, c.b) - Vector3(c.radius), glm::max(c.a, c.b) + Vector3(c.radius)};
      break;
    }
    case ColliderShape::Mesh: return {};
  }
  const bool sound = box.lo.x <= box.hi.x && box.lo.y <= box.hi.y && box.lo.z <= box.hi.z;
  // One infinite or not-a-number component makes the whole sum non-finite, so a single test covers
  // all six.
  const bool finite = std::isfinite(box.lo.x + box.lo.y + box.lo.z + box.hi.x + box.hi.y + box.hi.z);
  return sound && finite ? box : ShapeBox{};
}

}  // namespace

void ColliderTree::Bounds::clear() {
  for (auto* list : {&loX, &loY, &loZ, &hiX, &hiY, &hiZ, &shapeLoX, &shapeLoY, &shapeLoZ, &shapeHiX, &shapeHiY,
                     &shapeHiZ}) {
    list->clear();
  }
  proxies.clear();
  layerBits.clear();
  triggers.clear();
  decidable.clear();
  ids.clear();
  colliders.clear();
  count = 0;
  shapeReach = 0.0f;
}

// One index must mean the same item in every list, so each call appends exactly one entry to each.
void ColliderTree::Bounds::add(const Item& item) {
  loX.push_back(item.lo.x);
  loY.push_back(item.lo.y);
  loZ.push_back(item.lo.z);
  hiX.push_back(item.hi.x);
  hiY.push_back(item.hi.y);
  hiZ.push_back(item.hi.z);
  const ColliderProxy& proxy = *item.proxy;
  const ShapeBox shape = shapeBoxOf(proxy);
  shapeLoX.push_back(shape.lo.x);
  shapeLoY.push_back(shape.lo.y);
  shapeLoZ.push_back(shape.lo.z);
  shapeHiX.push_back(shape.hi.x);
  shapeHiY.push_back(shape.hi.y);
  shapeHiZ.push_back(shape.hi.z);
  // shapeBoxOf returns either a wholly finite box or none, so one component tells which.
  if (std::isfinite(shape.lo.x)) {
    const Vector3 extreme = glm::max(glm::abs(shape.lo), glm::abs(shape.hi));
    shapeReach = std::max({shapeReach, extreme.x, extreme.y, extreme.z});
  }
  proxies.push_back(item.proxy);
  layerBits.push_back(layers::bit(proxy.layer).bits);
  triggers.push_back(proxy.trigger ? -1 : 0);
  decidable.push_back(std::isfinite(shape.lo.x) ? -1 : 0);
  ids.push_back(proxy.id);
  colliders.push_back(proxy.collider);
  ++count;
}

void ColliderTree::Bounds::pad() {
  // Queries load four entries at a time and would otherwise read past the end. Five items are
  // padded to eight entries while count stays 5; the added layer bits of 0 pass no mask.
  while (loX.size() % 4 != 0) {
    for (auto* list : {&loX, &loY, &loZ, &hiX, &hiY, &hiZ, &shapeLoX, &shapeLoY, &shapeLoZ, &shapeHiX, &shapeHiY,
                       &shapeHiZ}) {
      list->push_back(kNotANumber);
    }
    proxies.push_back(nullptr);
    layerBits.push_back(0);
    triggers.push_back(0);
    decidable.push_back(0);
    ids.push_back(0);
    colliders.push_back(nullptr);
  }
}

void ColliderTree::build(const std::vector<Item>& items) {
  nodes_.clear();
  items_.clear();
  large_.clear();
  bounds_.clear();
  for (const Item& item : items) bounds_.add(item);
  bounds_.pad();
  lo_ = Vector3(1e30f);
  hi_ = Vector3(-1e30f);
  if (items.empty()) return;
  Vector3 lo(1e30f), hi(-1e30f);
  for (const Item& item : items) {
    lo = glm::min(lo, item.lo);
    hi = glm::max(hi, item.hi);
  }
  lo_ = lo;
  hi_ = hi;
  float sceneSize = glm::length(hi - lo);
  for (std::size_t i = 0; i < items.size(); ++i) {
    Item item = items[i];
    // The slot is the item's index in bounds_, and walkOverlap needs it after partitioning has
    // moved the item.
    item.slot = static_cast<int>(i);
    // In a scene with a diagonal of 100, items with a diagonal above 25 are set aside. With eight
    // items or fewer, none are.
    bool large = items.size() > 8 && glm::length(item.hi - item.lo) > 0.25f * sceneSize;
    (large ? large_ : items_).push_back(item);
  }
  if (items_.empty()) return;
  // Every leaf holds at least one item, so n items need at most 2n - 1 nodes.
  nodes_.reserve(items_.size() * 2);
  buildRange(0, static_cast<int>(items_.size()));
}

// Surface-area heuristic over 12 bins of the centres per axis; a median split when the centres
// coincide. Depth stays far below the traversal stacks' 64 entries for any level we hold.
int ColliderTree::buildRange(int begin, int end) {
  // The node is reached by index, not by reference, because the recursion below appends to nodes_.
  int index = static_cast<int>(nodes_.size());
  nodes_.push_back({});
  Vector3 lo(1e30f), hi(-1e30f), centerLo(1e30f), centerHi(-1e30f);
  for (int i = begin; i < end; ++i) {
    lo = glm::min(lo, items_[i].lo);
    hi = glm::max(hi, items_[i].hi);
    Vector3 c = (items_[i].lo + items_[i].hi) * 0.5f;
    centerLo = glm::min(centerLo, c);
    centerHi = glm::max(centerHi, c);
  }
  nodes_[index].lo = lo;
  nodes_[index].hi = hi;
  if (end - begin <= kLeafSize) {
    nodes_[index].first = begin;
    nodes_[index].count = end - begin;
    return index;
  }
  int middle = splitRange(begin, end, centerLo, centerHi);
  // The left half must be built first: its root then lands at index + 1, where the queries look
  // for it, and only the right child's index is stored. Four items split evenly give root 0, left
  // leaf 1 and right leaf 2.
  buildRange(begin, middle);
  int right = buildRange(middle, end);
  nodes_[index].first = right;
  nodes_[index].count = 0;
  return index;
}

// Reorders items_ within the range and returns where the right half starts. For the ranges of
// three or more that buildRange passes, the result lies strictly inside, so neither half is empty.
int ColliderTree::splitRange(int begin, int end, Vector3 centerLo, Vector3 centerHi) {
  constexpr int kBins = 12;
  auto area = [](Vector3 a, Vector3 b) {
    Vector3 e = glm::max(b - a, Vector3(0.0f));
    return e.x * e.y + e.y * e.z + e.z * e.x;
  };
  float bestCost = 1e30f;
  int bestAxis = -1;
  int bestBin = 0;
  for (int axis = 0; axis < 3; ++axis) {
    float span = centerHi[axis] - centerLo[axis];
    // Centres this close cannot be told apart by bins, and a zero span would be divided by below.
    if (span <= 1e-6f) continue;
    struct Bin {
      Vector3 lo{1e30f};
      Vector3 hi{-1e30f};
      int count = 0;
    };
    Bin bins[kBins];
    for (int i = begin; i < end; ++i) {
      float c = (items_[i].lo[axis] + items_[i].hi[axis]) * 0.5f;
      // Over a span of 0 to 24, a centre at 5 falls in bin 2; the one at 24 computes to 12 and is
      // held to the last bin, 11.
      int b = std::min(kBins - 1, static_cast<int>((c - centerLo[axis]) / span * kBins));
      bins[b].lo = glm::min(bins[b].lo, items_[i].lo);
      bins[b].hi = glm::max(bins[b].hi, items_[i].hi);
      ++bins[b].count;
    }
    // The left side's bounds grow bin by bin in the order a fresh sum would take them; the right
    // side's are taken from the end, which gives the same boxes: min and max of numbers are
    // exact, and empty bins (the only ones that hold the 1e30 start) are skipped.
    struct Side {
      Vector3 lo{1e30f};
      Vector3 hi{-1e30f};
      int count = 0;
    } right[kBins + 1];
    for (int b = kBins - 1; b >= 1; --b) {
      // right[b] covers bins b to 11. The extra entry at the end stays empty, so the first pass
      // has something to start from.
      right[b] = right[b + 1];
      if (!bins[b].count) continue;
      right[b].lo = glm::min(right[b].lo, bins[b].lo);
      right[b].hi = glm::max(right[b].hi, bins[b].hi);
      right[b].count += bins[b].count;
    }
    Side left;
    for (int split = 1; split < kBins; ++split) {
      const Bin& added = bins[split - 1];
      if (added.count) {
        left.lo = glm::min(left.lo, added.lo);
        left.hi = glm::max(left.hi, added.hi);
        left.count += added.count;
      }
      const Side& r = right[split];
      if (!left.count || !r.count) continue;
      // Each side costs its box's area times its item count, so tight boxes around many items win.
      // The area is half the true surface, which leaves the comparison unchanged.
      float cost = area(left.lo, left.hi) * static_cast<float>(left.count) + area(r.lo, r.hi) * static_cast<float>(r.count);
      if (cost < bestCost) {
        bestCost = cost;
        bestAxis = axis;
        bestBin = split;
      }
    }
  }
  if (bestAxis < 0) return (begin + end) / 2;
  float span = centerHi[bestAxis] - centerLo[bestAxis];
  auto mid = std::partition(items_.begin() + begin, items_.begin() + end, [&](const Item& item) {
    float c = (item.lo[bestAxis] + item.hi[bestAxis]) * 0.5f;
    // The bin formula must match the one used for counting, or items would land on a side whose
    // cost was not the one compared.
    return std::min(kBins - 1, static_cast<int>((c - centerLo[bestAxis]) / span * kBins)) < bestBin;
  });
  int middle = static_cast<int>(mid - items_.begin());
  // An empty half would hand buildRange the same range again without end, so the median takes
  // over.
  return middle == begin || middle == end ? (begin + end) / 2 : middle;
}

}  // namespace furtif::physics_detail
