// One level played by the bot from its first frame to its end: the level cleared (its exit
// loaded another scene), the arena survived, or the time ran out.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bot/BotControls.h"
#include "platform/GameSettings.h"
#include "platform/World.h"

namespace furtif::bot {

struct LevelRun;

struct RunSettings {
  std::uint32_t seed = 1;
  float frameTime = 1.0f / 60.0f;
  double timeLimitSeconds = 300.0;  // game time before a level counts as timed out
  double arenaSeconds = 60.0;       // how long the arena must be survived
  GameSettings game;
  Hands hands = Hands::Keys;    // how the bot gives its inputs
  std::filesystem::path prefs;  // a fresh store for the run; removed afterwards
  // A soak's run: a cleared level is loaded again from its start (by the game's deferred load)
  // and played on until the time limit, which then ends the run.
  bool replayWhenCleared = false;
  bool record = true;  // keep what the bot did as a script (LevelRun::script)
  // Called after every frame with the tally so far (a soak's memory samples).
  std::function<void(World&, const LevelRun&)> afterFrame;
};

struct LevelRun {
  std::string scene;
  int index = -1;
  std::string result;  // "cleared", "survived", "died", "timed out"
  double gameSeconds = 0.0;
  long long frames = 0;
  int kills = 0;
  int deaths = 0;
  int shots = 0;
  int timesSeen = 0;
  int clears = 0;  // times the exit was reached
  Hands hands = Hands::Keys;
  nlohmann::json script;  // what the bot did, as a `furtif sim` script
  nlohmann::json dump;    // the world at the end, as `furtif sim --dump` writes it

  bool passed() const { return result == "cleared" || result == "survived"; }
  nlohmann::json toJson() const;
};

// The arena is the level to survive rather than clear.
inline bool isArena(const std::string& scene) { return scene == "Arene"; }

// A scene of the build list (`file` empty) or a scene file outside it (`index` -1).
struct LevelChoice {
  std::string name;
  int index = -1;
  std::filesystem::path file;
};

LevelRun playLevel(const std::vector<SceneEntry>& buildList, const LevelChoice& level, const RunSettings& settings);

}  // namespace furtif::bot
