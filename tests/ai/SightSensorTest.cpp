// The sight pass in a real physics world (tests/fixtures/scenes/sight.json): an eye at (0, 1, 0)
// reporting to a guard far away, the player (layer 8) 10 in front of it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "ai/NPCSensor_Sight.h"
#include "ai/NPC_Enemy.h"
#include "engine/scene/SceneError.h"
#include "platform/BoxCollider.h"
#include "platform/CapsuleCollider.h"
#include "platform/World.h"
#include "tests/support/TestWorld.h"

namespace furtif {
namespace {

using ::testing::HasSubstr;

constexpr Color idle{0.2f, 0.8f, 0.3f, 0.5f};
constexpr Color attack{1.0f, 0.0f, 0.0f, 0.5f};
constexpr Color pureGreen{0.0f, 1.0f, 0.0f, 1.0f};

struct SightLevel {
  // Loads the scene and runs its first frame with the player out of every sensor's sight; the
  // eye then faces +z again (start turned it) and the player stands 10 in front of it.
  SightLevel() {
    w->loadSceneFileNow(test::fixture("scenes/sight.json"));
    player().transform().setPosition({0, 1, -15});
    w.run(1);
    eye().transform().setRotation(Quaternion(1.0f, 0.0f, 0.0f, 0.0f));
    placePlayerAt(0.0);
  }

  GameObject& object(const char* path) {
    GameObject* found = w->find(path);
    EXPECT_NE(found, nullptr) << path;
    return *found;
  }
  GameObject& eye() { return object("Eye"); }
  GameObject& player() { return object("Player"); }
  NPCSensor_Sight& sensor(const char* path = "Eye") { return *object(path).getComponent<NPCSensor_Sight>(); }
  NPC_Enemy& guard(const char* path = "Guard") { return *object(path).getComponent<NPC_Enemy>(); }
  Color coneColor(const char* path = "Eye") { return sensor(path).material->color(); }
  bool guardSawPlayer(const char* path = "Guard") { return guard(path).target() == player().transform().position(); }

  // The player 10 from the eye, `degrees` from its forward direction, at the eye's height.
  void placePlayerAt(double degrees) {
    const double radians = degrees * 3.14159265358979323846 / 180.0;
    player().transform().setPosition(
        {static_cast<float>(10.0 * std::sin(radians)), 1.0f, static_cast<float>(10.0 * std::cos(radians))});
  }
  GameObject& addBox(const char* name, Vector3 position, Vector3 size, Transform* parent = nullptr) {
    GameObject& box = w->createObject(name, parent);
    box.transform().setPosition(position);
    box.addComponent<BoxCollider>().size = size;
    return box;
  }

