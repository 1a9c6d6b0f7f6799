/*
 * Checks the pose arithmetic of Transform on objects in a test world, comparing vectors within a
 * tolerance because rotations go through floating point. No world is shared between tests, but
 * inside a test later steps build on the pose the earlier ones left, so their order matters.
 */
#include <gtest/gtest.h>

#include "tests/support/TestWorld.h"

namespace furtif {
namespace {

void expectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

struct EulerCase {
  Vector3 euler;
  Vector3 forward;
  Vector3 up;
};

// Pitch applies before yaw: for {90, 90, 0} the pitch tips up from +y to +z, then the yaw carries
// it to +x, while forward stays at -y.
TEST(Transform, EulerAnglesFollowTheEngineConventions) {
  const EulerCase cases[] = {
      {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}},
      {{0, 90, 0}, {1, 0, 0}, {0, 1, 0}},
      {{0, 30, 0}, {0.5f, 0, 0.8660254f}, {0, 1, 0}},
      {{90, 0, 0}, {0, -1, 0}, {0, 0, 1}},
      // The level camera: looks down, world +x up the screen.
      {{90, 90, 0}, {0, -1, 0}, {1, 0, 0}},
  };
  test::TestWorld w;
  Transform& t = w->createObject("probe").transform();
  for (const auto& c : cases) {
    t.setEulerAngles(c.euler);
    expectNear(t.forward(), c.forward);
    expectNear(t.up(), c.up);
    expectNear(quaternionFromEuler(t.eulerAngles()) * axis::forward, c.forward);
  }
  t.setEulerAngles({90, 90, 0});
  expectNear(t.right(), {0, 0, -1});
}

TEST(Transform, EulerAnglesRoundTrip) {
  const Vector3 angles[] = {{10, 20, 30}, {350, 5, 270}, {45, 180, 90}, {0, 359, 1}};
  for (Vector3 a : angles) {
    const Quaternion q = quaternionFromEuler(a);
    const Quaternion back = quaternionFromEuler(eulerFromQuaternion(q));
    // q and -q are the same rotation, so the dot product may be 1 or -1. The angles are not
    // compared directly because several triples can describe one rotation.
    EXPECT_NEAR(std::abs(glm::dot(q, back)), 1.0f, 1e-5f);
    const Vector3 e = eulerFromQuaternion(q);
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(e[i], 0.0f);
      EXPECT_LT(e[i], 360.0f);
    }
  }
}

TEST(Transform, ParentingKeepsOrResetsWorldPose) {
  test::TestWorld w;
  Transform& parent = w->createObject("parent").transform();
  parent.setPosition({10, 0, 0});
  parent.setEulerAngles({0, 90, 0});
  parent.setLocalScale({2, 2, 2});

  Transform& kept = w->createObject("kept").transform();
  kept.setPosition({10, 0, 5});
  kept.setParent(&parent, true);
  expectNear(kept.position(), {10, 0, 5});
  // The world scale of 1 is kept, so under a parent scaled by 2 the local scale becomes 1 / 2.
  expectNear(kept.localScale(), {0.5f, 0.5f, 0.5f});
  expectNear(kept.forward(), {0, 0, 1});

  Transform& moved = w->createObject("moved").transform();
  moved.setLocalPosition({0, 0, 1});
  moved.setParent(&parent, false);
  // Local (0,0,1) under a parent turned 90 degrees and scaled 2 lands 2 units along +x.
  expectNear(moved.position(), {12, 0, 0});

  parent.translate({0, 0, 1});  // along the parent's own forward, which is world +x
  // The step is not stretched by the parent's own scale: 10 becomes 11, not 12.
  expectNear(parent.position(), {11, 0, 0});
  expectNear(moved.position(), {13, 0, 0});
  parent.translate({0, 0, 1}, Space::World);
  expectNear(parent.position(), {11, 0, 1});
}

TEST(Transform, RotateAndLookAt) {
  test::TestWorld w;
  Transform& t = w->createObject("t").transform();
  t.rotate({0, 90, 0});
  t.rotate({0, 90, 0});
  expectNear(t.forward(), {0, 0, -1});
  t.setPosition({1, 0, 1});
  t.lookAt({1, 0, 5});
  expectNear(t.forward(), {0, 0, 1});
  t.lookAt({4, 0, 1});
  expectNear(t.forward(), {1, 0, 0});
  expectNear(t.up(), {0, 1, 0});
  // A turn about the world axis differs from one about the object's own once it is tilted.
  t.setEulerAngles({90, 0, 0});
  t.rotate({0, 90, 0}, Space::World);
  expectNear(t.forward(), {0, -1, 0});
  // The world yaw swings up from +z to +x; a turn about the object's own up would have left up at
  // +z and moved forward instead.
  expectNear(t.up(), {1, 0, 0});
}

TEST(Transform, ParentLoopsAreRefused) {
  test::TestWorld w;
  Transform& a = w->createObject("a").transform();
  Transform& b = w->createObject("b", &a).transform();
  // b is already a child of a, so this link would close a cycle; both parents must stay as they
  // were.
  a.setParent(&b);
  EXPECT_EQ(a.parent(), nullptr);
  EXPECT_EQ(b.parent(), &a);
}

}  // namespace
}  // namespace furtif
