// The committed training scripts played by the real program: the player walks on the keyboard's
// axes, aims and fires with a finger, kills the knife guard, is shot dead by the rifle guard the
// noise brought over, and takes the revive video — which works only when the connectivity check
// reaches its server.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/Dump.h"
#include "tests/support/HttpServers.h"
#include "tests/support/RunFurtif.h"
#include "tests/support/TestWorld.h"

namespace furtif {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

nlohmann::json playTraining(const test::TempFolder& folder, const std::string& connectivityUrl, int frames,
                            const std::string& script = "scripts/entrainement.json") {
  const std::string dump = (folder / "dump.json").string();
  const auto result = test::runFurtif(
      {"sim", "--scene", test::asset("scenes/Entrainement.json").string(), "--frames", std::to_string(frames),
       "--dt", "0.0166667", "--seed", "3", "--prefs", (folder / "prefs.sqlite3").string(), "--script",
       test::asset(script).string(), "--connectivity-url", connectivityUrl, "--dump", dump,
       "--quiet"});
  EXPECT_EQ(result.status, 0) << result.err;
  return nlohmann::json::parse(test::readText(dump));
}

class TrainingScript : public ::testing::Test {
 protected:
  test::TempFolder folder;
};

TEST_F(TrainingScript, TheKillScoresAndTheShotPlayerDies) {
  const auto world = playTraining(folder, test::sharedServer().url("/status/200"), 120);
  EXPECT_EQ(world["preferences"]["Score"], 100);
  EXPECT_EQ(test::findObject(world, "Enemies/Cible"), nullptr);
  ASSERT_NE(test::findObject(world, "Model"), nullptr) << "the corpse stays";
  EXPECT_FLOAT_EQ(test::findObject(world, "Model")->at("position")[1].get<float>(), 0.2f);
  const auto& manager = test::fieldsOf(world, "Manager", "GameManager");
  EXPECT_EQ(manager["deadPub"], 1);
  EXPECT_EQ(test::findObject(world, "Player")->at("components")[2]["enabled"], false);
  // The rifle guard came to where the shots were heard.
  EXPECT_NE(test::fieldsOf(world, "Enemies/Tireur", "NPC_Enemy")["currentState"], 2);
}

TEST_F(TrainingScript, TheVideoBringsANewPlayerAtTheRespawnPoint) {
  const auto world = playTraining(folder, test::sharedServer().url("/status/200"), 200);
  const auto& manager = test::fieldsOf(world, "Manager", "GameManager");
  EXPECT_EQ(manager["activePubFinish"], true);
  EXPECT_EQ(manager["deadPub"], 1);
  const auto players = std::count_if(world["objects"].begin(), world["objects"].end(),
                                     [](const auto& o) { return o["tag"] == "Player"; });
  EXPECT_EQ(players, 1) << "the dead player is gone";
  const auto& player = *test::findObject(world, "Player");
  EXPECT_EQ(player["position"], nlohmann::json::parse("[-6, 1.02, 0]"));
  const auto& fresh = test::fieldsOf(world, "Player", "PlayerBehavior");
  EXPECT_EQ(fresh["deadLife"], true) << "protected for 3 s";
  EXPECT_EQ(fresh["zoneHit"], true);
  EXPECT_EQ(world["preferences"]["Score"], 100);
}

TEST_F(TrainingScript, WithoutNetworkTheLevelStartsAgainWithTheErrorNotice) {
  const auto world = playTraining(folder, test::closedPortUrl(), 200);
  EXPECT_NE(test::findObject(world, "Enemies/Cible"), nullptr) << "the level was reloaded";
  EXPECT_EQ(test::fieldsOf(world, "Manager", "GameManager")["deadPub"], 0);
  EXPECT_EQ(test::findObject(world, "HUD/Erreur")->at("active"), true);
  EXPECT_EQ(world["preferences"]["Score"], 100) << "the score is kept";
}

// The other way through the yard: both guards knifed from behind without a sound, the end section
// opens, and its exit unlocks and loads level 2 (the arena).
TEST_F(TrainingScript, TwoSilentKillsOpenTheExitToTheNextLevel) {
  const auto before = playTraining(folder, test::closedPortUrl(), 370, "scripts/sortie.json");
  EXPECT_EQ(before["scene"]["name"], "Entrainement");
  EXPECT_EQ(before["preferences"]["Niveau"], 1);
  EXPECT_EQ(test::findObject(before, "Level/Exit")->at("active"), true);
  test::TempFolder fresh;
  const auto world = playTraining(fresh, test::closedPortUrl(), 430, "scripts/sortie.json");
  EXPECT_EQ(world["scene"]["name"], "Niveau2");
  EXPECT_EQ(world["preferences"]["Score"], 200);
  EXPECT_EQ(world["preferences"]["Niveau"], 2);
}

}  // namespace
}  // namespace furtif
