// A fan query answers each ray exactly as raycast does: fans from a centre, rays off their
// half-line, vertical, unlimited and degenerate ones, in a cluttered real physics world.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "platform/CapsuleCollider.h"
#include "platform/MeshCollider.h"
#include "platform/Physics.h"
#include "platform/World.h"
#include "tests/physics/PhysicsTestScene.h"
#include "tests/support/TestWorld.h"

namespace furtif {
namespace {

void expectSameAsRaycast(Physics& physics, Vector3 center, const std::vector<FanRay>& rays, LayerMask mask) {
  std::vector<RaycastHit> hits(rays.size());
  physics.raycastFan(center, rays, hits, mask);
  for (std::size_t i = 0; i < rays.size(); ++i) {
    SCOPED_TRACE(i);
    const RaycastHit one = physics.raycast(rays[i].origin, rays[i].direction, rays[i].maxDistance, mask);
    EXPECT_EQ(hits[i].collider, one.collider);
    EXPECT_EQ(hits[i].point, one.point);
    EXPECT_EQ(hits[i].distance, one.distance);
    EXPECT_EQ(hits[i].normal, one.normal);
  }
}

class RayFan : public ::testing::Test {
 protected:
  RayFan() { w->loadSceneFileNow(test::fixture("scenes/cluttered.json")); }
  Physics& physics() { return w->service<Physics>(); }
  test::TestWorld w;
};

TEST_F(RayFan, FansFromACentreHitWhatEachRayHits) {
  std::mt19937 random(5);
  std::uniform_real_distribution<float> coordinate(-27.0f, 27.0f);
  std::uniform_real_distribution<float> height(0.05f, 2.5f);
  int hit = 0;
  for (int fan = 0; fan < 40; ++fan) {
    const Vector3 center{coordinate(random), height(random), coordinate(random)};
    std::vector<FanRay> rays;
    for (int r = 0; r < 90; ++r) {
      const float angle = static_cast<float>(r) * 0.07f;
      const Vector3 d{std::sin(angle), fan % 3 == 0 ? -0.05f : 0.0f, std::cos(angle)};
      rays.push_back({center + d * 0.3f, d * 2.0f, 15.0f});
    }
    expectSameAsRaycast(physics(), center, rays, layers::defaultMask);
    std::vector<RaycastHit> hits(rays.size());
    physics().raycastFan(center, rays, hits);
    for (const RaycastHit& h : hits) hit += h ? 1 : 0;
  }
  EXPECT_GT(hit, 1000);
}

// Fans are worked in angle order, four rays at a time: rays in no order, a few of them off their
// half-line among the others, and counts that leave a group part full.
TEST_F(RayFan, RaysInAnyOrderAmongOthersAreExact) {
  std::mt19937 random(11);
  std::uniform_real_distribution<float> coordinate(-20.0f, 20.0f);
  std::uniform_real_distribution<float> turn(0.0f, 6.2831853f);
  for (int count : {1, 3, 6, 37}) {
    SCOPED_TRACE(count);
    const Vector3 center{coordinate(random), 0.6f, coordinate(random)};
    std::vector<FanRay> rays;
    for (int r = 0; r < count; ++r) {
      const float angle = turn(random);
      const Vector3 d{std::cos(angle), 0.0f, std::sin(angle)};
      const bool offLine = r % 5 == 4;
      rays.push_back({offLine ? center + Vector3(1.0f, 0.0f, -2.0f) : center + d * 0.2f, d, 18.0f});
    }
    expectSameAsRaycast(physics(), center, rays, layers::defaultMask);
  }
}

// Rays low down meet only a section of an upright capsule's lower end, and a fan tests each
// capsule only against the rays that point into that section: fans at heights from the
// capsules' feet to above their lower ends' centres, level and sloping, past capsules of several
// radii, dense enough to graze every section's edge.
TEST(RayFanCapsules, LowRaysPastUprightCapsulesAreExact) {
  test::TestWorld w;
  std::mt19937 random(17);
  std::uniform_real_distribution<float> coordinate(-9.0f, 9.0f);
  for (int i = 0; i < 24; ++i) {
    const float radius = 0.2f + 0.1f * static_cast<float>(i % 6);
    test::addCapsule(*w, "guard", {coordinate(random), 0.0f, coordinate(random)}, radius, 2.0f, 0)
        .center = {0.0f, 1.0f, 0.0f};
  }
  w->service<Physics>().syncTransforms();
  int hit = 0;
  for (float height : {0.0f, 0.001f, 0.1f, 0.25f, 0.5f, 0.6999f, 0.7f, 0.95f, 1.2f}) {
    for (float slope : {0.0f, -0.02f, 0.03f}) {
      SCOPED_TRACE(testing::Message() << "height " << height << " slope " << slope);
      const Vector3 center{0.3f, height, -0.2f};
      std::vector<FanRay> rays;
      for (int r = 0; r < 1500; ++r) {
        const float angle = static_cast<float>(r) * (6.2831853f / 1500.0f);
        const Vector3 d{std::sin(angle), slope, std::cos(angle)};
        rays.push_back({center + d * 0.2f, d, 20.0f});
      }
      expectSameAsRaycast(w->service<Physics>(), center, rays, layers::all);
      std::vector<RaycastHit> hits(rays.size());
      w->service<Physics>().raycastFan(center, rays, hits);
      for (const RaycastHit& h : hits) hit += h ? 1 : 0;
    }
  }
  EXPECT_GT(hit, 3000);
}

// A mesh goes ray by ray, through Bullet's triangle walk: a fan from inside a ring of them.
TEST_F(RayFan, MeshesAreExactToo) {
  const Vector3 center{40.0f, 1.0f, 40.0f};
  for (int side = 0; side < 4; ++side) {
    GameObject& wall = w->createObject("mesh wall");
    wall.transform().setPosition(center + Vector3(side % 2 == 0 ? 3.0f : -4.0f, 0.0f, side < 2 ? 0.5f : -1.0f));
    wall.transform().setEulerAngles({0.0f, 40.0f * static_cast<float>(side), 0.0f});
    auto& mesh = wall.addComponent<MeshCollider>();
    mesh.vertices = {{0, -1, -2}, {0, 2, -2}, {0, 2, 2}, {0, -1, 2}};
    mesh.triangles = {0, 1, 2, 0, 2, 3};
  }
  physics().syncTransforms();
  std::vector<FanRay> rays;
  for (int r = 0; r < 61; ++r) {
    const float angle = static_cast<float>(r) * 0.1f;
    const Vector3 d{std::sin(angle), 0.0f, std::cos(angle)};
    rays.push_back({center + d * 0.2f, d, 12.0f});
  }
  expectSameAsRaycast(physics(), center, rays, layers::defaultMask);
  std::vector<RaycastHit> hits(rays.size());
  physics().raycastFan(center, rays, hits);
  int meshHits = 0;
  for (const RaycastHit& hit : hits) meshHits += hit && hit.gameObject()->name() == "mesh wall" ? 1 : 0;
  EXPECT_GT(meshHits, 5);
}

TEST_F(RayFan, RaysThatDoNotStartOnTheirHalfLineAreStillExact) {
  const Vector3 center{0.0f, 1.0f, 0.0f};
  std::vector<FanRay> rays = {
      {{5, 1, 5}, {1, 0, 0}, 30.0f},              // off the half-line
      {{-3, 1, 2}, {-1, 0, -0.5f}, Physics::infinity},  // off it, unlimited
      {{0, 5, 0}, {0, -1, 0}, 10.0f},             // straight down
      {{0, 1, 0}, {0, 0, 0}, 10.0f},              // no direction
      {{0, 1, 0}, {1, 0, 0}, 0.0f},               // no length
      {{0.3f, 1, 0}, {1, 0, 0}, Physics::infinity},  // on the half-line, unlimited
  };
  expectSameAsRaycast(physics(), center, rays, layers::defaultMask);
  expectSameAsRaycast(physics(), center, rays, layers::bit(0));
  expectSameAsRaycast(physics(), center, rays, LayerMask{});
}

// Sphere overlaps answer some colliders without the exact test (those a point of which lies well
// inside): the lists must be what the exact tests alone give, which a sphere cast of no length
// reports (every collider the sphere overlaps at its origin, in creation order).
using ClutteredOverlap = RayFan;

TEST_F(ClutteredOverlap, ListsWhatTheExactTestsFind) {
  std::mt19937 random(9);
  std::uniform_real_distribution<float> coordinate(-30.0f, 30.0f);
  std::uniform_real_distribution<float> height(-1.0f, 3.0f);
  std::size_t found = 0;
  for (int sphere = 0; sphere < 60; ++sphere) {
    const Vector3 center{coordinate(random), height(random), coordinate(random)};
    for (float radius : {0.4f, 2.5f, 20.0f}) {
      SCOPED_TRACE(testing::Message() << center.x << ", " << center.y << ", " << center.z << " radius " << radius);
      std::vector<Collider*> listed;
      physics().overlapSphereInto(listed, center, radius, layers::all);
      std::vector<Collider*> exact;
      for (const RaycastHit& hit : physics().sphereCastAll(center, radius, {0, 0, 1}, 0.0f, layers::all)) {
        exact.push_back(hit.collider);
      }
      EXPECT_EQ(listed, exact);
      found += listed.size();
    }
  }
  EXPECT_GT(found, 1000u);
}

}  // namespace
}  // namespace furtif
