// Patrols: a guard walks its waypoint chain in the guards' test level, whose "Route" is an open
// chain of four nodes round the square (10, 10) - (10, 18) - (18, 18) - (18, 10).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "ai/NPC_Enemy.h"
#include "ai/NPC_PatrolNode.h"
#include "platform/DebugDraw.h"
#include "platform/NavMeshAgent.h"
#include "tests/ai/GuardWorld.h"

namespace furtif {
namespace {

using test::GuardWorld;
using State = NPC_EnemyState;

// Leaves y out, so a guard spawned at height 1 can be measured against a point at height 0: (7, 1,
// 7) to (7, 0, 7) gives 0.
float flatDistance(Vector3 a, Vector3 b) { return glm::length(Vector2(a.x - b.x, a.z - b.z)); }

NPC_PatrolNode& node(GuardWorld& g, int i) {
  return *g.world().find("Route/Route_" + std::to_string(i))->getComponent<NPC_PatrolNode>();
}

// Matches by address. A null target, or a node outside the four, gives -1, which then shows up in
// the recorded order.
int indexOf(GuardWorld& g, const NPC_PatrolNode* n) {
  for (int i = 0; i < 4; ++i) {
    if (&node(g, i) == n) return i;
  }
  return -1;
}

NPC_Enemy& patroller(GuardWorld& g, Vector3 at, bool withRoute = true) {
  NPC_Enemy& guard = g.spawn(at, 0.0f, {NPC_WeaponType::KNIFE, State::IDLE_PATROL});
  if (withRoute) guard.patrolNode = refTo(&node(g, 0));
  return guard;
}

// The nodes headed for, in order, over `frames` frames; each change must come on arrival.
std::vector<int> walk(GuardWorld& g, NPC_Enemy& guard, int frames) {
  // Starting from null, the first target seen is recorded without an arrival check, whichever node
  // it is; a patrol already under way can therefore be walked too.
  std::vector<int> order;
  const NPC_PatrolNode* heading = nullptr;
  for (int i = 0; i < frames; ++i) {
    g.run(1);
    if (guard.patrolTarget() == heading) continue;
    if (heading) {
      // The position is read after the frame in which the target changed, so the limit also covers
      // that frame's movement. Neighbouring nodes are 8 apart, so being within 1.5 of one rules
      // out the others.
      EXPECT_LE(flatDistance(guard.transform().position(), heading->GetPosition()), 1.5f) << "frame " << i;
    }
    heading = guard.patrolTarget();
    order.push_back(indexOf(g, heading));
  }
  return order;
}

TEST(NPC_Patrol, AGuardWalksItsChainInOrderAtSpeedSixAndStartsAgain) {
  struct Case {
    const char* name;
    int lastLinksTo;  // -1: the chain ends
    std::vector<int> order;
  };
  for (const Case& c : {
           Case{"an open chain starts again from the first node", -1, {0, 1, 2, 3, 0, 1, 2, 3, 0}},
           Case{"a loop is followed round", 0, {0, 1, 2, 3, 0, 1, 2, 3, 0}},
           Case{"a chain looping back to its middle circles there", 1, {0, 1, 2, 3, 1, 2, 3, 1, 2}},
       }) {
    SCOPED_TRACE(c.name);
    GuardWorld g;
    // With -1 the scene's open end stays as loaded. With 1 the fourth node leads back to the
    // second, so node 0 is visited only once.
    if (c.lastLinksTo >= 0) node(g, 3).nextNode = refTo(&node(g, c.lastLinksTo));
    NPC_Enemy& guard = patroller(g, {7, 1, 7});
    std::vector<int> order = walk(g, guard, 1200);
    EXPECT_FLOAT_EQ(guard.navMeshAgent->speed, 6.0f);
    // The length must be checked before the resize, which pads a short list with zeros: 0 1 2 3 0
    // 1 2 3 would gain a final 0 and pass for the full nine.
    ASSERT_GE(order.size(), c.order.size());
    order.resize(c.order.size());
    EXPECT_EQ(order, c.order);
  }
}

TEST(NPC_Patrol, AfterAnInspectionThePatrolResumesAtTheNearestNode) {
  GuardWorld g;
  NPC_Enemy& guard = patroller(g, {7, 1, 7});
  g.runUntil(600, [&] { return guard.patrolTarget() == &node(g, 1); });
  // Heard near the third node: the guard goes there, looks round, then walks on from there.
  guard.SetAlertPos({19, 0, 20});
  ASSERT_EQ(guard.state(), State::INSPECT);
  ASSERT_GT(g.runUntil(600, [&] { return guard.state() == State::IDLE_PATROL; }), 0);
  // From (19, 20) the third node is about 2.2 away, the second and fourth 9 or more. Carrying on
  // would give node 1 and starting over node 0, so node 2 shows the choice by distance.
  EXPECT_EQ(guard.patrolTarget(), &node(g, 2));
  EXPECT_FLOAT_EQ(guard.navMeshAgent->speed, 6.0f);
  std::vector<int> order = walk(g, guard, 600);
  ASSERT_GE(order.size(), 3u);
  order.resize(3);
  EXPECT_EQ(order, (std::vector<int>{2, 3, 0}));
}

TEST(NPC_Patrol, AGuardWithoutAChainStands) {
  GuardWorld g;
  NPC_Enemy& guard = patroller(g, {7, 1, 7}, false);
  g.run(200);
  EXPECT_EQ(guard.state(), State::IDLE_PATROL);
  EXPECT_EQ(guard.patrolTarget(), nullptr);
  EXPECT_LT(flatDistance(guard.transform().position(), {7, 0, 7}), 0.05f);
}

TEST(NPC_Patrol, NodesDrawASphereAndALineToTheNextNode) {
  GuardWorld g;
  DebugDraw draw;
  g.world().drawGizmos(draw);
  auto colored = [&](Color color) {
    std::vector<DebugDraw::Line> found;
    std::copy_if(draw.lines().begin(), draw.lines().end(), std::back_inserter(found),
                 [&](const DebugDraw::Line& l) { return l.color == color; });
    return found;
  };
  const auto cyan = colored(debug_colors::cyan);
  ASSERT_EQ(cyan.size(), 3u) << "the last node of the open chain has no line";
  EXPECT_EQ(cyan[0].from, node(g, 0).GetPosition());
  EXPECT_EQ(cyan[0].to, node(g, 1).GetPosition());
  const auto yellow = colored(debug_colors::yellow);
  // Without this check an empty list would skip the loop and pass.
  ASSERT_FALSE(yellow.empty());
  for (const DebugDraw::Line& l : yellow) {
    bool onASphere = false;
    for (int i = 0; i < 4; ++i) {
      // A segment's start may lie on the sphere of any node, 0.25 from its centre within rounding.
      onASphere = onASphere || std::abs(glm::distance(l.from, node(g, i).GetPosition()) - 0.25f) < 1e-4f;
    }
    EXPECT_TRUE(onASphere);
  }
}

}  // namespace
}  // namespace furtif
