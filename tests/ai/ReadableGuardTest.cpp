// What the display is told about a guard each frame: its mark by state and, while it inspects,
// the point it is heading for. Real navigation mesh and physics (the guards' test level).
#include <gtest/gtest.h>

#include <optional>

#include "ai/NPC_Enemy.h"
#include "platform/Readability.h"
#include "tests/ai/GuardWorld.h"

namespace furtif {
namespace {

using test::GuardWorld;
using State = NPC_EnemyState;
using Mark = AwarenessMark;

const Watcher* watcherAt(World& w, Vector3 near) {
  for (const Watcher& watcher : w.service<Readability>().watchers()) {
    if (glm::distance(watcher.position, near) < 2.0f) return &watcher;
  }
  return nullptr;
}

TEST(ReadableGuard, EachStateShowsItsMark) {
  struct Case {
    State state;
    Mark mark;
  };
  const Case cases[] = {{State::IDLE_STATIC, Mark::None}, {State::IDLE_ROAMER, Mark::None},
                        {State::IDLE_PATROL, Mark::None}, {State::INSPECT, Mark::Suspicious},
                        {State::ATTACK, Mark::Alarmed},   {State::FIND_WEAPON, Mark::None},
                        {State::KNOCKED_OUT, Mark::None}, {State::DEAD, Mark::None},
                        {State::NONE, Mark::None}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.state));
    EXPECT_EQ(awarenessMarkOf(c.state), c.mark);
    GuardWorld g;
    NPC_Enemy& guard = g.spawn({5, 1, 5}, 0.0f, {NPC_WeaponType::KNIFE, State::IDLE_STATIC});
    g.run(1);
    guard.SetState(c.state);
    g.run(1);
    const Watcher* shown = watcherAt(g.world(), guard.transform().position());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->mark, c.mark);
    EXPECT_EQ(shown->lastKnown.has_value(), c.state == State::INSPECT);
  }
}

// The last-known point is the inspection's target for as long as the guard inspects, and goes
// when it gives up; a killed guard shows nothing at all.
TEST(ReadableGuard, TheLastKnownPointLastsAsLongAsTheInspection) {
  GuardWorld g;
  NPC_Enemy& guard = g.spawn({5, 1, 5}, 0.0f, {NPC_WeaponType::KNIFE, State::IDLE_STATIC});
  g.run(1);
  guard.SetAlertPos({5, 0, 9});
  guard.SetTargetPos({5, 0, 9});
  g.run(1);
  const Watcher* inspecting = watcherAt(g.world(), guard.transform().position());
  ASSERT_NE(inspecting, nullptr);
  ASSERT_TRUE(inspecting->lastKnown.has_value());
  EXPECT_EQ(*inspecting->lastKnown, Vector3(5, 0, 9));
  ASSERT_GT(g.runUntil(400, [&] { return guard.state() == State::IDLE_STATIC; }), 0);
  g.run(1);
  const Watcher* gaveUp = watcherAt(g.world(), guard.transform().position());
  ASSERT_NE(gaveUp, nullptr);
  EXPECT_EQ(gaveUp->mark, Mark::None);
  EXPECT_FALSE(gaveUp->lastKnown.has_value());

  guard.SetState(State::ATTACK);
  guard.Damage();
  g.run(1);
  EXPECT_TRUE(g.world().service<Readability>().watchers().empty());
}

}  // namespace
}  // namespace furtif
