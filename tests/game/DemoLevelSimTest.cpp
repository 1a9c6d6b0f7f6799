#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/support/Dump.h"
#include "tests/support/RunFurtif.h"
#include "tests/support/TestWorld.h"

namespace furtif {
namespace {

using test::fieldsOf;
using test::findObject;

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
  EXPECT_EQ((*findObject(world, "MenuNiveau/Pause"))["active"], false);
  EXPECT_EQ(fieldsOf(world, "MenuNiveau/Pause/Score", "Text")["text"], "SCORE : 1100");
  EXPECT_EQ((*findObject(world, "HUD"))["active"], true);
  // The rig has closed most of the way to the player, who stood still at (-14, 1.02, 0).
  const auto& rig = (*findObject(world, "CameraRig"))["position"];
  EXPECT_NEAR(rig[0].get<float>(), -14.0f, 0.01f);
  EXPECT_NEAR(rig[1].get<float>(), 1.02f, 0.01f);
  EXPECT_NEAR(rig[2].get<float>(), 0.0f, 0.01f);
}

}  // namespace
}  // namespace furtif
