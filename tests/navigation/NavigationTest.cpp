/*
 * Drives navigation end to end: a small world of boxes is baked into a walkable mesh, agents are
 * given destinations, and frames are stepped at a fixed rate while their positions are sampled.
 * The bake has to come after the colliders are placed and before any agent is sent off. Tests
 * check results by measured distance on the ground plane, with tolerances for radius and braking.
 * Later parts cover settings read from JSON or a scene file, large crowds, and the repeatability
 * of a scene that mixes agents with physics bodies.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/NavMeshAgent.h"
#include "platform/Navigation.h"
#include "tests/physics/PhysicsTestScene.h"
#include "tests/support/TestWorld.h"

namespace furtif {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

// Height is left out, so a small difference between an agent's y and its destination's y does not
// count as distance still to go. Tests that care about height check y on its own.
float flatDistance(Vector3 a, Vector3 b) { return glm::length(Vector2(a.x - b.x, a.z - b.z)); }

// A 20 x 20 floor with a 12-wide wall across its middle (z = 0).
class Navigation_ : public ::testing::Test {
 protected:
  void SetUp() override {
    // The floor is 1 thick and centred at y = -0.5, which puts its top at y = 0. The wall spans x
    // from -6 to 6 and z from -0.25 to 0.25, so on a floor reaching to 10 there is a gap 4 wide at
    // either end.
    test::addBox(*w, "floor", {0, -0.5f, 0}, {20, 1, 20});
    test::addBox(*w, "wall", {0, 1, 0}, {12, 2, 0.5f});
    // Baking comes last because the mesh is made from the colliders that exist at this moment; a
    // box added later would need another bake.
    navigation().bake();
  }

  Navigation& navigation() { return w->service<Navigation>(); }

  NavMeshAgent& agent(const std::string& name, Vector3 at) {
    GameObject& object = w->createObject(name);
    // The position is set before the agent component is added, so the agent starts here and no
    // test begins with a move that counts as a warp.
    object.transform().setPosition(at);
    return object.addComponent<NavMeshAgent>();
  }

  // Runs until the agent is within `reach` of its destination or `maxFrames` pass.
  int walk(NavMeshAgent& a, int maxFrames, float reach = 0.2f) {
    for (int i = 0; i < maxFrames; ++i) {
      w.run(1, kFrame);
      // Distance is tested after the frame has run, so the smallest result is 1 even for an agent
      // that is already there. Arriving on the last frame and running out of frames both return
      // maxFrames, which is why callers check the position themselves.
      if (flatDistance(a.transform().position(), a.destination()) <= reach) return i + 1;
    }
    return maxFrames;
  }

  test::TestWorld w;
};

TEST_F(Navigation_, BakesFromStaticCollidersAndLogsTheTime) {
  EXPECT_TRUE(navigation().hasNavMesh());
  EXPECT_GT(navigation().polygonCount(), 0);
  EXPECT_GT(navigation().lastBakeMilliseconds(), 0.0);
  ASSERT_FALSE(w->log().timings().empty());
  EXPECT_THAT(w->log().timings().back(), ::testing::HasSubstr("navigation: baked"));
  EXPECT_THAT(w->log().timings().back(), ::testing::HasSubstr("from 2 static colliders"));
}

TEST_F(Navigation_, AgentWalksAroundTheWallToItsDestination) {
  NavMeshAgent& a = agent("guard", {0, 0, -5});
  // The way round one end of the wall is about 16 units, under three seconds at this speed, while
  // the 600 frames below allow ten.
  a.speed = 6.0f;
  ASSERT_TRUE(a.setDestination({0, 0, 5}));
  EXPECT_NEAR(flatDistance(a.destination(), {0, 0, 5}), 0.0f, 0.05f);
  float widest = 0.0f;
  // The loop is written out instead of calling walk() because the largest sideways distance must
  // be sampled on every frame. Taking the absolute x lets the agent choose either end of the wall.
  for (int i = 0; i < 600 && flatDistance(a.transform().position(), a.destination()) > 0.2f; ++i) {
    w.run(1, kFrame);
    widest = std::max(widest, std::fabs(a.transform().position().x));
  }
  EXPECT_LE(flatDistance(a.transform().position(), {0, 0, 5}), 0.2f);
  EXPECT_GE(widest, 6.0f) << "went round the end of the wall";
  EXPECT_NEAR(a.remainingDistance(), 0.0f, 0.25f);
  EXPECT_NEAR(a.transform().position().y, 0.0f, 0.02f) << "stands on the floor";
}

TEST_F(Navigation_, OffMeshDestinationsAreProjectedOntoTheReachableMesh) {
  NavMeshAgent& a = agent("guard", {0, 0, -5});
  // Beyond the floor's edge: the nearest point lies inside the edge, by the agent radius.
  ASSERT_TRUE(a.setDestination({0, 0, 30}));
  // The floor ends at z = 10 and the radius takes off 0.5, so about 9.5 is expected. The bounds
  // accept 9.1 to 9.6, the wider side being inward.
  EXPECT_GT(a.destination().z, 10.0f - 0.5f - 0.4f);
  EXPECT_LT(a.destination().z, 10.0f - 0.5f + 0.1f);
  EXPECT_NEAR(a.destination().y, 0.0f, 0.02f);
  // Inside the wall: somewhere on the floor beside it, not on top of it.
  ASSERT_TRUE(a.setDestination({3, 0, 0}));
  EXPECT_NEAR(a.destination().y, 0.0f, 0.02f);
  // Half the wall's thickness (0.25) plus the radius (0.5) puts the mesh edge at 0.75 from the
  // middle; 0.25 of tolerance brings the limit down to 0.5. A point on top of the wall would have
  // y near 2 and fail the check above.
  EXPECT_GE(std::fabs(a.destination().z), 0.25f + 0.5f - 0.25f);
  walk(a, 600);
  EXPECT_LE(flatDistance(a.transform().position(), a.destination()), 0.2f);
  // Far from any mesh.
  EXPECT_TRUE(navigation().samplePosition({0, 0, 0}, 0.5f) == std::nullopt);
  // The same search distance succeeds on open floor. At the origin the mesh only begins about 0.75
  // away, beyond the 0.5 allowed, so that search comes back empty.
  EXPECT_TRUE(navigation().samplePosition({0, 0, -5}, 0.5f).has_value());
}

TEST_F(Navigation_, StoppedAgentKeepsItsPathAndGoesOnWhenResumed) {
  NavMeshAgent& a = agent("guard", {-8, 0, -5});
  a.setDestination({8, 0, -5});
  w.run(30, kFrame);
  a.stop();
  // A full second passes before the position is noted, so that the distance covered while braking
  // is not taken for drift.
  w.run(60, kFrame);
  Vector3 held = a.transform().position();
  w.run(30, kFrame);
  EXPECT_LT(flatDistance(a.transform().position(), held), 0.01f) << "at rest";
  EXPECT_LT(glm::length(a.velocity()), 0.01f);
  EXPECT_TRUE(a.hasPath());
  // The trip is 16 units long and was stopped after half a second, so much of it must remain. A
  // stop that dropped the path would lose this distance as well as hasPath().
  EXPECT_GT(a.remainingDistance(), 5.0f);
  a.resume();
  walk(a, 600);
  EXPECT_LE(flatDistance(a.transform().position(), {8, 0, -5}), 0.2f);
}

TEST_F(Navigation_, SpeedIsRespectedAndForwardFollowsTheMotion) {
  NavMeshAgent& a = agent("guard", {-9, 0, -5});
  a.speed = 3.0f;
  // At this rate the agent reaches 3 units per second in about two frames. The 30 frames run
  // before measuring therefore leave it at a steady speed, and the 18-unit trip is long enough
  // that it does not slow for arrival within the test.
  a.acceleration = 100.0f;
  a.angularSpeed = 720.0f;
  a.setDestination({9, 0, -5});
  w.run(30, kFrame);
  Vector3 from = a.transform().position();
  float fastest = 0.0f;
  // Sixty frames make one second, so the distance covered is also the average speed. The top speed
  // is sampled on each frame because an average would hide a short burst.
  for (int i = 0; i < 60; ++i) {
    w.run(1, kFrame);
    fastest = std::max(fastest, glm::length(a.velocity()));
  }
  float average = flatDistance(a.transform().position(), from);  // over one second
  EXPECT_NEAR(average, 3.0f, 0.3f);
  EXPECT_LE(fastest, 3.0f * 1.05f);
  // A forward x above 0.95 means within about 18 degrees of the +x axis.
  EXPECT_GT(a.transform().forward().x, 0.95f) << "faces +x, where it walks";
}

TEST_F(Navigation_, SetVelocityOverridesTheCurrentMotion) {
  NavMeshAgent& a = agent("guard", {-9, 0, -5});
  a.setDestination({9, 0, -5});
  w.run(60, kFrame);
  // Makes sure there is motion to cancel: at more than 1 unit per second a single frame would
  // carry the agent over 0.016 units, more than the 0.01 allowed below.
  ASSERT_GT(glm::length(a.velocity()), 1.0f);
  a.stop();
  // stop() alone lets the agent brake over some frames; writing a zero velocity as well must hold
  // it from the very next one.
  a.setVelocity(Vector3(0.0f));
  Vector3 held = a.transform().position();
  w.run(1, kFrame);
  EXPECT_LT(flatDistance(a.transform().position(), held), 0.01f);
}

TEST_F(Navigation_, AgentsCrossingPathsKeepApart) {
  NavMeshAgent& a = agent("a", {-8, 0, -5});
  // Starting 0.1 off the other agent's line keeps the meeting from being perfectly head-on.
  NavMeshAgent& b = agent("b", {8, 0, -5.1f});
  a.setDestination({8, 0, -5});
  b.setDestination({-8, 0, -5});
  float closest = 1e9f;
  for (int i = 0; i < 400; ++i) {
    w.run(1, kFrame);
    closest = std::min(closest, flatDistance(a.transform().position(), b.transform().position()));
  }
  // A tenth of the combined radii is allowed as overlap, and the closest approach over the whole
  // run is what counts, not the final distance.
  EXPECT_GE(closest, (a.radius + b.radius) * 0.9f);
  EXPECT_LE(flatDistance(a.transform().position(), {8, 0, -5}), 0.5f);
  EXPECT_LE(flatDistance(b.transform().position(), {-8, 0, -5}), 0.5f);
}

// Two ranks of 14 guards change places through each other in the open half of the room: at no
// frame does one stand inside another (beyond the crowd's settling of a few percent).
TEST_F(Navigation_, TwoRanksCrossingThroughEachOtherNeverOverlap) {
  std::vector<NavMeshAgent*> agents;
  for (int i = 0; i < 28; ++i) {
    // Each rank spans x from -8.5 to 8.4 in steps of 1.3, and both ranks use the same x values, 7
    // units apart in z.
    const float x = -8.5f + static_cast<float>(i % 14) * 1.3f;
    const float z = i < 14 ? -8.5f : -1.5f;
    agents.push_back(&agent("guard" + std::to_string(i), {x, 0, z}));
  }
  for (int i = 0; i < 28; ++i) {
    // Destinations are given only once all guards exist. Negating x as well as swapping ranks
    // makes the paths cross sideways too: guard 0 goes from (-8.5, -8.5) to (8.5, -1.5), while
    // guard 13 goes from x = 8.4 to -8.4.
    const Vector3 from = agents[static_cast<std::size_t>(i)]->transform().position();
    agents[static_cast<std::size_t>(i)]->setDestination({-from.x, 0, i < 14 ? -1.5f : -8.5f});
  }
  float closest = 1e9f;
  for (int frame = 0; frame < 900; ++frame) {
    w.run(1, kFrame);
    for (std::size_t i = 0; i < agents.size(); ++i) {
      for (std::size_t j = i + 1; j < agents.size(); ++j) {
        // Dividing by the combined radii gives 1 for two agents that just touch, so the 0.9 below
        // allows a tenth of overlap whatever the radii are. There are 378 pairs to compare in each
        // frame.
        closest = std::min(closest, flatDistance(agents[i]->transform().position(), agents[j]->transform().position()) /
                                        (agents[i]->radius + agents[j]->radius));
      }
    }
  }
  EXPECT_GE(closest, 0.9f);
  int arrived = 0;
  for (NavMeshAgent* a : agents) arrived += a->remainingDistance() < 1.0f ? 1 : 0;
  // Two of the 28 may still be short of their places, as the crowd can hold a few back; the
  // overlap check above allows no such exceptions.
  EXPECT_GE(arrived, 26);
}

TEST_F(Navigation_, MovingTheObjectByHandWarpsTheAgent) {
  NavMeshAgent& a = agent("guard", {-5, 0, -5});
  a.setDestination({-5, 0, 5});
  w.run(10, kFrame);
  a.transform().setPosition({5, 0, -5});
  w.run(1, kFrame);
  // The agent may already have walked on for one frame from its new place, hence 0.3 rather than
  // an exact match.
  EXPECT_LT(flatDistance(a.transform().position(), {5, 0, -5}), 0.3f);
  walk(a, 600);
  EXPECT_LE(flatDistance(a.transform().position(), {-5, 0, 5}), 0.2f) << "keeps its destination";
}

TEST_F(Navigation_, TimeScaleZeroHoldsAgents) {
  NavMeshAgent& a = agent("guard", {-5, 0, -5});
  a.setDestination({5, 0, -5});
  w.run(10, kFrame);
  w->time().setTimeScale(0.0f);
  // The position is taken while the agent is under way, and the comparison below is exact: with no
  // time passing it may not move by even a rounding error.
  Vector3 held = a.transform().position();
  w.run(30, kFrame);
  EXPECT_EQ(a.transform().position(), held);
}

TEST_F(Navigation_, PathQueryGoesAroundTheWall) {
  auto corners = navigation().calculatePath({0, 0, -5}, {0, 0, 5});
  // A straight path would have two corners, its start and its end; going round the wall needs at
  // least one more between them.
  ASSERT_GE(corners.size(), 3u);
  EXPECT_NEAR(flatDistance(corners.front(), {0, 0, -5}), 0.0f, 0.1f);
  EXPECT_NEAR(flatDistance(corners.back(), {0, 0, 5}), 0.0f, 0.1f);
  bool roundTheEnd = std::any_of(corners.begin(), corners.end(), [](Vector3 c) { return std::fabs(c.x) >= 6.0f; });
  EXPECT_TRUE(roundTheEnd);
}

TEST(NavigationSettings, ReadsTheSceneSectionAndRejectsFaults) {
  test::TestWorld w;
  auto& navigation = w->service<Navigation>();
  navigation.configure(Json::parse(R"({"agentRadius": 0.3, "agentHeight": 1.5, "agentClimb": 0.2,
                                       "agentSlope": 30, "cellSize": 0.25, "cellHeight": 0.2})"));
  EXPECT_FLOAT_EQ(navigation.settings().agentRadius, 0.3f);
  EXPECT_FLOAT_EQ(navigation.settings().agentSlope, 30.0f);
  EXPECT_FLOAT_EQ(navigation.settings().cellSize, 0.25f);
  // Back to the defaults, which are compared with a default-built NavMeshSettings rather than a
  // written number, so changing a default does not break the test.
  navigation.resetSettings();
  EXPECT_FLOAT_EQ(navigation.settings().agentRadius, NavMeshSettings{}.agentRadius);

  const char* faults[][2] = {
      {R"({"agentRadus": 0.3})", "unknown setting 'agentRadus'"},
      {R"({"agentRadius": "wide"})", "navigation.agentRadius: expected a number"},
      {R"({"cellSize": 0})", "navigation.cellSize: 0 is outside"},
      {R"([1, 2])", "navigation: expected an object"},
  };
  for (const auto& [text, message] : faults) {
    SCOPED_TRACE(text);
    try {
      // All four texts are valid JSON, so the error has to come from configure() and not from the
      // parser. If nothing is thrown, the next line records the failure; an exception of another
      // type also fails the test.
      navigation.configure(Json::parse(text));
      ADD_FAILURE() << "accepted";
    } catch (const FieldError& e) {
      EXPECT_THAT(e.what(), ::testing::HasSubstr(message));
    }
  }
}

TEST(NavigationScene, SceneFileSettingsShapeTheBake) {
  test::TestWorld w;
  // Neither configure() nor bake() is called here, so both the settings and the mesh must come
  // from loading the scene.
  w->loadSceneFileNow(test::fixture("physics/corridor.json"));
  auto& navigation = w->service<Navigation>();
  EXPECT_FLOAT_EQ(navigation.settings().agentRadius, 0.25f);
  ASSERT_TRUE(navigation.hasNavMesh());
  // The 1-wide corridor is open to radius 0.25 agents: the path goes straight through it.
  auto corners = navigation.calculatePath({-5, 0, 0}, {5, 0, 0});
  ASSERT_FALSE(corners.empty());
  EXPECT_NEAR(flatDistance(corners.back(), {5, 0, 0}), 0.0f, 0.1f);
  // The corridor is 1 wide, so a corner with z at 0.5 or beyond would mean the path left it.
  for (Vector3 c : corners) EXPECT_LT(std::fabs(c.z), 0.5f);
  GameObject* guard = w->find("Guard");
  ASSERT_NE(guard, nullptr);
  auto* a = guard->getComponent<NavMeshAgent>();
  ASSERT_NE(a, nullptr);
  EXPECT_FLOAT_EQ(a->speed, 5.0f);
  EXPECT_TRUE(a->isOnNavMesh());
}

}  // namespace
}  // namespace furtif

namespace furtif {
namespace {

TEST_F(Navigation_, CrowdGrowsBeyondItsFirstCapacity) {
  std::vector<NavMeshAgent*> agents;
  for (int i = 0; i < 150; ++i) {
    // A grid of 15 columns by 10 rows, x from -9 to 7.8 and z from -9 to -1.8, which keeps every
    // agent on one side of the wall.
    agents.push_back(&agent("guard", {-9.0f + static_cast<float>(i % 15) * 1.2f, 0, -9.0f + static_cast<float>(i / 15) * 0.8f}));
  }
  for (NavMeshAgent* a : agents) EXPECT_TRUE(a->isOnNavMesh());
  agents.front()->setDestination({9, 0, 9});
  w.run(10, kFrame);
  EXPECT_GT(glm::length(agents.front()->velocity()), 0.1f);
  // The first hundred pointers must not be used after this. The survivor checked below, number
  // 120, shows that removing earlier agents does not disturb the later ones.
  for (int i = 0; i < 100; ++i) w->destroy(agents[i]->gameObject());
  w.run(1, kFrame);
  EXPECT_TRUE(agents[120]->isOnNavMesh());
}

}  // namespace
}  // namespace furtif

namespace furtif {
namespace {

// Guards crossing a room with a dynamic body pushed through them: two runs, the same poses.
std::vector<Vector3> runCrowdScene() {
  // Each call builds a world of its own, so nothing is carried from the first run to the second.
  test::TestWorld w;
  test::addBox(*w, "floor", {0, -0.5f, 0}, {20, 1, 20});
  test::addBox(*w, "pillar", {0, 1, 0}, {2, 2, 2});
  w->service<Navigation>().bake();
  std::vector<GameObject*> movers;
  for (int i = 0; i < 12; ++i) {
    GameObject& guard = test::addCapsule(*w, "guard", {-8.0f + static_cast<float>(i % 4), 0, -6.0f + static_cast<float>(i / 4) * 2.0f}, 0.5f, 2.0f).gameObject();
    test::addBody(guard, true);
    // Start and goal are laid out differently (four columns against three) so that the paths
    // cross. Guard 0 goes from (-8, -6) to (8, 6), a line straight through the pillar at the
    // origin.
    guard.addComponent<NavMeshAgent>().setDestination({8.0f - static_cast<float>(i % 3), 0, 6.0f - static_cast<float>(i / 3)});
    movers.push_back(&guard);
  }
  GameObject& player = test::addCapsule(*w, "player", {0, 1, -8}, 0.5f, 2.0f).gameObject();
  auto& body = test::addBody(player, false);
  movers.push_back(&player);
  for (int frame = 0; frame < 240; ++frame) {
    // The velocity is written again on each frame so that contacts cannot bring the body to rest;
    // it keeps pushing towards the pillar, which stands in its way at x = 0.
    body.setVelocity({0, 0, 4});
    w.run(1, 1.0f / 60.0f);
  }
  std::vector<Vector3> poses;
  for (GameObject* m : movers) poses.push_back(m->transform().position());
  return poses;
}

TEST(PhysicsAndNavigation, SameInputsGiveTheSamePosesBitForBit) {
  std::vector<Vector3> first = runCrowdScene();
  std::vector<Vector3> second = runCrowdScene();
  ASSERT_EQ(first.size(), second.size());
  for (std::size_t i = 0; i < first.size(); ++i) {
    // Exact equality on purpose: a tolerance would hide small differences that grow as the agents
    // react to one another.
    EXPECT_EQ(first[i], second[i]) << "mover " << i;
  }
  // Two runs in which nothing moved would also match, so the first guard, which began at x = -8,
  // must have passed the middle.
  EXPECT_GT(first.front().x, 0.0f) << "the guards crossed the room";
}

}  // namespace
}  // namespace furtif
