// The view cone in real physics worlds: tests/fixtures/scenes/cone.json (a guard at (0, 0.5, 0)
// with a wall whose near face is at z = 5) and cluttered.json (boxes, pillars and balls).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "ai/NPCSensor_Sight.h"
#include "bench/BenchWorld.h"
#include "engine/scene/SceneLoader.h"
#include "platform/Collider.h"
#include "platform/BoxCollider.h"
#include "platform/CapsuleCollider.h"
#include "platform/Graphics.h"
#include "platform/Physics.h"
#include "platform/World.h"
#include "tests/support/SameBits.h"
#include "tests/support/TestWorld.h"

namespace furtif {
namespace {

constexpr Vector3 guardAt{0.0f, 0.5f, 0.0f};
constexpr float coneHeight = 0.1f;

float horizontalDistance(Vector3 a, Vector3 b) { return glm::length(Vector2(a.x - b.x, a.z - b.z)); }

class Cone : public ::testing::Test {
 protected:
  Cone() { w->loadSceneFileNow(test::fixture("scenes/cone.json")); }

  GameObject& guard() { return *w->find("Guard"); }
  NPCSensor_Sight& sensor() { return *guard().getComponent<NPCSensor_Sight>(); }
  std::span<const MeshDraw> draws() { return w->service<Graphics>().frameDraws(); }
  const Mesh& drawnMesh() {
    EXPECT_EQ(draws().size(), 1u);
    return *draws().front().mesh;
  }
  // Starts the level, then turns the guard to `yaw` degrees and runs one more frame.
  void startFacing(float yaw) {
    w.run(1);
    guard().transform().setEulerAngles({0.0f, yaw, 0.0f});
    w.run(1);
  }

