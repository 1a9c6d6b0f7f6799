#include "tests/support/ArenaSoak.h"

#include <malloc.h>
#include <unistd.h>

#include <fstream>

#include "ai/NPC_Enemy.h"
#include "engine/scene/SceneLoader.h"
#include "platform/GameObject.h"
#include "platform/GameSettings.h"
#include "platform/World.h"
#include "tests/support/TestWorld.h"

#if defined(__SANITIZE_ADDRESS__)
#define FURTIF_SOAK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FURTIF_SOAK_ASAN 1
#endif
#endif
#ifdef FURTIF_SOAK_ASAN
// The sanitizer runtime's count of live heap bytes (its header does not ship with every compiler).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace furtif::test {

std::int64_t residentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::int64_t pages = 0;
  std::int64_t resident = 0;
  statm >> pages >> resident;
  return resident * ::sysconf(_SC_PAGESIZE);
}

std::int64_t heapBytesInUse() {
#ifdef FURTIF_SOAK_ASAN
  return static_cast<std::int64_t>(__sanitizer_get_current_allocated_bytes());
#else
  const struct mallinfo2 info = mallinfo2();
  return static_cast<std::int64_t>(info.uordblks + info.hblkhd);
#endif
}

namespace {

// Kills every attacker still standing, as the player's weapon would; returns how many fell.
int killStandingGuards(World& world) {
  int killed = 0;
  for (GameObject* object : world.objects()) {
    NPC_Enemy* guard = object->getComponent<NPC_Enemy>();
    if (guard && guard->deadEnemy) {
      guard->Damage();
      ++killed;
    }
  }
  return killed;
}

}  // namespace

std::vector<SoakSample> soakArena(const SoakOptions& options, const std::function<void(const SoakSample&)>& onSample) {
  constexpr int framesPerSecond = 60;
  constexpr float frameTime = 1.0f / framesPerSecond;
  TempFolder folder;
  Preferences prefs(folder / "prefs.sqlite3");
  World world({.seed = options.seed, .preferences = &prefs, .logEcho = nullptr,
               .buildList = loadBuildList(asset("scenes.json"))});
  // Should the player fall, the revive flow's connectivity check fails at once on this machine.
  world.service<Settings>().setGame({.connectivityUrl = "http://127.0.0.1:9/"});
  world.loadScene("Arene");
  world.step(frameTime);  // the load happens at the end of the first frame

  std::vector<SoakSample> samples;
  long long corpses = 0;
  auto sample = [&](int minute) {
    samples.push_back({minute, corpses, world.objects().size(), residentBytes(), heapBytesInUse()});
    if (onSample) onSample(samples.back());
  };
  sample(0);
  const int killEveryFrames = std::max(1, static_cast<int>(options.killEverySeconds * framesPerSecond));
  long long frame = 0;
  for (int minute = 1; minute <= options.minutes; ++minute) {
    for (int i = 0; i < 60 * framesPerSecond; ++i) {
      world.step(frameTime);
      if (++frame % killEveryFrames == 0) corpses += killStandingGuards(world);
    }
    sample(minute);
  }
  return samples;
}

}  // namespace furtif::test
