// The guards' yard played through its committed script, frame by frame as `furtif sim` plays it:
// guards roam, walk their round, spot the player, come to look where a shot was heard, attack
// with each of their weapons, kill the player twice, and two of them die into corpses.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "ai/NPC_Enemy.h"
#include "ai/NPC_PatrolNode.h"
#include "engine/sim/Script.h"
#include "game/GameManager.h"
#include "platform/Animator.h"
#include "platform/Audio.h"
#include "platform/GameObject.h"
#include "platform/GameSettings.h"
#include "platform/Transform.h"
#include "player/PlayerBehavior.h"
#include "tests/support/Dump.h"
#include "tests/support/HttpServers.h"
#include "tests/support/RunFurtif.h"
#include "tests/support/TestWorld.h"

namespace furtif {
namespace {

using ::testing::ElementsAre;

// The last frame before the second death reloads the yard.
constexpr long long lastFrame = 615;
constexpr float frameSeconds = 1.0f / 60.0f;  // "--dt 0.016666668" on the command line

struct Timeline {
  std::map<std::string, std::set<NPC_EnemyState>> states;
  std::vector<std::string> round;  // nodes the knife guard headed for, in order
  std::map<std::string, long long> killedAt;
  std::vector<long long> playerDeaths;
  long long reloadedAt = 0;
  int shotgunBlasts = 0;
  Vector3 rodeurTargetAfterTheShot{0.0f};
};

class GuardYard : public ::testing::Test {
 protected:
  GuardYard() {
    GameSettings settings;
    settings.connectivityUrl = test::sharedServer().url("/status/200");
    w->service<Settings>().setGame(settings);
  }

  Timeline play() {
    Timeline t;
    w->loadSceneFileNow(test::asset("scenes/Gardes.json"));
    const Script script = Script::load(test::asset("scripts/gardes.json"));
    std::set<std::string> alive{"Rodeur", "Rondier", "Poste"};
    bool playerAlive = true;
    const Ref<GameManager> manager = GameManager::myslf;
    for (long long frame = 1; frame <= lastFrame + 1; ++frame) {
      script.runFrame(frame, *w);
      w->step(frameSeconds);
      if (!manager) {
        t.reloadedAt = frame;  // the second death reloads the yard
        break;
      }
      observe(frame, t, alive, playerAlive);
    }
    return t;
  }

  void observe(long long frame, Timeline& t, std::set<std::string>& alive, bool& playerAlive) {
    std::set<std::string> now;
    for (GameObject* o : w->findAllWithTag("Enemy")) {
      const NPC_Enemy& guard = *o->getComponent<NPC_Enemy>();
      now.insert(o->name());
      t.states[o->name()].insert(guard.state());
      const NPC_PatrolNode* node = guard.patrolTarget();
      if (o->name() == "Rondier" && node && (t.round.empty() || t.round.back() != node->gameObject().name())) {
        t.round.push_back(node->gameObject().name());
      }
      if (o->name() == "Rodeur" && frame == shotHeardFrame) t.rodeurTargetAfterTheShot = guard.target();
    }
    for (const std::string& name : alive) {
      if (!now.count(name)) t.killedAt[name] = frame;
    }
    alive = now;
    for (const ClipPlay& play : w->service<Audio>().recentPlays()) {
      if (play.frame == w->time().frameCount() && play.clip == "shotgun") ++t.shotgunBlasts;
    }
    const GameObject* player = w->findWithTag("Player");
    const bool enabled = player && player->getComponent<PlayerBehavior>()->enabled();
    if (playerAlive && !enabled) t.playerDeaths.push_back(frame);
    playerAlive = enabled;
  }

  // The revived player's first shot, heard by the roaming rifleman.
  static constexpr long long shotHeardFrame = 481;
  test::TestWorld w{3};
};

TEST_F(GuardYard, EveryGuardBehaviourShowsInOneRun) {
  const Timeline t = play();
  EXPECT_TRUE(t.states.at("Rodeur").count(NPC_EnemyState::IDLE_ROAMER));
  ASSERT_GE(t.round.size(), 4u);
  EXPECT_THAT(std::vector(t.round.begin(), t.round.begin() + 4),
              ElementsAre("Ronde_1", "Ronde_2", "Ronde_3", "Ronde_0"))
      << "the round is walked node by node and starts again";
  for (const char* name : {"Rodeur", "Rondier", "Poste"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(t.states.at(name).count(NPC_EnemyState::INSPECT));
    EXPECT_TRUE(t.states.at(name).count(NPC_EnemyState::ATTACK)) << "every weapon strikes";
  }
  EXPECT_GT(t.shotgunBlasts, 0);
  // Standing at its post, the shotgun guard ignores noise: it came because it saw the player.
  EXPECT_TRUE(t.states.at("Poste").count(NPC_EnemyState::IDLE_STATIC));
  EXPECT_NEAR(t.rodeurTargetAfterTheShot.x, -7.0f, 0.5f) << "the rifleman heads for the shot";
  EXPECT_NEAR(t.rodeurTargetAfterTheShot.z, 3.5f, 0.5f);
  EXPECT_EQ(t.playerDeaths.size(), 1u) << "shot dead, then revived by the video";
  EXPECT_EQ(t.reloadedAt, lastFrame + 1) << "knifed after the revive: the yard starts again";
  EXPECT_TRUE(t.killedAt.count("Poste"));
  EXPECT_TRUE(t.killedAt.count("Rodeur"));
  EXPECT_FALSE(t.killedAt.count("Rondier"));
}

TEST_F(GuardYard, TheDumpOfTheScriptedRunShowsCorpsesAndStates) {
  test::TempFolder folder;
  const std::string dump = (folder / "dump.json").string();
  const auto result = test::runFurtif(
      {"sim", "--scene", test::asset("scenes/Gardes.json").string(), "--frames", std::to_string(lastFrame), "--dt",
       "0.016666668", "--seed", "3", "--prefs", (folder / "prefs.sqlite3").string(), "--script",
       test::asset("scripts/gardes.json").string(), "--connectivity-url", test::sharedServer().url("/status/200"), "--dump",
       dump, "--quiet"});
  ASSERT_EQ(result.status, 0) << result.err;
  const auto world = nlohmann::json::parse(test::readText(dump));
  int corpses = 0;
  for (const auto& object : world["objects"]) {
    // Corpses lie at the root, named after the model: "Model[0]", "Model[1]".
    if (object["path"].get<std::string>().rfind("Model[", 0) != 0) continue;
    ++corpses;
    EXPECT_FLOAT_EQ(object["position"][1].get<float>(), 0.2f);
  }
  EXPECT_EQ(corpses, 2);
  EXPECT_EQ(test::findObject(world, "Enemies/Poste"), nullptr);
  const auto& knifeGuard = test::fieldsOf(world, "Enemies/Rondier", "NPC_Enemy");
  EXPECT_EQ(knifeGuard["weaponType"], 0);
  EXPECT_EQ(test::fieldsOf(world, "Manager", "GameManager")["activePubFinish"], true);
}

}  // namespace
}  // namespace furtif
