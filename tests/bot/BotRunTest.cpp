// The bot in real levels: the training yard cleared through its exit, a run replayed from its
// recording to the same end, and a yard without an exit timed out.
#include <gtest/gtest.h>

#include <sstream>

#include "bot/BotRun.h"
#include "engine/scene/SceneLoader.h"
#include "engine/sim/SimRunner.h"
#include "tests/support/TestWorld.h"

namespace furtif::bot {
namespace {

struct BotRunTest : ::testing::Test {
  test::TempFolder folder;
  std::vector<SceneEntry> buildList = loadBuildList(test::asset("scenes.json"));

  LevelRun play(const std::string& scene, double timeLimit) {
    RunSettings settings;
    settings.timeLimitSeconds = timeLimit;
    settings.prefs = folder / "bot.sqlite3";
    return playLevel(buildList, {scene, -1, test::asset("scenes/" + scene + ".json")}, settings);
  }
};

TEST_F(BotRunTest, ClearsTheTrainingYardAndItsRecordingReplaysToTheSameEnd) {
  const LevelRun run = play("Entrainement", 120.0);
  EXPECT_EQ(run.result, "cleared");
  EXPECT_EQ(run.kills, 2);
  EXPECT_EQ(run.deaths, 0);

  const auto script = test::writeFile(folder, "run.json", run.script.dump());
  SimOptions sim;
  sim.scene = test::asset("scenes/Entrainement.json").string();
  sim.frames = run.frames;
  sim.script = script;
  sim.prefs = folder / "replay.sqlite3";
  sim.assets = test::asset("");
  sim.quiet = true;
  std::ostringstream out, err;
  ASSERT_EQ(runSim(sim, out, err), 0) << err.str();
  EXPECT_NE(out.str().find("'Niveau2'"), std::string::npos) << out.str();
}

TEST_F(BotRunTest, TimesOutInAYardWithoutAnExitAfterTakingEveryGuard) {
  const LevelRun run = play("Gardes", 40.0);
  EXPECT_EQ(run.result, "timed out");
  EXPECT_EQ(run.kills, 3);
  EXPECT_NEAR(run.gameSeconds, 40.0, 0.1);
}

}  // namespace
}  // namespace furtif::bot
