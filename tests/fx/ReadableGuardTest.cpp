// What the display shows of what the guards know, in a shipped level with its shared guards and
// player: the mark over each guard by state, the last-known marker while a guard inspects, the
// noise ring of a shot, and the options that hide the marks. Real navigation mesh and physics.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "ai/NPC_Enemy.h"
#include "engine/scene/SceneLoader.h"
#include "fx/GuardMark.h"
#include "fx/LastKnownMarker.h"
#include "fx/NoiseRings.h"
#include "platform/GameOptions.h"
#include "platform/Graphics.h"
#include "platform/WorldText.h"
#include "player/PlayerBehavior.h"
#include "tests/support/TestWorld.h"

namespace furtif {
namespace {

using State = NPC_EnemyState;

struct ReadableLevel {
  test::TestWorld w{1, loadBuildList(test::asset("scenes.json"))};
  ReadableLevel() {
    w->loadSceneFileNow(test::asset("levels/Niveau1.tmj"), 1);
    w.run(2);
  }
  NPC_Enemy& guard() {
    for (GameObject* object : w->objects()) {
      if (auto* enemy = object->getComponent<NPC_Enemy>()) return *enemy;
    }
    throw std::runtime_error("Niveau1 has no guard");
  }
  static const WorldText& markOf(const NPC_Enemy& guard) {
    const auto* mark = guard.gameObject().getComponentInChildren<GuardMark>();
    if (!mark) throw std::runtime_error("the guard has no mark");
    return *mark->getComponent<WorldText>();
  }
  PlayerBehavior& player() {
    for (GameObject* object : w->objects()) {
      if (auto* player = object->getComponent<PlayerBehavior>()) return *player;
    }
    throw std::runtime_error("Niveau1 has no player");
  }
  bool drawn(const Mesh* mesh) {
    const auto draws = w->service<Graphics>().frameDraws();
    return std::any_of(draws.begin(), draws.end(), [&](const MeshDraw& d) { return d.mesh.get() == mesh; });
  }
};

TEST(ReadableGuard, EachStateShowsItsMark) {
  struct Case {
    State state;
    const char* mark;
  };
  const Case cases[] = {{State::IDLE_STATIC, ""}, {State::IDLE_ROAMER, ""}, {State::IDLE_PATROL, ""},
                        {State::INSPECT, "?"},    {State::ATTACK, "!"},     {State::FIND_WEAPON, ""},
                        {State::KNOCKED_OUT, ""}, {State::DEAD, ""},        {State::NONE, ""}};
  ReadableLevel level;
  NPC_Enemy& guard = level.guard();
  EXPECT_EQ(ReadableLevel::markOf(guard).text, "");
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.state));
    EXPECT_EQ(GuardMark::markOf(c.state), c.mark);
    guard.SetState(c.state);
    level.w.run(1);
    const WorldText& mark = ReadableLevel::markOf(guard);
    EXPECT_EQ(mark.text, c.mark);
    if (*c.mark == '?') {
      EXPECT_EQ(mark.backdrop, readable::suspiciousBackdrop);
    }
    if (*c.mark == '!') {
      EXPECT_EQ(mark.backdrop, readable::alarmedBackdrop);
    }
  }
}

// The marker stands where the inspection is heading for as long as the guard inspects, on the
// floor, and goes when it gives up; hiding the marks hides it and the "?" at once.
TEST(ReadableGuard, TheLastKnownMarkerLastsAsLongAsTheInspection) {
  ReadableLevel level;
  NPC_Enemy& guard = level.guard();
  auto* marker = guard.getComponent<LastKnownMarker>();
  ASSERT_NE(marker, nullptr);
  EXPECT_FALSE(marker->shownAt());
  const Vector3 post = guard.transform().position();
  const Vector3 heard = post + Vector3(2.0f, 0.0f, 0.0f);
  guard.SetAlertPos(heard);
  guard.SetTargetPos(heard);
  level.w.run(1);
  ASSERT_EQ(guard.state(), State::INSPECT);
  ASSERT_TRUE(marker->shownAt());
  EXPECT_FLOAT_EQ(marker->shownAt()->x, heard.x);
  EXPECT_FLOAT_EQ(marker->shownAt()->z, heard.z);
  EXPECT_NEAR(marker->shownAt()->y, guard.transform().position().y - 0.9f, 1e-4f);

  level.w->prefs().setInt(options::showMarksKey, 0);
  level.w.run(1);
  EXPECT_FALSE(marker->shownAt());
  EXPECT_EQ(ReadableLevel::markOf(guard).text, "");
  level.w->prefs().setInt(options::showMarksKey, 1);
  level.w.run(1);
  EXPECT_TRUE(marker->shownAt());
  EXPECT_EQ(ReadableLevel::markOf(guard).text, "?");

  int frames = 0;
  while (guard.state() == State::INSPECT && frames++ < 1000) level.w.run(1);
  ASSERT_NE(guard.state(), State::INSPECT);
  EXPECT_FALSE(marker->shownAt());
  EXPECT_EQ(ReadableLevel::markOf(guard).text, "");
}

// A shot's ring grows from the player to the noise's radius over 0.4 s, easing out, and is gone
// after; the silenced pistol's noise of radius 0 shows none.
TEST(ReadableGuard, AShotsRingGrowsToItsNoiseRadiusAndGoes) {
  struct Case {
    PlayerWeaponType weapon;
    float radius;  // 0: no ring
  };
  const Case cases[] = {{PlayerWeaponType::PISTOL, 20.0f}, {PlayerWeaponType::BAZOOKA, 70.0f},
                        {PlayerWeaponType::SILENCIEUX, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.weapon));
    ReadableLevel level;
    PlayerBehavior& player = level.player();
    auto* rings = player.getComponent<NoiseRings>();
    ASSERT_NE(rings, nullptr);
    player.SetWeapon(c.weapon);
    player.HitButtonA();
    level.w.run(1);
    if (c.radius == 0.0f) {
      EXPECT_TRUE(rings->rings().empty());
      continue;
    }
    ASSERT_EQ(rings->rings().size(), 1u);
    const NoiseRings::Ring ring = rings->rings()[0];
    EXPECT_FLOAT_EQ(ring.radius, c.radius);
    EXPECT_FLOAT_EQ(ring.centre.x, player.lastNoise().position.x);
    EXPECT_FLOAT_EQ(ring.centre.z, player.lastNoise().position.z);
    level.w.run(10);  // 0.2 s old: three quarters grown
    ASSERT_EQ(rings->rings().size(), 1u);
    EXPECT_NEAR(rings->rings()[0].grown(rings->seconds), 0.75f * c.radius, 0.01f * c.radius);
    level.w.run(11);
    EXPECT_TRUE(rings->rings().empty());
  }
}

// A killed guard takes its mark and marker with it; the corpse shows nothing.
TEST(ReadableGuard, AKilledGuardShowsNothing) {
  ReadableLevel level;
  NPC_Enemy& guard = level.guard();
  guard.SetState(State::ATTACK);
  level.w.run(1);
  GameObject* guardObject = &guard.gameObject();
  guard.Damage();
  level.w.run(1);
  for (GameObject* object : level.w->objects()) {
    ASSERT_NE(object, guardObject);
    if (const auto* label = object->getComponent<WorldText>()) {
      EXPECT_EQ(label->text, "") << object->name();
    }
  }
}

}  // namespace
}  // namespace furtif
