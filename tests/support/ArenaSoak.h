// The arena played for a long stretch of game time, headless, with memory sampled: its spawners
// send two attackers every 5 s and every attacker standing is killed at a fixed interval, so the
// corpses they leave are what the level piles up.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace furtif::test {

struct SoakSample {
  int minute = 0;          // of game time
  long long corpses = 0;   // guards killed so far
  std::size_t objects = 0;
  std::int64_t residentBytes = 0;  // the process's RSS
  std::int64_t heapBytes = 0;      // heap in use (the allocator's own count, under ASan too)
};

struct SoakOptions {
  int minutes = 2;
  float killEverySeconds = 10.0f;
  std::uint32_t seed = 1;
};

// Runs the arena (build-list "Niveau2") at 1/60 s per frame; samples after the load (minute 0)
// and after each minute. `onSample` sees each sample as it is taken.
std::vector<SoakSample> soakArena(const SoakOptions& options,
                                  const std::function<void(const SoakSample&)>& onSample = {});

std::int64_t residentBytes();
std::int64_t heapBytesInUse();
inline double megabytes(std::int64_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

}  // namespace furtif::test
