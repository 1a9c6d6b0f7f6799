#include "bot/BotRun.h"

#include <limits>
#include <optional>
#include <set>
#include <string>

#include "bot/BotControls.h"
#include "bot/BotPlanner.h"
#include "bot/BotView.h"
#include "bot/WalkGrid.h"
#include "engine/sim/Script.h"
#include "engine/sim/WorldDump.h"
#include "platform/GameSettings.h"
#include "platform/GameObject.h"
#include "platform/Navigation.h"
#include "platform/Screen.h"
#include "platform/ui/Button.h"

namespace furtif::bot {

namespace {

// The game's default screen, set by the run's first action so that a replay in a window of
// another size plays the same.
constexpr Screen playedScreen{};
// A fallen player looks for the revive offer after this long (the panel's own pop-in).
constexpr double reviveLookSeconds = 1.0;

// Counts what a player would tell of the run by watching it.
class RunTally {
 public:
  void watch(const WorldView& view) {
    // Bodies, not missing guards: a level that starts again takes its guards away too.
    if (view.bodies > bodies_) run_.kills += view.bodies - bodies_;
    bodies_ = view.bodies;
    const bool alarmed = view.anyConeAlarmed();
    if (alarmed && !alarmed_) ++run_.timesSeen;
    alarmed_ = alarmed;
    const bool fallen = view.player && view.player->fallen;
    if (fallen && !fallen_) ++run_.deaths;
    fallen_ = fallen;
  }
  LevelRun& run() { return run_; }

 private:
  LevelRun run_;
  int bodies_ = 0;
  bool alarmed_ = false;
  bool fallen_ = false;
};

// The revive offer: a button that showed when the player fell and never before in this life
// (the HUD's own buttons come and go as its panels do). The video it starts is watched to the end.
class ReviveHand {
 public:
  nlohmann::json act(long long frame, World& world, bool fallen, double now) {
    nlohmann::json out = nlohmann::json::array();
    if (!fallen) {
      fallenAt_ = -1.0;
      for (const GameObject* button : pressableButtons(world)) seen_.insert(button->path());
      return out;
    }
    if (fallenAt_ < 0.0) fallenAt_ = now, pressed_ = false;
    if (pressed_ || now - fallenAt_ < reviveLookSeconds) return out;
    for (GameObject* button : pressableButtons(world)) {
      if (seen_.contains(button->path())) continue;
      out.push_back({{"frame", frame}, {"do", "ad"}, {"result", "Finished"}});
      out.push_back(pressAction(frame, *button));
      pressed_ = true;
      break;
    }
    return out;
  }

 private:
  std::set<std::string> seen_;
  double fallenAt_ = -1.0;
  bool pressed_ = false;
};

void runActions(const nlohmann::json& actions, long long frame, World& world, nlohmann::json& record, bool keep) {
  if (actions.empty()) return;
  Script::parse({{"actions", actions}}, "bot").runFrame(frame, world);
  if (keep) record.insert(record.end(), actions.begin(), actions.end());
}

// The level from its start again: a scene of the build list as an exit or a restart loads one,
// at the frame's end (true); a file outside the list at once, between frames, as at the start.
bool replay(World& world, const LevelChoice& level) {
  if (!level.file.empty()) {
    world.loadSceneFileNow(level.file);
    return false;
  }
  world.loadScene(level.index);
  return true;
}

}  // namespace

nlohmann::json LevelRun::toJson() const {
  return {{"scene", scene},   {"index", index},         {"result", result}, {"gameSeconds", gameSeconds},
          {"frames", frames}, {"kills", kills},         {"deaths", deaths}, {"shots", shots},
          {"timesSeen", timesSeen}, {"hands", handsName(hands)}};
}

LevelRun playLevel(const std::vector<SceneEntry>& buildList, const LevelChoice& level, const RunSettings& settings) {
  std::filesystem::remove(settings.prefs);
  Preferences prefs(settings.prefs);
  World world({.seed = settings.seed, .preferences = &prefs, .buildList = buildList,
               .maxFrameDelta = std::numeric_limits<float>::infinity()});
  world.service<Settings>().setGame(settings.game);
  const int index = level.index;
  if (level.file.empty()) world.loadSceneNow(index);
  else world.loadSceneFileNow(level.file);
  const std::string& name = level.name;
  const bool arena = isArena(name);
  const WalkGrid grid = WalkGrid::fromWorld(world);
  PlannerSettings plan;
  plan.fightOnSight = arena;
  // Every shot calls the guards within earshot: only those close enough to hit are fired at.
  if (arena) plan.firingRange = 8.0f;
  std::optional<BotPlanner> planner(std::in_place, grid, plan);
  const std::unique_ptr<BotControls> hands = BotControls::make(settings.hands);
  ReviveHand revive;
  RunTally tally;
  nlohmann::json record = nlohmann::json::array();
  auto act = [&](const nlohmann::json& actions, long long frame) {
    runActions(actions, frame, world, record, settings.record);
  };
  act({{{"frame", 1}, {"do", "screen"}, {"width", playedScreen.width}, {"height", playedScreen.height}}}, 1);
  const long long maxFrames = static_cast<long long>((arena ? settings.arenaSeconds : settings.timeLimitSeconds) / settings.frameTime);
  std::string result;
  bool replaying = false;  // the level's load again is asked for and happens at the frame's end
  long long frame = 1;
  for (; frame <= maxFrames && result.empty(); ++frame) {
    const WorldView view = observe(world);
    tally.watch(view);
    const bool fallen = !view.player || view.player->fallen;
    act(revive.act(frame, world, fallen, world.time().sinceStart()), frame);
    const bool handsOff = fallen || replaying;
    const Intent intent = handsOff ? Intent{} : planner->decide(view, settings.frameTime);
    const Point me = view.player ? view.player->position : Point{0.0f};
    act(handsOff ? hands->release(frame) : hands->actionsFor(frame, intent, me, world), frame);
    world.step(settings.frameTime);
    if (replaying) {
      replaying = false;
      planner.emplace(grid, plan);
    } else if (world.currentSceneIndex() != index) {
      ++tally.run().clears;
      if (!settings.replayWhenCleared) {
        result = "cleared";
      } else {
        replaying = replay(world, level);
        if (!replaying) planner.emplace(grid, plan);
      }
    }
    if (settings.afterFrame) settings.afterFrame(world, tally.run());
  }
  LevelRun& run = tally.run();
  if (result.empty()) {
    const WorldView last = observe(world);
    const bool standing = last.player && !last.player->fallen;
    // Surviving is standing to the end without a fall, having scored.
    if (arena) result = standing && run.deaths == 0 && run.kills > 0 ? "survived" : "died";
    else if (run.clears > 0) result = "cleared";
    else result = run.deaths > 0 ? "died" : "timed out";
  }
  run.scene = name;
  run.index = index;
  run.result = result;
  run.frames = frame - 1;
  run.gameSeconds = world.time().sinceStart();
  run.shots = hands->shotsStarted();
  run.hands = settings.hands;
  run.script = {{"actions", std::move(record)}};
  run.dump = dumpWorld(world);
  return run;
}

}  // namespace furtif::bot
