// The bake refuses geometry beyond its bounds and its cell budget before Recast allocates
// anything, naming the collider at fault; a scene holding such geometry fails to load.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/navigation/DetourNavigation.h"
#include "engine/scene/SceneError.h"
#include "platform/Navigation.h"
#include "tests/physics/PhysicsTestScene.h"
#include "tests/support/TestWorld.h"

namespace furtif {
namespace {

using ::testing::HasSubstr;

struct BadGeometry {
  const char* name;
  const char* objects;
  const char* where;
  const char* fault;
};

TEST(BakeLimits, ScenesBeyondThemAreRefusedNamingTheCollider) {
  const BadGeometry cases[] = {
      {"far box", R"({"name": "X", "components": [{"type": "BoxCollider", "fields": {"center": [1e38, 0, 0]}}]})",
       "objects[0].components[0]", "BoxCollider on 'X' reaches x = 1e+38, beyond the navigation bounds of +-10000"},
      {"far sphere beside a floor",
       R"({"name": "Floor", "scale": [10, 1, 10], "components": [{"type": "BoxCollider"}]},
          {"name": "Far", "position": [0, 0, 1e6], "components": [{"type": "SphereCollider"}]})",
       "objects[1].components[0]", "SphereCollider on 'Far' reaches z = 1e+06"},
      {"huge floor", R"({"name": "Floor", "scale": [1000, 1, 1000], "components": [{"type": "BoxCollider"}]})",
       "objects[0].components[0]", "the bake needs 5001 x 5001 cells, more than its budget of 1000000"},
      {"tall tower",
       R"({"name": "Floor", "scale": [10, 1, 10], "components": [{"type": "BoxCollider"}]},
          {"name": "Tower", "scale": [1, 2000, 1], "components": [{"type": "BoxCollider"}]})",
       "objects[0].components[0]", "more than 8191; raise navigation.cellHeight"},
  };
  for (const BadGeometry& c : cases) {
    SCOPED_TRACE(c.name);
    test::expectSceneRefused(std::string(R"({"objects": [)") + c.objects + "]}", c.where, c.fault,
                             [](World& w) { EXPECT_FALSE(w.service<Navigation>().hasNavMesh()); });
  }
}

// A bake asked for at run time cannot fail a load: it leaves no mesh and says why in the log
// that dumps carry, not only on the timing channel.
TEST(BakeLimits, ARefusedRebakeIsLoggedAndLeavesNoMesh) {
  test::TestWorld w;
  test::addBox(*w, "floor", {0, -0.5f, 0}, {20, 1, 20});
  auto& navigation = w->service<Navigation>();
  navigation.bake();
  ASSERT_TRUE(navigation.hasNavMesh());
  test::addBox(*w, "far", {0, 0, 20000}, {1, 1, 1});
  navigation.bake();
  EXPECT_FALSE(navigation.hasNavMesh());
  ASSERT_FALSE(w->log().lines().empty());
  EXPECT_THAT(w->log().lines().back(),
              HasSubstr("error: navigation: BoxCollider on 'far' reaches z = 19999.5, beyond the navigation bounds"));
  EXPECT_THAT(static_cast<DetourNavigation&>(navigation).lastBake().fault, HasSubstr("reaches z"));
}

}  // namespace
}  // namespace furtif
