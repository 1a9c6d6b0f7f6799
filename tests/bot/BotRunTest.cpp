// The bot in real levels: the training yard cleared through its exit, a run replayed from its
// recording to the same end, and a yard without an exit timed out.
#include <gtest/gtest.h>

#include <sstream>

#include "bot/BotRun.h"
#include "engine/scene/SceneLoader.h"
#include "engine/sim/SimRunner.h"
#include "tests/support/RunFurtif.h"
#include "tests/support/TestWorld.h"

namespace furtif::bot {
namespace {

struct BotRunTest : ::testing::Test {
  test::TempFolder folder;
  std::vector<SceneEntry> buildList = loadBuildList(test::asset("scenes.json"));

  LevelRun play(const std::string& scene, double timeLimit, RunSettings settings = {}) {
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

// A whole level with a gamepad only, and with touches only (the joystick's finger and a second
// one to aim and fire); each run's recording replays to the next level.
TEST_F(BotRunTest, ClearsLevelsWithAGamepadOnlyAndWithTouchesOnly) {
  struct Case {
    int level;
    Hands hands;
    int kills;
    const char* holds;  // an action only these hands write
  };
  for (const Case& c : {Case{1, Hands::Pad, 1, "\"pad\""}, Case{1, Hands::Touch, 1, "\"id\":1"},
                        Case{2, Hands::Pad, 3, "\"pad\""}, Case{2, Hands::Touch, 3, "\"id\":1"},
                        Case{3, Hands::Pad, 3, "\"pad\""}, Case{3, Hands::Touch, 3, "\"id\":1"}}) {
    const std::string scene = "Niveau" + std::to_string(c.level);
    SCOPED_TRACE(scene + " " + std::string(handsName(c.hands)));
    RunSettings settings;
    settings.hands = c.hands;
    settings.prefs = folder / "bot.sqlite3";
    const LevelRun run = playLevel(buildList, {scene, c.level, {}}, settings);
    EXPECT_EQ(run.result, "cleared");
    EXPECT_EQ(run.kills, c.kills);
    EXPECT_EQ(run.deaths, 0) << "no revive offer taken: the hands alone played it";
    const std::string script = run.script.dump();
    EXPECT_NE(script.find(c.holds), std::string::npos);
    EXPECT_EQ(script.find(c.hands == Hands::Pad ? "\"touch\"" : "\"key\""), std::string::npos)
        << "nothing but the chosen hands";

    SimOptions sim;
    sim.scene = scene;
    sim.frames = run.frames;
    sim.script = test::writeFile(folder, "run.json", script);
    sim.prefs = folder / ("replay" + std::to_string(c.level) + std::string(handsName(c.hands)) + ".sqlite3");
    sim.assets = test::asset("");
    sim.quiet = true;
    std::ostringstream out, err;
    ASSERT_EQ(runSim(sim, out, err), 0) << err.str();
    EXPECT_NE(out.str().find("'Niveau" + std::to_string(c.level + 1) + "'"), std::string::npos) << out.str();
  }
}

TEST(BotCommand, RefusesHandsItDoesNotHave) {
  const test::RunResult result = test::runFurtif({"bot", "--scene", "Niveau1", "--hands", "feet"});
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.err.find("--hands: expected keys, pad or touch, got 'feet'"), std::string::npos) << result.err;
}

TEST_F(BotRunTest, TimesOutInAYardWithoutAnExitAfterTakingEveryGuard) {
  const LevelRun run = play("Gardes", 40.0);
  EXPECT_EQ(run.result, "timed out");
  EXPECT_EQ(run.kills, 3);
  EXPECT_NEAR(run.gameSeconds, 40.0, 0.1);
}

// A soak's run: the yard (a file outside the build list) cleared, loaded again and played on to
// the time limit, every frame seen by the observer, and no script kept.
TEST_F(BotRunTest, PlaysAClearedYardAgainFromItsStartUntilTheTimeLimit) {
  RunSettings settings;
  settings.replayWhenCleared = true;
  settings.record = false;
  long long framesSeen = 0;
  int clearsSeen = 0;
  settings.afterFrame = [&](World& world, const LevelRun& soFar) {
    ++framesSeen;
    clearsSeen = soFar.clears;
    EXPECT_NE(world.currentSceneName(), "Niveau2") << "a frame began in the next level, at frame " << framesSeen;
  };
  const LevelRun run = play("Entrainement", 120.0, settings);
  EXPECT_EQ(run.result, "cleared");
  EXPECT_GE(run.clears, 2);
  EXPECT_EQ(clearsSeen, run.clears);
  // Its two guards back each time, and the run after the last clear cut short.
  EXPECT_GE(run.kills, 2 * run.clears);
  EXPECT_LE(run.kills, 2 * run.clears + 2);
  EXPECT_EQ(framesSeen, run.frames);
  EXPECT_NEAR(run.gameSeconds, 120.0, 0.1);
  EXPECT_TRUE(run.script["actions"].empty());
}

}  // namespace
}  // namespace furtif::bot