  test::TestWorld w;
};

class SightPass : public ::testing::Test, protected SightLevel {};

TEST(SightAngle, ThePlayerExactlyOnTheEdgeMeasuresTheEdge) {
  EXPECT_EQ(angleBetween({8.660254f, 0.0f, -5.0f}, axis::forward), 120.0f);
  EXPECT_EQ(angleBetween(axis::forward, -axis::forward), 180.0f);
  EXPECT_EQ(angleBetween(Vector3(0.0f), axis::forward), 0.0f);
}

struct AngleCase {
  double degrees;
  bool seen;
};

TEST(Sight, SeesThePlayerOnlyStrictlyInside120DegreesEitherSide) {
  const AngleCase cases[] = {{0, true}, {119.9, true}, {-119.9, true}, {120, false}, {-120, false}, {150, false}};
  for (const AngleCase& c : cases) {
    SCOPED_TRACE(c.degrees);
    SightLevel l;
    l.placePlayerAt(c.degrees);
    l.w.run(1);
    EXPECT_EQ(l.guardSawPlayer(), c.seen);
    EXPECT_EQ(l.guard().state() == NPC_EnemyState::INSPECT, c.seen);
    EXPECT_EQ(l.coneColor(), c.seen ? attack : idle);
  }
}

struct BlockCase {
  const char* name;
  std::function<void(SightLevel&)> arrange;
  bool seen;
};

TEST(Sight, OnlyARayThatFirstMeetsThePlayersOwnObjectSees) {
  const BlockCase cases[] = {
      {"clear line", [](SightLevel&) {}, true},
      {"player's layer not in the mask", [](SightLevel& t) { t.sensor().hitTestMask = layers::bit(0); }, false},
      {"a wall between", [](SightLevel& t) { t.addBox("Wall", {0, 1, 5}, {4, 4, 0.2f}); }, false},
      {"a wall on a layer the mask leaves out",
       [](SightLevel& t) { t.addBox("Glass", {0, 1, 5}, {4, 4, 0.2f}).setLayer(9); }, true},
      // The eye is 2 above the sensor and aims at the player's position: a wall lower than
      // the player's head still hides a player standing right behind it.
      {"a low wall just in front", [](SightLevel& t) { t.addBox("Low", {0, 0.75f, 9.0f}, {4, 1.5f, 0.2f}); }, false},
      {"the player's own child in the way",
       [](SightLevel& t) { t.addBox("Shield", {0, 1, 8.8f}, {2, 2, 0.2f}, &t.player().transform()); }, false},
  };
  for (const BlockCase& c : cases) {
    SCOPED_TRACE(c.name);
    SightLevel t;
    c.arrange(t);
    t.w.run(1);
    EXPECT_EQ(t.guardSawPlayer(), c.seen);
  }
}

TEST_F(SightPass, TheLastColliderOfTheQueryDecidesTheColour) {
  w.run(1);
  EXPECT_TRUE(guardSawPlayer());
  EXPECT_EQ(coneColor(), attack);
  // A collider made after the player comes after it in the query: the guard still sees the
  // player, the cone shows idle.
  addBox("Crate", {5, 0.5f, -5}, {1, 1, 1});
  player().transform().setPosition({1, 1, 10});
  w.run(1);
  EXPECT_TRUE(guardSawPlayer());
  EXPECT_EQ(coneColor(), idle);
}

TEST_F(SightPass, TheConeIsPureGreenUntilAPassFindsACollider) {
  w.run(3);
  EXPECT_EQ(coneColor("Lonely"), pureGreen);
  object("Lonely").transform().setPosition({0, 1, 30});
  w.run(1);
  EXPECT_EQ(coneColor("Lonely"), idle);
}

TEST_F(SightPass, ASensorWithoutAGuardSaysSoOnceAndStillWatches) {
  w.run(5);
  int warnings = 0;
  for (const std::string& line : w->log().lines()) {
    if (line.find("'Lonely'") != std::string::npos && line.find("no NPC_Enemy") != std::string::npos) ++warnings;
  }
  EXPECT_EQ(warnings, 1);
  GameObject& lonely = object("Lonely");
  lonely.transform().setPosition({0, 1, 5});
  lonely.transform().setRotation(Quaternion(1.0f, 0.0f, 0.0f, 0.0f));
  w.run(1);
  EXPECT_EQ(coneColor("Lonely"), attack);
}

TEST_F(SightPass, ASensorOnAChildReportsToTheGuardNamedByNpcBase) {
  object("ChildGuard/Sensor").transform().setRotation(Quaternion(1.0f, 0.0f, 0.0f, 0.0f));
  player().transform().setPosition({30, 1, 38});
  w.run(1);
  EXPECT_TRUE(guardSawPlayer("ChildGuard"));
  EXPECT_EQ(guard("ChildGuard").state(), NPC_EnemyState::INSPECT);
  EXPECT_FALSE(guardSawPlayer("Guard"));
}

TEST_F(SightPass, ASightingDuringAnAttackMovesTheTargetOnly) {
  guard().SetState(NPC_EnemyState::ATTACK);
  w.run(1);
  EXPECT_TRUE(guardSawPlayer());
  EXPECT_EQ(guard().state(), NPC_EnemyState::ATTACK);
}

TEST(SightScene, AConeQualityOutsideItsRangeIsRefusedWithItsPlace) {
  for (const char* quality : {"-1", "1001", "2.5"}) {
    SCOPED_TRACE(quality);
    test::TestWorld w;
    const auto file = test::writeFile(w.folder, "bad.json",
                                      std::string(R"({"objects": [{"name": "Eye", "components": [)"
                                                  R"({"type": "NPCSensor_Sight", "fields": {"quality": )") +
                                          quality + "}}]}]}");
    try {
      w->loadSceneFileNow(file);
      FAIL() << "loaded a cone of quality " << quality;
    } catch (const SceneError& e) {
      EXPECT_EQ(e.where(), "objects[0].components[0].fields.quality");
    }
  }
}

}  // namespace
}  // namespace furtif

namespace furtif {
namespace {

// Eyes at the top of the guard's own capsule (height 2 over its feet) see out of it, whatever
// the capsule's layer.
TEST_F(SightPass, AGuardsOwnCapsuleDoesNotHideThePlayer) {
  GameObject& body = w->createObject("Body");
  body.transform().setPosition({0, 1, 0});
  auto& capsule = body.addComponent<CapsuleCollider>();
  capsule.center = {0, 1, 0};
  capsule.radius = 0.5f;
  capsule.height = 2.0f;
  Transform& eyes = eye().transform();
  eyes.setParent(&body.transform());
  eyes.setLocalPosition({0, 0, 0});
  w.run(1);
  EXPECT_TRUE(guardSawPlayer());
}

}  // namespace
}  // namespace furtif
