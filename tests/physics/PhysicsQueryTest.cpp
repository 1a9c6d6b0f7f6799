/*
 * Checks ray casts, sphere casts and sphere overlaps against known shapes, and then against
 * crowded random scenes. The first part asks for hand-worked names, distances and normals, and
 * covers when a change to a collider becomes visible: moves wait for syncTransforms() or a frame,
 * while switching a collider on or off shows at once. The random scenes have no written answers;
 * there one kind of query is compared with another that should agree with it. All random draws use
 * fixed seeds, and counts of hits guard against runs in which nothing was compared.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "platform/DebugDraw.h"
#include "platform/MeshCollider.h"
#include "tests/physics/PhysicsTestScene.h"
#include "tests/support/TestWorld.h"

namespace furtif {
namespace {

using test::nameOf;
using ::testing::ElementsAre;

constexpr float kTolerance = 1e-3f;

// A row of shapes along +z from the origin, one of each kind beside it, and a box on layer 2.
class PhysicsQuery : public ::testing::Test {
 protected:
  void SetUp() override {
    World& world = *w;
    // Stands in front of the box on a layer that a ray cast without a mask leaves out, so a query
    // that sees this box shows that its mask let the layer in.
    test::addBox(world, "ignored", {0, 0, 2}, {1, 1, 1}, layers::ignoreRaycast);
    test::addBox(world, "box", {0, 0, 5}, {1, 1, 1});
    test::addSphere(world, "sphere", {0, 0, 10}, 0.5f, 3);
    test::addCapsule(world, "capsule", {5, 0, 0}, 0.5f, 2.0f);
    // Spans x from 0.7 to 1.7, so a ray along the z axis passes it by while a sphere of radius 1
    // on the same axis catches its edge.
    test::addBox(world, "side", {1.2f, 0, 7}, {1, 1, 1}, 4);
    GameObject& turned = test::addBox(world, "turned", {10, 0, 10}, {1, 1, 1}).gameObject();
    turned.transform().setEulerAngles({0, 45, 0});
    GameObject& wall = world.createObject("mesh");
    wall.transform().setPosition({-5, 0, 0});
    auto& mesh = wall.addComponent<MeshCollider>();
    // A square of side 2 standing in the plane x = -5, made of two triangles that share a
    // diagonal. Their order of corners makes the normals point along +x, towards the origin.
    mesh.vertices = {{0, -1, -1}, {0, 1, -1}, {0, 1, 1}, {0, -1, 1}};
    mesh.triangles = {0, 1, 2, 0, 2, 3};
    // The shapes were placed and turned after creation; this brings the physics side up to date,
    // so tests can query without running a frame.
    physics().syncTransforms();
  }

  Physics& physics() { return w->service<Physics>(); }

  test::TestWorld w;
};

// One ray and what it should find. A miss is written as "none" with distance 0 and a zero normal,
// and the check then expects the hit point to be zero as well.
struct RayCase {
  const char* what;
  Vector3 origin;
  Vector3 direction;
  float maxDistance;
  LayerMask mask;
  const char* hit;
  float distance;
  Vector3 normal;
};

TEST_F(PhysicsQuery, RaycastFindsTheFirstColliderOnTheMaskedLayers) {
  // Distances are in world units even when the direction is not of length 1. For the turned box,
  // the edge facing the ray is at z = 10 - 0.707 when x = 10; the ray at x = 10.1 meets the face
  // 0.1 further on, at about 9.393, and the normal points halfway between +x and -z.
  const RayCase cases[] = {
      {"default layers skip layer 2", {0, 0, 0}, {0, 0, 1}, Physics::infinity, layers::defaultMask, "box", 4.5f,
       {0, 0, -1}},
      {"all layers see layer 2", {0, 0, 0}, {0, 0, 1}, Physics::infinity, layers::all, "ignored", 1.5f, {0, 0, -1}},
      {"max length short of the box", {0, 0, 0}, {0, 0, 1}, 4.4f, layers::defaultMask, "none", 0, {0, 0, 0}},
      {"max length reaching the box", {0, 0, 0}, {0, 0, 1}, 4.6f, layers::defaultMask, "box", 4.5f, {0, 0, -1}},
      {"mask of one layer", {0, 0, 0}, {0, 0, 1}, Physics::infinity, layers::bit(3), "sphere", 9.5f, {0, 0, -1}},
      {"unnormalised direction", {0, 0, 0}, {0, 0, 7}, Physics::infinity, layers::bit(3), "sphere", 9.5f,
       {0, 0, -1}},
      {"capsule side", {0, 0, 0}, {1, 0, 0}, Physics::infinity, layers::all, "capsule", 4.5f, {-1, 0, 0}},
      {"capsule cap from above", {5, 10, 0}, {0, -1, 0}, Physics::infinity, layers::all, "capsule", 9.0f, {0, 1, 0}},
      {"triangle mesh", {0, 0, 0}, {-1, 0, 0}, Physics::infinity, layers::all, "mesh", 5.0f, {1, 0, 0}},
      {"origin inside a collider ignores it", {0, 0, 5}, {0, 0, 1}, Physics::infinity, layers::defaultMask, "sphere",
       4.5f, {0, 0, -1}},
      {"rotated box face", {10.1f, 0, 0}, {0, 0, 1}, Physics::infinity, layers::all, "turned",
       10.1f - std::sqrt(0.5f), {std::sqrt(0.5f), 0, -std::sqrt(0.5f)}},
      {"nothing in the way", {0, 0, 0}, {0, 1, 0}, Physics::infinity, layers::all, "none", 0, {0, 0, 0}},
      {"zero direction", {0, 0, 0}, {0, 0, 0}, Physics::infinity, layers::all, "none", 0, {0, 0, 0}},
      {"empty mask", {0, 0, 0}, {0, 0, 1}, Physics::infinity, 0u, "none", 0, {0, 0, 0}},
  };
  for (const RayCase& c : cases) {
    SCOPED_TRACE(c.what);
    RaycastHit hit = physics().raycast(c.origin, c.direction, c.maxDistance, c.mask);
    EXPECT_EQ(nameOf(hit.collider), c.hit);
    EXPECT_NEAR(hit.distance, c.distance, kTolerance);
    EXPECT_NEAR(glm::length(hit.normal - c.normal), 0.0f, kTolerance);
    // The direction is normalised only when something was hit: the zero direction has no unit
    // vector, and using it would put NaN into the comparison.
    Vector3 expectedPoint = hit ? c.origin + glm::normalize(c.direction) * c.distance : Vector3(0.0f);
    EXPECT_NEAR(glm::length(hit.point - expectedPoint), 0.0f, kTolerance);
  }
}

TEST_F(PhysicsQuery, TriggersAreHitUnlessTheQueryIgnoresThem) {
  // The trigger's near face is at z = 2.5, before the box at 4.5, so which of the two is hit
  // depends only on how the query treats triggers.
  test::addBox(*w, "trigger", {0, 0, 3}, {1, 1, 1}).isTrigger = true;
  physics().syncTransforms();
  EXPECT_EQ(nameOf(physics().raycast({0, 0, 0}, {0, 0, 1}).collider), "trigger");
  EXPECT_EQ(nameOf(physics().raycast({0, 0, 0}, {0, 0, 1}, Physics::infinity, layers::defaultMask,
                                     TriggerQuery::Ignore)
                       .collider),
            "box");
}

// Turns hits into names without changing their order. Lists of colliders go through test::namesOf
// instead, which is why those calls are written with the prefix.
std::vector<std::string> namesOf(const std::vector<RaycastHit>& hits) {
  std::vector<std::string> names;
  for (const auto& hit : hits) names.push_back(nameOf(hit.collider));
  return names;
}

TEST_F(PhysicsQuery, SphereCastReturnsEveryHitNearestFirstWithStartOverlapsAtZero) {
  // This sphere lies inside the cast's radius before it has moved, so it is reported at distance
  // 0.
  test::addSphere(*w, "start", {0.5f, 0, 0}, 0.25f);
  physics().syncTransforms();
  auto hits = physics().sphereCastAll({0, 0, 0}, 1.0f, {0, 0, 1});
  ASSERT_THAT(namesOf(hits), ElementsAre("start", "box", "side", "sphere"));
  EXPECT_EQ(hits[0].distance, 0.0f);
  // With no travel there is no meaningful point of first touch, and the normal is the reverse of
  // the cast direction.
  EXPECT_NEAR(glm::length(hits[0].normal - Vector3(0, 0, -1)), 0.0f, kTolerance);
  // The distance is how far the sphere's centre travels, 4.5 less the radius of 1, while the hit
  // point lies on the box's face at 4.5.
  EXPECT_NEAR(hits[1].distance, 3.5f, kTolerance);
  EXPECT_NEAR(hits[1].point.z, 4.5f, kTolerance);
  // The sphere meets the side box on its front edge at x = 0.7, z = 6.5.
  EXPECT_NEAR(hits[2].distance, 6.5f - std::sqrt(1.0f - 0.49f), kTolerance);
  EXPECT_NEAR(hits[2].point.x, 0.7f, kTolerance);
  EXPECT_NEAR(hits[2].point.z, 6.5f, kTolerance);
  EXPECT_NEAR(hits[3].distance, 8.5f, kTolerance);
}

TEST_F(PhysicsQuery, SphereCastHonoursLengthMaskAndZeroRadius) {
  // The side box would be met at about 5.79 and the sphere at 8.5, so a length of 5 leaves only
  // the box, met at 3.5.
  EXPECT_THAT(namesOf(physics().sphereCastAll({0, 0, 0}, 1.0f, {0, 0, 1}, 5.0f)), ElementsAre("box"));
  EXPECT_THAT(namesOf(physics().sphereCastAll({0, 0, 0}, 1.0f, {0, 0, 1}, Physics::infinity, layers::all)),
              ElementsAre("ignored", "box", "side", "sphere"));
  // Radius 0 is a line: it misses the side box and passes through everything on the axis.
  EXPECT_THAT(namesOf(physics().sphereCastAll({0, 0, 0}, 0.0f, {0, 0, 1})), ElementsAre("box", "sphere"));
  // Started inside the box, a line reports it at 0.
  auto inside = physics().sphereCastAll({0, 0, 5}, 0.0f, {0, 0, 1});
  // The box comes first at distance 0. A ray cast from the same place ignores the shape it starts
  // in, so the two queries differ here.
  ASSERT_THAT(namesOf(inside), ElementsAre("box", "sphere"));
  EXPECT_EQ(inside[0].distance, 0.0f);
}

TEST_F(PhysicsQuery, SphereCastAgainstATriangleMesh) {
  auto hits = physics().sphereCastAll({0, 0, 0}, 0.5f, {-1, 0, 0}, Physics::infinity, layers::all);
  ASSERT_THAT(namesOf(hits), ElementsAre("mesh"));
  EXPECT_NEAR(hits[0].distance, 4.5f, 0.01f);
  // The centre is 0.2 from the mesh's plane and the radius is 0.5, so the sphere touches it before
  // moving, although the cast runs along the plane and not towards it.
  auto overlapping = physics().sphereCastAll({-4.8f, 0, 0}, 0.5f, {0, 1, 0}, 1.0f, layers::all);
  ASSERT_THAT(namesOf(overlapping), ElementsAre("mesh"));
  EXPECT_EQ(overlapping[0].distance, 0.0f);
}

TEST_F(PhysicsQuery, OverlapSphereListsEveryTouchingColliderInCreationOrder) {
  // This small sphere is wholly inside the box and far from its faces: a box counts as solid, not
  // as a shell.
  EXPECT_THAT(test::namesOf(physics().overlapSphere({0, 0, 5}, 0.1f)), ElementsAre("box"));
  // Reaches the layer-2 box (face at z 2.5), the box, the sphere (face at 9.5) and the side box.
  EXPECT_THAT(test::namesOf(physics().overlapSphere({0, 0, 6}, 3.6f)), ElementsAre("ignored", "box", "sphere", "side"));
  // Without a mask the overlap above also listed the layer-2 box, unlike a ray cast, whose default
  // mask leaves it out. That list was in order of creation too: the side box is nearer than the
  // sphere but comes after it.
  EXPECT_THAT(test::namesOf(physics().overlapSphere({0, 0, 6}, 3.6f, layers::defaultMask & ~layers::bit(4))),
              ElementsAre("box", "sphere"));
  EXPECT_TRUE(physics().overlapSphere({0, 50, 0}, 1.0f).empty());
  // The capsule's top is at y = 1 and this sphere reaches down to 0.9. The next one is off to the
  // side of the rounded end and above it, with a radius too small to reach.
  EXPECT_THAT(test::namesOf(physics().overlapSphere({5, 1.4f, 0}, 0.5f)), ElementsAre("capsule"));
  EXPECT_TRUE(physics().overlapSphere({5.5f, 1.4f, 0.5f}, 0.1f).empty());
  EXPECT_THAT(test::namesOf(physics().overlapSphere({-5.2f, 0.5f, 0.5f}, 0.3f)), ElementsAre("mesh"));
}

TEST_F(PhysicsQuery, HitNamesTheBodyAboveTheCollider) {
  GameObject& enemy = w->createObject("enemy");
  enemy.transform().setPosition({0, 0, -5});
  test::addBody(enemy, true);
  // The collider sits on a child and the kinematic body on its parent, so the hit has to name
  // both: the part that was struck and the object that owns the body.
  test::addBox(*w, "enemyPart", {0, 0, -5}, {1, 1, 1}, 0, &enemy.transform());
  physics().syncTransforms();

  RaycastHit withBody = physics().raycast({0, 0, 0}, {0, 0, -1});
  EXPECT_EQ(nameOf(withBody.collider), "enemyPart");
  ASSERT_NE(withBody.hitObject(), nullptr);
  EXPECT_EQ(withBody.hitObject()->name(), "enemy");
  EXPECT_EQ(withBody.transform(), &enemy.transform());

  RaycastHit withoutBody = physics().raycast({0, 0, 0}, {0, 0, 1});
  // With no body above the collider, hitObject() falls back to the collider's own object.
  EXPECT_EQ(withoutBody.rigidbody, nullptr);
  EXPECT_EQ(withoutBody.hitObject()->name(), "box");
}

TEST_F(PhysicsQuery, CollidersFollowMovesActivationAndDestruction) {
  GameObject& box = w->find("box")->transform().gameObject();
  box.transform().setPosition({0, 0, 3});
  // The query still answers for the old place, since a move of the transform is picked up only by
  // a sync or a frame.
  EXPECT_NEAR(physics().raycast({0, 0, 0}, {0, 0, 1}).distance, 4.5f, kTolerance) << "seen after a sync only";
  physics().syncTransforms();
  EXPECT_NEAR(physics().raycast({0, 0, 0}, {0, 0, 1}).distance, 2.5f, kTolerance);

  // The box is now 3 deep around z = 3, so its near face moves to 1.5. This time a frame is run
  // instead of calling the sync, and it must pick up the change just the same.
  box.transform().setLocalScale({1, 1, 3});
  w.run(1);
  EXPECT_NEAR(physics().raycast({0, 0, 0}, {0, 0, 1}).distance, 1.5f, kTolerance) << "scale reshapes";

  // From here to the second setEnabled there is neither a frame nor a sync: activation and
  // enabling have to take effect on the very next query.
  box.setActive(false);
  EXPECT_EQ(nameOf(physics().raycast({0, 0, 0}, {0, 0, 1}).collider), "sphere");
  box.setActive(true);
  EXPECT_EQ(nameOf(physics().raycast({0, 0, 0}, {0, 0, 1}).collider), "box");
  box.getComponent<BoxCollider>()->setEnabled(false);
  EXPECT_EQ(nameOf(physics().raycast({0, 0, 0}, {0, 0, 1}).collider), "sphere");
  box.getComponent<BoxCollider>()->setEnabled(true);
  // The size is multiplied by the scale still in force: 0.5 times 3 gives a depth of 1.5, which
  // puts the near face at 3 - 0.75 = 2.25.
  box.getComponent<BoxCollider>()->size = {1, 1, 0.5f};
  w.run(1);
  EXPECT_NEAR(physics().raycast({0, 0, 0}, {0, 0, 1}).distance, 2.25f, kTolerance)
      << "a size written at run time applies";

  // The destruction is carried out in the frame that follows, after which the reference to the box
  // must not be used.
  w->destroy(box);
  w.run(1);
  EXPECT_EQ(nameOf(physics().raycast({0, 0, 0}, {0, 0, 1}).collider), "sphere");
}

TEST_F(PhysicsQuery, EqualDistancesResolveByCreationOrder) {
  // Two identical boxes in the same place, on a layer nothing else uses, so only the rule for ties
  // can decide the order.
  test::addBox(*w, "twinA", {-3, 0, 20}, {1, 1, 1}, 5);
  test::addBox(*w, "twinB", {-3, 0, 20}, {1, 1, 1}, 5);
  physics().syncTransforms();
  EXPECT_EQ(nameOf(physics().raycast({-3, 0, 0}, {0, 0, 1}, Physics::infinity, layers::bit(5)).collider), "twinA");
  EXPECT_THAT(namesOf(physics().sphereCastAll({-3, 0, 0}, 0.2f, {0, 0, 1}, Physics::infinity, layers::bit(5))),
              ElementsAre("twinA", "twinB"));
}

}  // namespace
}  // namespace furtif

namespace furtif {
namespace {

TEST(PhysicsDebugDraw, CollidersDrawTheirOutlines) {
  test::TestWorld w;
  test::addBox(*w, "box", {0, 0, 0}, {2, 2, 2});
  test::addSphere(*w, "sphere", {5, 0, 0}, 1.0f).isTrigger = true;
  DebugDraw gizmos;
  w->drawGizmos(gizmos);
  ASSERT_FALSE(gizmos.lines().empty());
  int boxEdges = 0;
  for (const auto& line : gizmos.lines()) {
    // The corners of the box are about 1.73 from the origin, while the sphere's outline begins at
    // least 4 away, so the first test picks out the box's lines. The second keeps those of length
    // 2, its twelve edges.
    if (glm::length(line.from) < 2.0f && std::fabs(glm::length(line.to - line.from) - 2.0f) < 1e-4f) ++boxEdges;
    if (line.color == debug_colors::lightBlue) {
      EXPECT_NEAR(glm::length(line.from - Vector3(5, 0, 0)), 1.0f, 1e-4f);
    }
  }
  EXPECT_EQ(boxEdges, 12);
  DebugDraw all;
  w->service<Physics>().drawColliders(all);
  // Only the number of lines is compared: drawing through the world and through the physics
  // service must give outlines for the same colliders.
  EXPECT_EQ(all.lines().size(), gizmos.lines().size());
}

TEST(PhysicsMesh, BadTriangleIndicesAreLoggedAndIgnored) {
  test::TestWorld w;
  GameObject& object = w->createObject("broken");
  auto& mesh = object.addComponent<MeshCollider>();
  mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
  // There are three vertices, so index 7 points past the end. The mesh must then give no hits, and
  // the log must name the bad index.
  mesh.triangles = {0, 1, 7};
  w.run(1);
  EXPECT_FALSE(w->service<Physics>().raycast({0.2f, 1, 0.2f}, {0, -1, 0}));
  bool logged = false;
  for (const auto& line : w->log().lines()) logged = logged || line.find("triangle index 7") != std::string::npos;
  EXPECT_TRUE(logged);
  // Corners in this order give a normal that points up, towards the ray coming down from y = 1.
  // The new list must be taken up in a frame, with no need to add the component again.
  mesh.triangles = {0, 2, 1};
  w.run(1);
  EXPECT_NEAR(w->service<Physics>().raycast({0.2f, 1, 0.2f}, {0, -1, 0}).distance, 1.0f, 1e-4f) << "fixed at run time";
}

}  // namespace
}  // namespace furtif

namespace furtif {
namespace {

TEST(PhysicsTrees, StaticAndMovingCollidersComeAndGoBetweenQueries) {
  test::TestWorld w;
  Physics& physics = w->service<Physics>();
  BoxCollider& still = test::addBox(*w, "still", {0, 0, 5}, {1, 1, 1});
  // Asked right after creation with no sync in between: a new static collider can be found at
  // once.
  EXPECT_EQ(test::nameOf(physics.raycast({0, 0, 0}, {0, 0, 1}).collider), "still");
  GameObject& shot = test::addSphere(*w, "shot", {0, 0, 2}, 0.2f).gameObject();
  test::addBody(shot, true);
  physics.syncTransforms();
  EXPECT_EQ(test::nameOf(physics.raycast({0, 0, 0}, {0, 0, 1}).collider), "shot");
  // No frame or sync follows, so the query must already have dropped the shot and see the box
  // behind it.
  w->destroyImmediate(shot);
  EXPECT_EQ(test::nameOf(physics.raycast({0, 0, 0}, {0, 0, 1}).collider), "still");
  still.setEnabled(false);
  EXPECT_FALSE(physics.raycast({0, 0, 0}, {0, 0, 1}));
  EXPECT_TRUE(physics.overlapSphere({0, 0, 5}, 1.0f).empty());
  still.setEnabled(true);
  // Switching the box on again has to bring it back for the very next query, as switching it off
  // removed it from both rays and overlaps.
  EXPECT_EQ(test::namesOf(physics.overlapSphere({0, 0, 5}, 1.0f)), std::vector<std::string>{"still"});
  // A body attached later makes it a mover; its hits name the body.
  auto& body = test::addBody(still.gameObject(), true);
  physics.syncTransforms();
  EXPECT_EQ(physics.raycast({0, 0, 0}, {0, 0, 1}).rigidbody, &body);
}

}  // namespace
}  // namespace furtif

namespace furtif {
namespace {

// Sphere overlaps decide most colliders from the boxes around their shapes: every list must be
// what the exact tests alone give, which a sphere cast of no length reports (every collider the
// sphere overlaps at its origin, in creation order).
std::vector<Collider*> exactOverlaps(Physics& physics, Vector3 center, float radius, LayerMask mask,
                                     TriggerQuery triggers) {
  std::vector<Collider*> found;
  // The length of 0 leaves only shapes that overlap the sphere where it starts; the direction is
  // then of no importance but must not be zero.
  for (const RaycastHit& hit : physics.sphereCastAll(center, radius, {0, 0, 1}, 0.0f, mask, triggers)) {
    found.push_back(hit.collider);
  }
  return found;
}

void expectExact(Physics& physics, Vector3 center, float radius, LayerMask mask = layers::all,
                 TriggerQuery triggers = TriggerQuery::Collide) {
  SCOPED_TRACE(testing::Message() << center.x << ", " << center.y << ", " << center.z << " radius " << radius);
  // The lists hold pointers and are compared in order, so a wrong order fails as well as a missing
  // or extra collider. The trace gives the centre and radius of the query that failed.
  EXPECT_EQ(physics.overlapSphere(center, radius, mask, triggers),
            exactOverlaps(physics, center, radius, mask, triggers));
}

// Boxes turned about every axis, spheres, capsules lying and standing, kinematic movers, a mesh,
// triggers, on six layers; `count` past the scan's reach makes the trees walk instead.
void buildClutter(World& world, int count) {
  // A fixed seed gives the same clutter in each run with one library, but the standard leaves the
  // results of the distributions to the library. Tests built on this scene should therefore not
  // count on a particular place or size.
  std::mt19937 random(11);
  std::uniform_real_distribution<float> coordinate(-25.0f, 25.0f);
  std::uniform_real_distribution<float> size(0.1f, 4.0f);
  std::uniform_real_distribution<float> turn(0.0f, 360.0f);
  for (int i = 0; i < count; ++i) {
    // Heights are squeezed to between -2.5 and 2.5 so that the shapes crowd into a flat layer and
    // queries meet many of them.
    const Vector3 at{coordinate(random), coordinate(random) * 0.1f, coordinate(random)};
    // Kind and layer both follow from i, so they are linked: spheres (i = 2, 6, 10) fall on layers
    // 2, 0 and 4, capsules (i = 3, 7, 11) on 3, 1 and 5. Boxes use all six.
    const int layer = i % 6;
    Collider* collider = nullptr;
    switch (i % 4) {
      case 0:
      case 1: {
        BoxCollider& box = test::addBox(world, "box", at, {size(random), size(random), size(random)}, layer);
        box.transform().setEulerAngles({turn(random), turn(random), turn(random)});
        collider = &box;
        break;
      }
      case 2: collider = &test::addSphere(world, "sphere", at, size(random) * 0.5f, layer); break;
      case 3: {
        CapsuleCollider& capsule = test::addCapsule(world, "capsule", at, size(random) * 0.3f, size(random), layer);
        // Half the capsules are laid on their side and turned; the others stay upright.
        if (i % 8 == 3) capsule.transform().setEulerAngles({90, turn(random), 0});
        collider = &capsule;
        break;
      }
    }
    // Every seventh shape is a trigger and every fifth gets a kinematic body. As 5 and 7 share no
    // factor, some shapes are both, such as 0 and 35.
    collider->isTrigger = i % 7 == 0;
    if (i % 5 == 0) test::addBody(collider->gameObject(), true);
  }
  GameObject& wall = world.createObject("mesh");
  wall.transform().setPosition({3, 0, -4});
  auto& mesh = wall.addComponent<MeshCollider>();
  mesh.vertices = {{0, -1, -3}, {0, 2, -3}, {0, 2, 3}, {0, -1, 3}};
  mesh.triangles = {0, 1, 2, 0, 2, 3};
  world.service<Physics>().syncTransforms();
}

class ClutteredSphereOverlap : public ::testing::TestWithParam<int> {
 protected:
  // The clutter is built anew for each test and parameter, so a test may change colliders without
  // affecting the next one.
  ClutteredSphereOverlap() { buildClutter(*w, GetParam()); }
  Physics& physics() { return w->service<Physics>(); }
  test::TestWorld w;
};

TEST_P(ClutteredSphereOverlap, ListsWhatTheExactTestsFindForEveryFilter) {
  std::mt19937 random(3);
  std::uniform_real_distribution<float> coordinate(-30.0f, 30.0f);
  // The last mask is empty: both ways of asking must then agree on an empty list.
  const LayerMask masks[] = {layers::all, layers::defaultMask, layers::bit(1) | layers::bit(4), LayerMask{}};
  std::size_t found = 0;
  for (int query = 0; query < 40; ++query) {
    const Vector3 center{coordinate(random), coordinate(random) * 0.1f, coordinate(random)};
    // A radius of 0 asks about a single point, while 20 covers a large part of the clutter, so the
    // lists range from nearly empty to long.
    for (float radius : {0.0f, 0.7f, 4.0f, 20.0f}) {
      for (LayerMask mask : masks) {
        for (TriggerQuery triggers : {TriggerQuery::Collide, TriggerQuery::Ignore}) {
          expectExact(physics(), center, radius, mask, triggers);
        }
      }
      found += physics().overlapSphere(center, radius).size();
    }
  }
  // Two empty lists are also equal. This total shows that the comparisons above had real results
  // to work on.
  EXPECT_GT(found, 2000u);
}

TEST_P(ClutteredSphereOverlap, MovedCollidersAndChangedFiltersAreSeen) {
  // The shapes' centres lie within about 36 units of the origin, so this radius takes in
  // everything. Those with a body are then removed, leaving the still colliders that the changes
  // below are meant for.
  std::vector<Collider*> all = physics().overlapSphere({0, 0, 0}, 100.0f);
  std::erase_if(all, [](Collider* c) { return c->attachedRigidbody() != nullptr; });
  ASSERT_GT(all.size(), 20u);
  // A still collider turns trigger, another changes layer, a third moves (and so becomes a mover).
  all[0]->isTrigger = !all[0]->isTrigger;
  // Layer 7 is used by nothing else in the clutter, so leaving it out of the mask must remove just
  // this collider.
  all[1]->gameObject().setLayer(7);
  // The new place is close to the centre of the queries below, so even the smallest radius of 1
  // should find the collider there.
  all[2]->transform().setPosition({0.5f, 0.2f, 0.3f});
  physics().syncTransforms();
  for (float radius : {1.0f, 20.0f, 100.0f}) {
    expectExact(physics(), {0.4f, 0.2f, 0.3f}, radius, layers::all, TriggerQuery::Ignore);
    expectExact(physics(), {0.4f, 0.2f, 0.3f}, radius, ~layers::bit(7));
  }
  const std::vector<Collider*> unmasked = physics().overlapSphere({0, 0, 0}, 100.0f, ~layers::bit(7));
  // The comparisons with the sphere cast would pass if both queries missed the layer change in the
  // same way, so the result is also checked directly.
  EXPECT_EQ(std::count(unmasked.begin(), unmasked.end(), all[1]), 0);
}

// Each test runs once with 150 shapes and once with 700. The two counts must stay on either side
// of the point where the trees stop scanning their lists, or one of the two ways goes untested.
INSTANTIATE_TEST_SUITE_P(ScannedAndWalked, ClutteredSphereOverlap, ::testing::Values(150, 700));

// A ray's hit is the nearest of every exact hit along it (a cast of no radius lists them all,
// nearest first, ties in creation order), whether the trees scan their lists or are walked.
class ClutteredRaycast : public ClutteredSphereOverlap {};

TEST_P(ClutteredRaycast, FindsTheNearestExactHitForEveryFilter) {
  std::mt19937 random(5);
  std::uniform_real_distribution<float> coordinate(-30.0f, 30.0f);
  const LayerMask masks[] = {layers::all, layers::defaultMask, layers::bit(1) | layers::bit(4), LayerMask{}};
  int hits = 0, compared = 0;
  for (int query = 0; query < 150; ++query) {
    const Vector3 origin{coordinate(random), coordinate(random) * 0.1f, coordinate(random)};
    // The direction is nearly level so that the ray stays within the flat layer of shapes. It is
    // not normalised, and both queries are given the same value.
    const Vector3 direction{coordinate(random), coordinate(random) * 0.05f, coordinate(random)};
    for (float reach : {5.0f, 40.0f, Physics::infinity}) {
      for (LayerMask mask : masks) {
        for (TriggerQuery triggers : {TriggerQuery::Collide, TriggerQuery::Ignore}) {
          const std::vector<RaycastHit> all = physics().sphereCastAll(origin, 0.0f, direction, reach, mask, triggers);
          // From inside a shape a ray does not hit it, while the cast lists it at 0: left out.
          if (!all.empty() && all.front().distance == 0.0f) continue;
          const RaycastHit hit = physics().raycast(origin, direction, reach, mask, triggers);
          ++compared;
          SCOPED_TRACE(testing::Message() << "query " << query << " reach " << reach << " mask " << mask.bits);
          // This check ends the test on a mismatch, because the lines after it read the first
          // element of the list and rely on there being one whenever the ray hit.
          ASSERT_EQ(hit.collider, all.empty() ? nullptr : all.front().collider);
          if (!hit) continue;
          ++hits;
          // Exact equality, not a tolerance: both queries are expected to arrive at the same
          // number for the same shape.
          EXPECT_EQ(hit.distance, all.front().distance);
        }
      }
    }
  }
  // Up to 3600 comparisons are possible (150 rays, 3 lengths, 4 masks, 2 trigger settings), less
  // those skipped for starting inside a shape. Both limits make sure that enough remained to mean
  // something.
  EXPECT_GT(compared, 2500);
  EXPECT_GT(hits, 400);
}

// ClutteredRaycast has its own list of counts, and only its own tests run with it; those of the
// class it derives from are not repeated.
INSTANTIATE_TEST_SUITE_P(ScannedAndWalked, ClutteredRaycast, ::testing::Values(100, 700));

// Radii a hair's breadth from touching, on each side and within the margin the shortcuts keep:
// only the exact tests may decide them.
TEST(SphereOverlapBoundary, RadiiAtTheEdgeOfEachShapeAreDecidedExactly) {
  test::TestWorld w;
  Physics& physics = w->service<Physics>();
  test::addBox(*w, "box", {10, 0, 0}, {2, 2, 2});
  GameObject& turned = test::addBox(*w, "turned", {0, 0, 10}, {2, 2, 2}).gameObject();
  // Turned by 45 degrees, the box points an edge at the origin, at 10 less half its diagonal of
  // 2.83, or about 8.586.
  turned.transform().setEulerAngles({0, 45, 0});
  test::addSphere(*w, "sphere", {-10, 0, 0}, 1.0f);
  test::addCapsule(*w, "capsule", {0, 0, -10}, 0.5f, 3.0f);
  // So small that its box lies within the margin of the sphere that just misses it, and off the
  // axes, where that sphere's box takes it in.
  const float diagonal = 9.0f / std::sqrt(2.0f);
  test::addSphere(*w, "speck", {diagonal, diagonal, 0}, 1e-4f);
  physics.syncTransforms();
  struct Edge {
    const char* what;
    Vector3 center;
    float touching;  // the radius at which the sphere just touches it
  };
  // Each radius follows from the layout: the box's face is at x = 9, and its corner (11, 1, 1) is
  // 2 away from (13, 3, 3) on each axis, giving the root of 12. The capsule is 3 high, so its top
  // is at y = 1.5, which is 2.5 below the centre at y = 4.
  const Edge edges[] = {
      {"box face", {0, 0, 0}, 9.0f},
      {"box corner", {13, 3, 3}, std::sqrt(12.0f)},
      {"turned box edge", {0, 0, 0}, 10.0f - std::sqrt(2.0f)},
      {"sphere", {0, 0, 0}, 9.0f},
      {"capsule side", {0, 0, 0}, 9.5f},
      {"capsule end", {0, 4, -10}, 2.5f},
      {"inside the box", {10, 0.5f, 0}, 0.0f},
      {"speck", {0, 0, 0}, glm::length(Vector3(diagonal, diagonal, 0)) - 1e-4f},
  };
  for (const Edge& edge : edges) {
    SCOPED_TRACE(edge.what);
    // Near a radius of 9, neighbouring float values are about 1e-6 apart, so the smallest offsets
    // move the radius by a single step.
    for (float offset : {-0.05f, -2e-3f, -1e-4f, -1e-6f, 0.0f, 1e-6f, 1e-4f, 2e-3f, 0.05f}) {
      const float radius = edge.touching + offset;
      // For the centre inside the box the touching radius is 0, so the four negative offsets would
      // give negative radii and are left out.
      if (radius >= 0.0f) expectExact(physics, edge.center, radius);
    }
  }
  // Far from touching, the answers themselves.
  EXPECT_THAT(test::namesOf(physics.overlapSphere({0, 0, 0}, 9.05f)), ElementsAre("box", "turned", "sphere", "speck"));
  // Only the turned box, at about 8.586, is within this radius; the box, the sphere and the speck
  // are about 9 away and the capsule 9.5. An infinite radius must list all five.
  EXPECT_THAT(test::namesOf(physics.overlapSphere({0, 0, 0}, 8.95f)), ElementsAre("turned"));
  EXPECT_TRUE(physics.overlapSphere({0, 0, 0}, 8.5f).empty());
  EXPECT_EQ(physics.overlapSphere({0, 0, 0}, Physics::infinity).size(), 5u);
}

}  // namespace
}  // namespace furtif
