#include "engine/physics/ColliderTree.h"

namespace furtif::physics_detail {

namespace {

constexpr int kLeafSize = 2;

}  // namespace

void ColliderTree::Bounds::clear() {
  for (auto* list : {&loX, &loY, &loZ, &hiX, &hiY, &hiZ}) list->clear();
  proxies.clear();
}

void ColliderTree::Bounds::add(const Item& item) {
  loX.push_back(item.lo.x);
  loY.push_back(item.lo.y);
  loZ.push_back(item.lo.z);
  hiX.push_back(item.hi.x);
  hiY.push_back(item.hi.y);
  hiZ.push_back(item.hi.z);
  proxies.push_back(item.proxy);
}

void ColliderTree::build(const std::vector<Item>& items) {
  nodes_.clear();
  items_.clear();
  large_.clear();
  bounds_.clear();
  for (const Item& item : items) bounds_.add(item);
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
  for (const Item& item : items) {
    bool large = items.size() > 8 && glm::length(item.hi - item.lo) > 0.25f * sceneSize;
    (large ? large_ : items_).push_back(item);
  }
  if (items_.empty()) return;
  nodes_.reserve(items_.size() * 2);
  buildRange(0, static_cast<int>(items_.size()));
}

// Surface-area heuristic over 12 bins of the centres per axis; a median split when the centres
// coincide. Depth stays far below the traversal stacks' 64 entries for any level we hold.
int ColliderTree::buildRange(int begin, int end) {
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
  buildRange(begin, middle);
  int right = buildRange(middle, end);
  nodes_[index].first = right;
  nodes_[index].count = 0;
  return index;
}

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
    if (span <= 1e-6f) continue;
    struct Bin {
      Vector3 lo{1e30f};
      Vector3 hi{-1e30f};
      int count = 0;
    } bins[kBins];
    for (int i = begin; i < end; ++i) {
      float c = (items_[i].lo[axis] + items_[i].hi[axis]) * 0.5f;
      int b = std::min(kBins - 1, static_cast<int>((c - centerLo[axis]) / span * kBins));
      bins[b].lo = glm::min(bins[b].lo, items_[i].lo);
      bins[b].hi = glm::max(bins[b].hi, items_[i].hi);
      ++bins[b].count;
    }
    for (int split = 1; split < kBins; ++split) {
      Vector3 llo(1e30f), lhi(-1e30f), rlo(1e30f), rhi(-1e30f);
      int lc = 0, rc = 0;
      for (int b = 0; b < split; ++b) {
        if (!bins[b].count) continue;
        llo = glm::min(llo, bins[b].lo);
        lhi = glm::max(lhi, bins[b].hi);
        lc += bins[b].count;
      }
      for (int b = split; b < kBins; ++b) {
        if (!bins[b].count) continue;
        rlo = glm::min(rlo, bins[b].lo);
        rhi = glm::max(rhi, bins[b].hi);
        rc += bins[b].count;
      }
      if (!lc || !rc) continue;
      float cost = area(llo, lhi) * static_cast<float>(lc) + area(rlo, rhi) * static_cast<float>(rc);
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
    return std::min(kBins - 1, static_cast<int>((c - centerLo[bestAxis]) / span * kBins)) < bestBin;
  });
  int middle = static_cast<int>(mid - items_.begin());
  return middle == begin || middle == end ? (begin + end) / 2 : middle;
}

}  // namespace furtif::physics_detail
