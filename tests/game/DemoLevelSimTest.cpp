#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/support/RunFurtif.h"
#include "tests/support/TestWorld.h"

namespace furtif {
namespace {

const nlohmann::json* findObject(const nlohmann::json& dump, const std::string& path) {
  for (const auto& object : dump["objects"]) {
    if (object["path"] == path) return &object;
  }
  return nullptr;
}

const nlohmann::json& fieldsOf(const nlohmann::json& dump, const std::string& path, const std::string& type) {
  const nlohmann::json* object = findObject(dump, path);
  if (!object) throw std::runtime_error("no " + path + " in the dump");
  for (const auto& component : (*object)["components"]) {
    if (component["type"] == type) return component["fields"];
  }
  throw std::runtime_error(path + " has no " + type);
}

// The demo level run headless with its script: score, weapon choice and the pause buttons.
TEST(DemoLevelSim, DumpShowsTheManagerAndTheScoreLabel) {
  test::TempFolder folder;
  const std::string dump = (folder / "dump.json").string();
  const auto result = test::runFurtif({"sim", "--scene", test::asset("scenes/DemoLevel.json").string(), "--frames",
                                       "240", "--dt", "0.02", "--prefs", (folder / "prefs.sqlite3").string(), "--script",
                                       test::asset("scripts/demolevel.json").string(), "--dump", dump, "--quiet"});
  ASSERT_EQ(result.status, 0) << result.err;
  const auto world = nlohmann::json::parse(test::readText(dump));

  EXPECT_EQ(world["preferences"]["Score"], 1100);
  const auto& manager = fieldsOf(world, "Manager", "GameManager");
  EXPECT_EQ(manager["currentScore"], 1100);
  EXPECT_EQ(manager["deadPub"], 0);
  EXPECT_EQ(manager["gameOver"], false);
  EXPECT_EQ(manager["scoreText2"], "HUD/Score");
  EXPECT_EQ(fieldsOf(world, "HUD/Score", "Text")["text"], "1100");
  EXPECT_EQ(fieldsOf(world, "HUD/ScoreBG", "Text")["text"], "1100");
  // Chose the shotgun at frame 20; 3 s later the summary shows it.
  EXPECT_EQ(fieldsOf(world, "HUD/Summary/AllSelector", "Image")["sprite"], "selecteur_shotgun");
  EXPECT_EQ(fieldsOf(world, "HUD/Summary/ImageSelector", "Image")["sprite"], "shotgun");
  // Paused by the HUD button, resumed by the menu's.
  EXPECT_EQ((*findObject(world, "PauseMenu"))["active"], false);
  EXPECT_EQ((*findObject(world, "HUD"))["active"], true);
  // The rig has closed most of the way to the player at (-4, 0.5, -4).
  const auto& rig = (*findObject(world, "CameraRig"))["position"];
  EXPECT_NEAR(rig[0].get<float>(), -4.0f, 0.01f);
  EXPECT_NEAR(rig[1].get<float>(), 0.5f, 0.01f);
}

}  // namespace
}  // namespace furtif
