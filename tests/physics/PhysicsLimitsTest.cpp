// A physics world refuses what would make it grow without bound: a second body on one object,
// bodies past the per-scene count, and a new body's collider piled on many others (pairs and
// contact tests grow with the square of a pile). A scene holding one fails to load at its place; at run time the body
// stays out of the simulation and the log says why.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/physics/BulletPhysics.h"
#include "engine/scene/SceneError.h"
#include "platform/Rigidbody.h"
#include "platform/SphereCollider.h"
#include "tests/support/TestWorld.h"

namespace furtif {
namespace {

using ::testing::HasSubstr;
using Json = nlohmann::json;

Json objects(int count, const Json& components, float spacing) {
  Json list = Json::array();
  for (int i = 0; i < count; ++i) {
    list.push_back({{"name", "B" + std::to_string(i)}, {"position", {i * spacing, 0, 0}}, {"components", components}});
  }
  return list;
}

struct Pathological {
  const char* name;
  Json objects;
  const char* where;
  const char* fault;
};

TEST(PhysicsLimits, ScenesPastThemFailToLoadAtThePlace) {
  const Json body = Json::array({{{"type", "Rigidbody"}}, {{"type", "SphereCollider"}}});
  const Json twoBodies = Json::array({{{"type", "Rigidbody"}}, {{"type", "Rigidbody"}}});
  const Pathological cases[] = {
      {"pile-up at one point", objects(40, body, 0.0f), "objects[32].components[1]",
       "SphereCollider on 'B32' starts inside 32 or more colliders of other dynamic bodies"},
      {"two bodies on one object", objects(1, twoBodies, 0.0f), "objects[0].components[1]",
       "Rigidbody on 'B0' is a second one"},
      {"more bodies than a scene holds", objects(physics_limits::maxBodies + 1, Json::array({{{"type", "Rigidbody"}}}), 3.0f),
       "objects[1024].components[0]", "Rigidbody on 'B1024' is past the 1024 bodies one scene may hold"},
  };
  for (const Pathological& c : cases) {
    SCOPED_TRACE(c.name);
    test::expectSceneRefused(Json{{"objects", c.objects}}.dump(), c.where, c.fault);
  }
}

TEST(PhysicsLimits, APileUpMadeAtRunTimeIsLoggedAndTheRestKeepsRunning) {
  test::TestWorld w;
  for (int i = 0; i < 40; ++i) {
    GameObject& object = w->createObject("B" + std::to_string(i));
    object.addComponent<Rigidbody>().useGravity = false;
    object.addComponent<SphereCollider>();
  }
  w.run(5);
  int refused = 0;
  for (const auto& line : w->log().lines()) refused += line.find("a pile-up the physics refuses") != std::string::npos;
  EXPECT_EQ(refused, 40 - physics_limits::maxPileUp);
  // Kinematic bodies may crowd (guards around their target, their shots): none is refused.
  for (int i = 0; i < 40; ++i) {
    GameObject& object = w->createObject("K" + std::to_string(i));
    object.addComponent<Rigidbody>().isKinematic = true;
    object.addComponent<SphereCollider>();
  }
  w.run(1);
  int refusedAfter = 0;
  for (const auto& line : w->log().lines()) refusedAfter += line.find("a pile-up") != std::string::npos;
  EXPECT_EQ(refusedAfter, refused);
  // The first bodies still move apart.
  EXPECT_GT(glm::length(w->find("B0")->transform().position() - w->find("B1")->transform().position()), 0.0f);
}

}  // namespace
}  // namespace furtif
