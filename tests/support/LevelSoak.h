// A level played by the bot for a long stretch of game time, headless, with memory sampled. The
// bot clears a level in a minute or two; each time, the level is loaded again from its start
// (the game's own deferred load) and played on, and a fall is answered as the game offers (the
// revive, or the level started again), so the level gets the whole stretch of play.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bot/BotRun.h"

namespace furtif::test {

struct LevelSoakSample {
  int minute = 0;      // of game time; 0 is just after the load
  int corpses = 0;     // bodies lying in the level now (a replay clears them)
  int guards = 0;      // standing now (the arena's spawners may send them faster than they fall)
  int kills = 0;       // so far, over every replay
  int clears = 0;
  int deaths = 0;
  std::size_t objects = 0;
  std::int64_t residentBytes = 0;
  std::int64_t heapBytes = 0;
};

// What a sample's heap is bounded by: corpses, and guards beyond those the level started with.
int growingEntities(const LevelSoakSample& sample, const LevelSoakSample& start);

struct LevelSoakOptions {
  std::string scene;  // a build-list name
  int minutes = 10;
  std::uint32_t seed = 1;
};

struct LevelSoak {
  std::vector<LevelSoakSample> samples;  // minute 0, then one a game minute
  bot::LevelRun run;
};

// The heap a soak may add over its start: what its corpses and the guards beyond its first
// ones cost, and a slack for what grows once: the connectivity check's first use after a fall
// (libcurl and TLS, about 250 KB) and containers grown to the largest crowd so far.
struct MemoryBound {
  std::int64_t perCorpse = 32 * 1024;
  std::int64_t slack = 1024 * 1024;
};

// The first sample whose heap exceeds the start's by more than its corpses and added guards
// allow; -1 if none.
int firstSampleOverBound(const std::vector<LevelSoakSample>& samples, const MemoryBound& bound = {});

// The heap each lying corpse or added guard costs, fitted over the samples after the first
// minute; nullopt when their count varied by fewer than 10 (a level whose replays keep it low:
// noise would swamp the figure).
std::optional<double> heapPerCorpse(const std::vector<LevelSoakSample>& samples);

// Throws std::invalid_argument for a scene not in the build list.
LevelSoak soakLevel(const LevelSoakOptions& options,
                    const std::function<void(const LevelSoakSample&)>& onSample = {});

// The levels a full soak plays: every build-list scene named "Niveau…", and the arena.
std::vector<std::string> soakedLevels();

}  // namespace furtif::test
