// Many rays answered in one pass over the colliders near them (Physics::raycastFan): each ray
// gets exactly what a raycast of its own would, bit for bit.
//
// The rays that run outward from the centre (seen from above) are kept by angle, four to a
// group, in lists of their own per coordinate, so that a box is tested against four rays at once;
// a collider is tested only against the rays that point into its bounds and whose hit so far is
// not nearer than it. Candidates are ordered nearest first, so that near hits prune the rest.
// Any other ray is tested against every candidate.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/physics/ShapeQueries.h"
#include "platform/Physics.h"

namespace furtif::physics_detail {

struct ColliderProxy;
class ColliderTree;
struct QueryFilter;

class RayFan {
 public:
  // hits[i] is what a raycast of rays[i] through `trees` with `filter` returns. Allocates nothing
  // once the lists have grown to the largest fan.
  void cast(Vector3 center, std::span<const FanRay> rays, std::span<RaycastHit> hits,
            std::span<const ColliderTree* const> trees, const QueryFilter& filter);

 private:
  struct Candidate {
    const ColliderProxy* proxy;
    float distance;  // no ray meets it nearer than this less its origin's offset
    // The rays by angle that point into its box: lanes [firstRay, endRay) and [0, endWrapped).
    std::uint32_t firstRay;
    std::uint32_t endRay;
    std::uint32_t endWrapped;
  };

  // Returns false when no ray can hit anything.
  bool takeRays(Vector3 center, std::span<const FanRay> rays, std::size_t count, Vector3 sceneLo, Vector3 sceneHi);
  void orderByAngle();
  void fillLanes(std::span<const FanRay> rays);
  void collectCandidates(Vector3 center, std::span<const ColliderTree* const> trees, const QueryFilter& filter);
  bool narrowToSlab(const Capsule& capsule, Vector3 center, std::size_t at);
  void rangeCandidates();
  void sortCandidates();
  void testCandidates();
  void testBoxLanes(const Candidate& candidate, std::uint32_t begin, std::uint32_t end);
  void testCapsuleLanes(const Candidate& candidate, std::uint32_t begin, std::uint32_t end);
  void testLane(std::uint32_t lane, const ColliderProxy& proxy);
  bool improves(std::uint32_t lane, const ColliderProxy& proxy, float distance) const;
  void writeHits(std::span<RaycastHit> hits);
  std::uint32_t firstRayAt(float angle, bool after) const;

  // Every ray of the call by its index, padded to whole groups of four: its unit direction and
  // reach as raycast takes them, how it is taken, and for a ray on its half-line the
  // pseudo-angle of its direction and its origin's distance from the centre.
  struct Taken {
    std::vector<float> dx, dy, dz, best, angle, offset;
    std::vector<std::uint8_t> kind;
  };
  Taken taken_;
  std::uint32_t count_ = 0;
  std::vector<std::uint32_t> byAngle_;  // rays by angle, then the others
  std::uint32_t onLine_ = 0;            // lanes [0, onLine_) are by angle, the rest off their line
  std::uint32_t laneCount_ = 0;
  Vector3 lo_{0.0f}, hi_{0.0f};  // the box around every ray
  Vector3 originsLo_{0.0f}, originsHi_{0.0f};
  float farthest_ = 0.0f;  // horizontal reach of the rays on their half-line

  // Per lane, padded to whole groups of four and one more group for loads past the end.
  struct Lanes {
    std::vector<float> ox, oy, oz, dx, dy, dz;
    std::vector<float> best;    // nearest hit so far, or the reach
    std::vector<float> offset;  // of the origin from the centre; infinite off the half-line
    std::vector<std::uint32_t> ray;
    std::vector<const ColliderProxy*> bestProxy;
    std::vector<BoxEntry> bestFace;
    std::vector<Vector3> bestNormal;
  };
  Lanes lanes_;
  std::vector<float> angles_;             // of the lanes by angle, then an infinite one
  std::vector<std::uint32_t> binStart_;  // for each bin of pseudo-angles, its first lane

  // The colliders near the fan, with their boxes' extents round the centre (grown by a slack),
  // padded to whole groups of four.
  std::vector<const ColliderProxy*> near_;
  std::size_t nearCount_ = 0;
  std::vector<float> nearX0_, nearZ0_, nearX1_, nearZ1_;
  std::vector<float> nearDistance_, nearFirst_, nearWidth_;
  std::vector<Candidate> candidates_;
  std::vector<Candidate> sorted_;
};

}  // namespace furtif::physics_detail
