// How a view cone is shown beside the colour its sensor writes: the attack colour whenever the
// sight pass saw the player, the colour-blind palette with a dashed edge when attacking, the
// sensor's material untouched. Real physics.
#include <gtest/gtest.h>

#include "ai/NPCSensor_Sight.h"
#include "fx/ConeLook.h"
#include "platform/GameOptions.h"
#include "platform/Graphics.h"
#include "platform/SphereCollider.h"
#include "tests/support/TestWorld.h"

namespace furtif {
namespace {

const Color idle{0.3f, 0.85f, 0.4f, 0.22f};
const Color attack{1.0f, 0.15f, 0.1f, 0.45f};

TEST(ConeLook, SightingsAndThePaletteDecideTheShownColour) {
  struct Case {
    const char* what;
    bool sawPlayer;
    bool colorBlind;
    Color shown;
  };
  const Color blue = readable::colorBlindIdle;
  const Color orange = readable::colorBlindAttack;
  const Case cases[] = {
      {"idle", false, false, idle},
      {"seen, the material still idle", true, false, attack},
      {"colour-blind idle", false, true, {blue.r, blue.g, blue.b, idle.a}},
      {"colour-blind seen", true, true, {orange.r, orange.g, orange.b, attack.a}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ConeLook::shownColor(idle, c.sawPlayer, attack, {.colorBlind = c.colorBlind, .showMarks = true}), c.shown);
  }
}

struct ConeWorld {
  test::TestWorld w;
  NPCSensor_Sight* sensor = nullptr;
  ConeLook* look = nullptr;
  GameObject* player = nullptr;

  explicit ConeWorld(bool colorBlind) {
    w->prefs().setInt(options::colorBlindKey, colorBlind ? 1 : 0);
    GameObject& guard = w->createObject("Guard");
    sensor = &guard.addComponent<NPCSensor_Sight>();
    sensor->material = std::make_shared<Material>("Cone", Color(0.0f));
    sensor->idleColor = idle;
    sensor->attackColor = attack;
    look = &guard.addComponent<ConeLook>();
    // The player ahead, then a crate made after it: the crate is the pass's last collider, so
    // the material keeps the idle colour although the player is seen.
    player = &w->createObject("Player");
    player->setTag("Player");
    player->transform().setPosition({0.0f, 0.5f, 4.0f});
    player->addComponent<SphereCollider>();
    GameObject& crate = w->createObject("Crate");
    crate.transform().setPosition({0.0f, 0.5f, -6.0f});
    crate.addComponent<SphereCollider>();
    w.run(2);
  }
  // The material the frame draws the cone with.
  std::shared_ptr<const Material> coneDrawnWith() const {
    for (const MeshDraw& draw : w.world->service<Graphics>().frameDraws()) {
      if (draw.mesh == sensor->coneMesh()) return draw.material;
    }
    return nullptr;
  }
  int draws() const { return static_cast<int>(w.world->service<Graphics>().frameDraws().size()); }
};

TEST(ConeLook, ASeenPlayerShowsTheAttackColourAndLeavesTheMaterialAlone) {
  ConeWorld cone(false);
  ASSERT_TRUE(cone.sensor->sawPlayerThisFrame());
  EXPECT_EQ(cone.sensor->material->color(), idle) << "the rules' colour";
  const auto drawnWith = cone.coneDrawnWith();
  ASSERT_NE(drawnWith, nullptr);
  EXPECT_EQ(drawnWith->color(), attack);
  EXPECT_FALSE(cone.look->dashed());
  EXPECT_EQ(cone.draws(), 1);

  // Behind the guard, out of the cone: drawn with the sensor's own material.
  cone.player->transform().setPosition({0.0f, 0.5f, -4.0f});
  cone.w.run(1);
  ASSERT_FALSE(cone.sensor->sawPlayerThisFrame());
  EXPECT_EQ(cone.coneDrawnWith(), cone.sensor->material);
}

TEST(ConeLook, TheColourBlindPaletteDashesTheEdgeOfAnAttackingCone) {
  ConeWorld cone(true);
  ASSERT_TRUE(cone.sensor->sawPlayerThisFrame());
  EXPECT_EQ(cone.sensor->material->color(), idle);
  const Color orange = readable::colorBlindAttack;
  ASSERT_NE(cone.coneDrawnWith(), nullptr);
  EXPECT_EQ(cone.coneDrawnWith()->color(), Color(orange.r, orange.g, orange.b, attack.a));
  EXPECT_TRUE(cone.look->dashed());
  EXPECT_EQ(cone.draws(), 2) << "the cone and its dashes";

  // The option turned off in the menu shows at the next frame.
  cone.w->prefs().setInt(options::colorBlindKey, 0);
  cone.w.run(1);
  EXPECT_EQ(cone.coneDrawnWith()->color(), attack);
  EXPECT_FALSE(cone.look->dashed());
}

}  // namespace
}  // namespace furtif