  test::TestWorld w;
};

TEST_F(Cone, StartTurnsTheSensorBy18DegreesToItsLeft) {
  w.run(1);
  EXPECT_NEAR(guard().transform().eulerAngles().y, 342.0f, 1e-3f);
  w.run(3);
  EXPECT_NEAR(guard().transform().eulerAngles().y, 342.0f, 1e-3f);
}

struct HeadingCase {
  float yaw;
  float heading;
};

TEST_F(Cone, HeadingIsZeroForPlusZAndStaysWithinMinus90To270) {
  const HeadingCase cases[] = {{0, 0}, {90, 90}, {-90, -90}, {270, -90}, {180, 180}, {45, 45}, {200, 200}};
  w.run(1);
  for (const HeadingCase& c : cases) {
    SCOPED_TRACE(c.yaw);
    guard().transform().setEulerAngles({0.0f, c.yaw, 0.0f});
    EXPECT_NEAR(sensor().GetEnemyAngle(), c.heading, 1e-4f);
  }
  // Facing -x exactly, whatever the sign of a zero z.
  for (float z : {0.0f, -0.0f, -1e-8f, 1e-8f}) {
    guard().transform().setRotation(lookRotation({-1.0f, 0.0f, z}));
    EXPECT_NEAR(sensor().GetEnemyAngle(), -90.0f, 1e-4f) << z;
  }
}

TEST_F(Cone, IsDrawnEveryFrameWithTheSensorsMaterialInWorldCoordinates) {
  for (int frame = 0; frame < 3; ++frame) {
    w.run(1);
    ASSERT_EQ(draws().size(), 1u);
    const MeshDraw& draw = draws().front();
    EXPECT_EQ(draw.material, sensor().material);
    EXPECT_EQ(draw.position, Vector3(0.0f));
    EXPECT_EQ(draw.rotation, Quaternion(1.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(draw.layer, 0);
  }
  const Mesh& mesh = drawnMesh();
  EXPECT_EQ(mesh.vertices.size(), 400u);
  EXPECT_EQ(mesh.indices.size(), 600u);
  EXPECT_EQ(mesh.normals.size(), 400u);
  EXPECT_EQ(mesh.uv.size(), 400u);
  for (std::uint32_t i = 0; i < 100; ++i) {
    const std::vector<std::uint32_t> quad(mesh.indices.begin() + 6 * i, mesh.indices.begin() + 6 * i + 6);
    EXPECT_THAT(quad, ::testing::ElementsAre(4 * i, 4 * i + 1, 4 * i + 2, 4 * i + 2, 4 * i + 3, 4 * i)) << i;
  }
}

TEST_F(Cone, OnOpenGroundSpans240DegreesFromNearToFarEdgeFacingUp) {
  w->find("Wall")->setActive(false);
  startFacing(90.0f);
  const Mesh& mesh = drawnMesh();
  const Vector3 origin = guardAt + Vector3(0.0f, coneHeight, 0.0f);
  for (std::size_t v = 0; v < mesh.vertices.size(); ++v) {
    const bool nearPoint = v % 4 == 0 || v % 4 == 3;
    EXPECT_NEAR(glm::distance(mesh.vertices[v], origin), nearPoint ? 0.2f : 20.0f, 1e-4f) << v;
    EXPECT_EQ(mesh.vertices[v].y, origin.y) << v;
    EXPECT_NEAR(mesh.normals[v].y, 1.0f, 1e-5f) << v;
  }
  // Heading 90 - 120 = -30 at the first edge, 90 + 120 = 210 at the last.
  const auto headingOf = [&](Vector3 p) { return glm::degrees(std::atan2(p.x - origin.x, p.z - origin.z)); };
  EXPECT_NEAR(headingOf(mesh.vertices[1]), -30.0f, 1e-3f);
  EXPECT_NEAR(headingOf(mesh.vertices[398]), 210.0f - 360.0f, 1e-3f);
  EXPECT_NEAR(headingOf(mesh.vertices[6]) - headingOf(mesh.vertices[2]), 2.4f, 1e-3f);
}

TEST_F(Cone, AClippedFarPointEndsOnTheWallAtTheSensorsOwnHeight) {
  startFacing(0.0f);
  const Mesh& mesh = drawnMesh();
  int clipped = 0;
  for (std::size_t v = 1; v < mesh.vertices.size(); v += (v % 4 == 1) ? 1 : 3) {
    const Vector3 p = mesh.vertices[v];
    if (p.y == guardAt.y) {
      ++clipped;
      EXPECT_NEAR(p.z, 5.0f, 1e-4f) << v;  // the wall's face, measured from P, not from the raised origin
    } else {
      EXPECT_EQ(p.y, guardAt.y + coneHeight) << v;
      EXPECT_NEAR(horizontalDistance(p, guardAt), 20.0f, 1e-4f) << v;
    }
  }
  // The wall spans headings -76 to 76 within reach of 20: from about -75.5 to 75.5 degrees.
  EXPECT_GT(clipped, 110);
  EXPECT_LT(clipped, 135);
}

TEST_F(Cone, ACollidingShapeNearerThanTheNearEdgeDoesNotClip) {
  w->find("Wall")->setActive(false);
  GameObject& pebble = w->createObject("Pebble");
  pebble.transform().setPosition(guardAt + Vector3(0.0f, coneHeight, 0.1f));
  pebble.addComponent<BoxCollider>().size = {0.1f, 0.1f, 0.1f};  // 0.05 to 0.15 in front
  GameObject& body = w->createObject("Body");
  body.transform().setPosition(guardAt);
  auto& capsule = body.addComponent<CapsuleCollider>();  // holds the whole near edge
  capsule.radius = 0.4f;
  capsule.height = 2.0f;
  startFacing(0.0f);
  const Mesh& mesh = drawnMesh();
  for (std::size_t v = 1; v < mesh.vertices.size(); v += (v % 4 == 1) ? 1 : 3) {
    EXPECT_NEAR(horizontalDistance(mesh.vertices[v], guardAt), 20.0f, 1e-4f) << v;
  }
}

TEST_F(Cone, AConeOfQualityZeroIsEmpty) {
  ViewConeLists lists;
  lists.vertices.assign(3, Vector3(1.0f));
  lists.indices.assign(3, 7u);
  EXPECT_EQ(NPCSensor_Sight::BuildFoV(w->service<Physics>(), guardAt, 0.0f, 0, coneHeight, lists), 0);
  EXPECT_TRUE(lists.vertices.empty());
  EXPECT_TRUE(lists.indices.empty());
}

// The normals the sensor builds with its quads are those Mesh::recalculateNormals gives.
bool normalsAreRecalculated(const ViewConeLists& lists) {
  Mesh mesh;
  mesh.vertices = lists.vertices;
  mesh.indices = lists.indices;
  mesh.recalculateNormals();
  return test::sameBits(lists.normals, mesh.normals);
}

// Cones over a grid of the box [lo, hi] (a spread of headings, some past 180 or below -90), at
// every sight sensor of the world and from inside every capsule (a guard's own, around its
// cone's origins), cast edge by edge in one fan and ray by ray: the same mesh, bit for bit.
// Returns the number of far points that a hit pulled in.
int expectConesCastOnceMatchEveryRay(World& world, Vector3 lo, Vector3 hi, float height, int quality = 100) {
  Physics& physics = world.service<Physics>();
  std::vector<std::pair<Vector3, float>> cones;
  const float stepX = std::max((hi.x - lo.x) / 12.0f, 0.5f);
  const float stepZ = std::max((hi.z - lo.z) / 9.0f, 0.5f);
  for (float x = lo.x; x <= hi.x; x += stepX) {
    for (float z = lo.z; z <= hi.z; z += stepZ) cones.push_back({{x, height, z}, x * 13.0f + z * 7.0f});
  }
  for (GameObject* object : world.objects()) {
    if (const auto* sensor = object->getComponent<NPCSensor_Sight>()) {
      cones.push_back({object->transform().position(), sensor->GetEnemyAngle()});
    }
    if (object->getComponent<CapsuleCollider>()) {
      const Vector3 at = object->transform().position();
      cones.push_back({at, at.x * 11.0f - at.z * 5.0f});
    }
  }
  ViewConeLists once, twice;
  int clipped = 0;
  for (const auto& [at, heading] : cones) {
    SCOPED_TRACE(testing::Message() << "at " << at.x << ", " << at.y << ", " << at.z << " heading " << heading);
    EXPECT_EQ(NPCSensor_Sight::BuildFoV(physics, at, heading, quality, coneHeight, once), quality + 1);
    EXPECT_EQ(NPCSensor_Sight::BuildFoV(physics, at, heading, quality, coneHeight, twice,
                                        ConeEdgeRays::CastForEachQuad),
              2 * quality);
    EXPECT_TRUE(test::sameBits(once.vertices, twice.vertices));
    EXPECT_EQ(once.indices, twice.indices);
    EXPECT_TRUE(normalsAreRecalculated(once));
    for (std::size_t v = 1; v < once.vertices.size(); v += 4) clipped += once.vertices[v].y == at.y ? 1 : 0;
  }
  return clipped;
}

TEST(ClutteredCone, CastingSharedEdgesOnceBuildsTheMeshOfCastingEveryRay) {
  test::TestWorld w;
  w->loadSceneFileNow(test::fixture("scenes/cluttered.json"));
  // The level does clip: the comparison is not between two empty fans.
  EXPECT_GT(expectConesCastOnceMatchEveryRay(*w, {-27, 0, -27}, {27, 0, 27}, 0.3f), 1000);
}

// The quads are built four at a time: every remainder of the last block, and the largest cone.
TEST(ClutteredCone, EveryQualityBuildsTheMeshOfCastingEveryRay) {
  test::TestWorld w;
  w->loadSceneFileNow(test::fixture("scenes/cluttered.json"));
  for (int quality : {1, 2, 3, 4, 5, 7, 10, ConeQuality::maxConeQuality}) {
    SCOPED_TRACE(quality);
    EXPECT_GT(expectConesCastOnceMatchEveryRay(*w, {-27, 0, -27}, {27, 0, 27}, 0.3f, quality), 0);
  }
}

// Answers every ray that starts at x >= 0 with a hit where it starts, so that a cone at x = 0
// on the ground has far points pulled onto its near points: quads with a zero-area triangle or
// no area at all, whose normals are zero.
class PointBlankPhysics final : public Physics {
 public:
  PointBlankPhysics(World& world, Collider& anything) : Physics(world), anything_(anything) {}

  RaycastHit raycast(Vector3 origin, Vector3, float, LayerMask, TriggerQuery) override {
    RaycastHit hit;
    if (origin.x < 0.0f) return hit;
    hit.collider = &anything_;
    hit.point = origin;
    return hit;
  }
  void raycastFan(Vector3, std::span<const FanRay> rays, std::span<RaycastHit> hits, LayerMask mask,
                  TriggerQuery triggers) override {
    for (std::size_t i = 0; i < rays.size(); ++i) {
      hits[i] = raycast(rays[i].origin, rays[i].direction, rays[i].maxDistance, mask, triggers);
    }
  }
  std::vector<RaycastHit> sphereCastAll(Vector3, float, Vector3, float, LayerMask, TriggerQuery) override {
    return {};
  }
  void overlapSphereInto(std::vector<Collider*>& found, Vector3, float, LayerMask, TriggerQuery) override {
    found.clear();
  }
  void syncTransforms() override {}
  Vector3 gravity() const override { return Vector3(0.0f); }
  void setGravity(Vector3) override {}
  int colliderCount() const override { return 1; }
  void drawColliders(DebugDraw&) override {}

 private:
  Collider& anything_;
};

TEST_F(Cone, QuadsPulledOntoTheirNearEdgeGetTheZeroNormalsOfRecalculation) {
  PointBlankPhysics physics(*w, *w->find("Wall")->getComponent<Collider>());
  const Vector3 onTheGround{0.0f, 0.5f, 0.0f};
  for (int quality : {100, 7}) {
    SCOPED_TRACE(quality);
    ViewConeLists once, twice;
    NPCSensor_Sight::BuildFoV(physics, onTheGround, 30.0f, quality, 0.0f, once);
    NPCSensor_Sight::BuildFoV(physics, onTheGround, 30.0f, quality, 0.0f, twice,
                              ConeEdgeRays::CastForEachQuad);
    EXPECT_TRUE(test::sameBits(once.vertices, twice.vertices));
    EXPECT_TRUE(normalsAreRecalculated(once));
    int flat = 0, halfFlat = 0;
    for (std::size_t v = 0; v < once.normals.size(); v += 4) {
      const auto zero = [&](std::size_t k) { return once.normals[v + k] == Vector3(0.0f); };
      flat += zero(0) && zero(1) && zero(2) && zero(3) ? 1 : 0;
      halfFlat += zero(1) != zero(3) ? 1 : 0;
    }
    EXPECT_GT(flat, 0);
    EXPECT_GT(halfFlat, 0);
  }
}

// The benchmarks' level (200 turned walls) with 100 guards' capsules standing in it.
TEST(BenchLevelCone, CastingSharedEdgesOnceBuildsTheMeshOfCastingEveryRay) {
  test::TestWorld w;
  std::mt19937 random(7);
  bench::buildWallLevel(*w, random, 200, 360.0f);
  std::uniform_real_distribution<float> coordinate(-28.0f, 28.0f);
  for (int i = 0; i < 100; ++i) {
    GameObject& guard = w->createObject("guard");
    guard.transform().setPosition({coordinate(random), 0.0f, coordinate(random)});
    guard.addComponent<CapsuleCollider>().center = {0, 1, 0};
  }
  w.run(1);
  EXPECT_GT(expectConesCastOnceMatchEveryRay(*w, {-29, 0, -29}, {29, 0, 29}, 0.0f), 1000);
}

// Every scene of the build list, whatever format its levels come in, with its guards where they stand.
TEST(ShippedScenesCone, CastingSharedEdgesOnceBuildsTheMeshOfCastingEveryRay) {
  const std::vector<SceneEntry> scenes = loadBuildList(test::asset("scenes.json"));
  ASSERT_FALSE(scenes.empty());
  for (int index = 0; index < static_cast<int>(scenes.size()); ++index) {
    SCOPED_TRACE(scenes[static_cast<std::size_t>(index)].name);
    test::TestWorld w(1, scenes);
    w->loadSceneNow(index);
    w.run(2);
    Vector3 lo(1e9f), hi(-1e9f);
    for (GameObject* object : w->objects()) {
      if (!object->getComponent<Collider>()) continue;
      lo = glm::min(lo, object->transform().position());
      hi = glm::max(hi, object->transform().position());
    }
    if (lo.x > hi.x) continue;  // a menu: nothing to clip
    expectConesCastOnceMatchEveryRay(*w, lo, hi, 0.2f);
  }
}

TEST_F(Cone, TheDrawnConeIsTheFanCastRayByRay) {
  w.run(1);
  guard().transform().setEulerAngles({0.0f, 33.0f, 0.0f});
  w.run(1);
  ViewConeLists expected;
  NPCSensor_Sight::BuildFoV(w->service<Physics>(), guardAt, sensor().GetEnemyAngle(), 100, coneHeight, expected,
                            ConeEdgeRays::CastForEachQuad);
  EXPECT_TRUE(test::sameBits(drawnMesh().vertices, expected.vertices));
  EXPECT_EQ(drawnMesh().indices, expected.indices);
  Mesh recalculated;
  recalculated.vertices = expected.vertices;
  recalculated.indices = expected.indices;
  recalculated.recalculateNormals();
  EXPECT_TRUE(test::sameBits(drawnMesh().normals, recalculated.normals));
}

}  // namespace
}  // namespace furtif
