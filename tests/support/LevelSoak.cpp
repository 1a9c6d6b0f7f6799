/*
 * Has the bot play one level for a fixed number of game minutes, samples memory from a hook run
 * after the frames, and judges the samples. The first sample, taken after the first frame, is the
 * baseline: the bound check and the slope estimate both count corpses and added guards against it,
 * so samples must stay in the order they were taken.
 */
#include "tests/support/LevelSoak.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "bot/BotView.h"
#include "engine/scene/SceneLoader.h"
#include "tests/support/ArenaSoak.h"
#include "tests/support/HttpServers.h"
#include "tests/support/TestWorld.h"

namespace furtif::test {

namespace {

constexpr int framesPerSecond = 60;
constexpr int framesPerMinute = 60 * framesPerSecond;

int buildListIndex(const std::vector<SceneEntry>& buildList, const std::string& scene) {
  for (std::size_t i = 0; i < buildList.size(); ++i) {
    if (buildList[i].name == scene) return static_cast<int>(i);
  }
  throw std::invalid_argument("no scene '" + scene + "' in the build list");
}

}  // namespace

std::vector<std::string> soakedLevels() {
  std::vector<std::string> levels;
  for (const SceneEntry& entry : loadBuildList(asset("scenes.json"))) {
    if (entry.name.starts_with("Niveau") || bot::isArena(entry.name)) levels.push_back(entry.name);
  }
  return levels;
}

int growingEntities(const LevelSoakSample& sample, const LevelSoakSample& start) {
  // Guards lost since the start do not offset corpses: 4 corpses with 1 guard left of 3 count as
  // 4, not 2.
  return sample.corpses + std::max(0, sample.guards - start.guards);
}

int firstSampleOverBound(const std::vector<LevelSoakSample>& samples, const MemoryBound& bound) {
  for (std::size_t i = 1; i < samples.size(); ++i) {
    const std::int64_t added = samples[i].heapBytes - samples.front().heapBytes;
    // Growth is measured from the first sample, not the previous one, so a slow leak adds up until
    // it shows. The slack is granted once, not per minute.
    if (added > growingEntities(samples[i], samples.front()) * bound.perCorpse + bound.slack) return static_cast<int>(i);
  }
  return -1;
}

std::optional<double> heapPerCorpse(const std::vector<LevelSoakSample>& samples) {
  constexpr int minimumSpread = 10;
  double n = 0, sumX = 0, sumY = 0, sumXX = 0, sumXY = 0;
  int least = std::numeric_limits<int>::max(), most = 0;
  for (const LevelSoakSample& s : samples) {
    // Growth between the load and the first full minute stays out of the slope.
    if (s.minute < 1) continue;
    const int count = growingEntities(s, samples.front());
    least = std::min(least, count), most = std::max(most, count);
    const double x = count;
    const double y = static_cast<double>(s.heapBytes);
    n += 1, sumX += x, sumY += y, sumXX += x * x, sumXY += x * y;
  }
  // The spread also keeps the divisor below from being zero, as it would be with equal counts.
  // With no sample past minute 0, `least` is still the largest int and this returns nothing too.
  if (most - least < minimumSpread) return std::nullopt;
  // Least-squares slope of heap over count: the points (0, 100) and (10, 420) give (2 * 4200 - 10
  // * 520) / (2 * 100 - 10 * 10) = 32 bytes each.
  return (n * sumXY - sumX * sumY) / (n * sumXX - sumX * sumX);
}

LevelSoak soakLevel(const LevelSoakOptions& options, const std::function<void(const LevelSoakSample&)>& onSample) {
  const auto buildList = loadBuildList(asset("scenes.json"));
  const int index = buildListIndex(buildList, options.scene);
  // The revive flow's connectivity check gets its answer here, as from a network that works.
  LocalHttpServer connectivity;
  TempFolder folder;
  bot::RunSettings settings;
  settings.seed = options.seed;
  settings.frameTime = 1.0f / framesPerSecond;
  // Exactly the minutes' frames: the run ends on the last minute's sample.
  const double seconds = (options.minutes * framesPerMinute + 0.5) * settings.frameTime;
  // The half frame keeps rounding from cutting off the last frame: one minute is 3600.5 frames,
  // about 60.008 s.
  settings.timeLimitSeconds = seconds;
  settings.arenaSeconds = seconds;
  settings.game.connectivityUrl = connectivity.url("/status/200");
  settings.prefs = folder / "soak.sqlite3";
  settings.replayWhenCleared = true;
  settings.record = false;  // a script of ten minutes' inputs would be growth of the soak's own

  LevelSoak soak;
  long long frame = 0;
  settings.afterFrame = [&](World& world, const bot::LevelRun& soFar) {
    ++frame;
    // Frame 1 divides down to minute 0, the start; frame 3600 is minute 1. A one-minute run thus
    // gives two samples.
    if (frame != 1 && frame % framesPerMinute != 0) return;
    LevelSoakSample sample;
    sample.minute = static_cast<int>(frame / framesPerMinute);
    // Bodies and guards are counted in the world as it stands, so a replay can lower them.
    const bot::WorldView view = bot::observe(world);
    sample.corpses = view.bodies;
    sample.guards = static_cast<int>(view.guards.size());
    sample.kills = soFar.kills;
    sample.clears = soFar.clears;
    sample.deaths = soFar.deaths;
    sample.objects = world.objects().size();
    sample.residentBytes = residentBytes();
    sample.heapBytes = heapBytesInUse();
    soak.samples.push_back(sample);
    if (onSample) onSample(sample);
  };
  // The hook refers to `soak` and `frame`, and the settings to the server and the folder; all of
  // them outlive this call.
  soak.run = bot::playLevel(buildList, {options.scene, index, {}}, settings);
  return soak;
}

}  // namespace furtif::test
