// View cones of other measures than a guard's (the query takes any): the fan cast once builds the
// cone cast ray by ray, bit for bit, and on open ground the points lie at the cone's measures.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/GameObject.h"
#include "platform/Physics.h"
#include "platform/ViewCone.h"
#include "platform/World.h"
#include "tests/support/SameBits.h"
#include "tests/support/TestWorld.h"

namespace furtif {
namespace {

// Narrow and wide, short and long, raised and not, every remainder of a block of four quads.
const ViewCone measures[] = {
    {{0.0f, 0.3f, 0.0f}, 10.0f, 30.0f, 1.0f, 8.0f, 0.3f, 13},
    {{3.0f, 0.3f, -4.0f}, 200.0f, 180.0f, 0.5f, 25.0f, 0.0f, 6},
    {{-6.0f, 0.3f, 2.0f}, -75.0f, 5.0f, 2.0f, 3.0f, 1.0f, 1},
    {{8.0f, 0.3f, 8.0f}, 45.0f, 90.0f, 0.0f, 12.0f, 0.2f, 40},
};

TEST(ViewCone, OfAnyMeasuresCastingSharedEdgesOnceBuildsTheConeCastRayByRay) {
  test::TestWorld w;
  w->loadSceneFileNow(test::fixture("scenes/cluttered.json"));
  Physics& physics = w->service<Physics>();
  ViewConeLists once, twice;
  int clipped = 0;
  for (const ViewCone& cone : measures) {
    for (float dx : {0.0f, -9.0f, 9.0f}) {
      ViewCone moved = cone;
      moved.position.x += dx;
      SCOPED_TRACE(testing::Message() << "heading " << cone.heading << " at x " << moved.position.x);
      EXPECT_EQ(buildViewCone(physics, moved, once), cone.quads + 1);
      EXPECT_EQ(buildViewCone(physics, moved, twice, ConeEdgeRays::CastForEachQuad), 2 * cone.quads);
      EXPECT_TRUE(test::sameBits(once.vertices, twice.vertices));
      EXPECT_TRUE(test::sameBits(once.normals, twice.normals));
      EXPECT_EQ(once.indices, twice.indices);
      for (std::size_t v = 1; v < once.vertices.size(); v += 4) clipped += once.vertices[v].y == moved.position.y;
    }
  }
  EXPECT_GT(clipped, 10);  // the comparison is not between unclipped fans alone
}

TEST(ViewCone, OnOpenGroundLiesAtItsMeasures) {
  test::TestWorld w;
  w->loadSceneFileNow(test::fixture("scenes/cone.json"));
  w->find("Wall")->setActive(false);
  w->find("Guard")->setActive(false);
  Physics& physics = w->service<Physics>();
  ViewConeLists lists;
  for (const ViewCone& cone : measures) {
    SCOPED_TRACE(cone.heading);
    ViewCone raised = cone;
    raised.position.y = 1.0f;  // clear of the floor's top at 0
    buildViewCone(physics, raised, lists);
    ASSERT_EQ(lists.vertices.size(), 4u * static_cast<std::size_t>(cone.quads));
    const Vector3 apex = raised.position + Vector3(0.0f, cone.height, 0.0f);
    for (std::size_t v = 0; v < lists.vertices.size(); ++v) {
      const bool nearPoint = v % 4 == 0 || v % 4 == 3;
      EXPECT_NEAR(glm::distance(lists.vertices[v], apex), nearPoint ? cone.nearDistance : cone.farDistance, 1e-4f)
          << v;
      EXPECT_EQ(lists.vertices[v].y, apex.y) << v;
    }
    const auto headingOf = [&](Vector3 p) {
      return std::remainder(glm::degrees(std::atan2(p.x - apex.x, p.z - apex.z)) - cone.heading, 360.0f);
    };
    const float first = headingOf(lists.vertices[1]);
    const float last = headingOf(lists.vertices[lists.vertices.size() - 2]);
    if (cone.halfAngle < 180.0f) {
      EXPECT_NEAR(first, -cone.halfAngle, 1e-3f);
      EXPECT_NEAR(last, cone.halfAngle, 1e-3f);
    } else {  // both edges behind the heading
      EXPECT_NEAR(std::fabs(first), 180.0f, 1e-3f);
      EXPECT_NEAR(std::fabs(last), 180.0f, 1e-3f);
    }
  }
}

TEST(ViewCone, OfNoQuadsIsEmptyAndCastsNothing) {
  test::TestWorld w;
  w->loadSceneFileNow(test::fixture("scenes/cluttered.json"));
  ViewConeLists lists;
  lists.vertices.assign(5, Vector3(1.0f));
  lists.rays.resize(3);
  for (int quads : {0, -4}) {
    ViewCone cone = measures[0];
    cone.quads = quads;
    EXPECT_EQ(buildViewCone(w->service<Physics>(), cone, lists), 0);
    EXPECT_TRUE(lists.vertices.empty());
    EXPECT_TRUE(lists.indices.empty());
    EXPECT_TRUE(lists.rays.empty());
  }
}

}  // namespace
}  // namespace furtif
