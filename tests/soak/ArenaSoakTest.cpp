// The arena soak in brief (the long run: furtif_soak, docs/limits.md): two minutes of game time
// with attackers killed as they come. After the first minute, corpses are the only growth, each
// costing a bounded amount of memory.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/ArenaSoak.h"

namespace furtif {
namespace {

constexpr std::int64_t kilobyte = 1024;
// A corpse is one object (the fallen model) with its renderer and animator: a few KB.
constexpr std::int64_t maxHeapPerCorpse = 32 * kilobyte;
// Allocator and container slack not tied to any corpse.
constexpr std::int64_t heapSlack = 512 * kilobyte;

TEST(ArenaSoak, TwoMinutesGrowOnlyByTheirCorpses) {
  const auto samples = test::soakArena({.minutes = 2, .killEverySeconds = 10.0f});
  ASSERT_EQ(samples.size(), 3u);
  const test::SoakSample& warm = samples[1];
  const test::SoakSample& end = samples[2];
  const long long corpses = end.corpses - warm.corpses;
  // Two spawners, one attacker each per 5 s: 24 a minute, each killed within 10 s.
  EXPECT_GE(corpses, 20);
  const long long objectsAdded = static_cast<long long>(end.objects) - static_cast<long long>(warm.objects);
  EXPECT_LE(std::llabs(objectsAdded - corpses), 8) << objectsAdded << " objects for " << corpses << " corpses";
  const std::int64_t heapAdded = end.heapBytes - warm.heapBytes;
  EXPECT_LE(heapAdded, corpses * maxHeapPerCorpse + heapSlack) << heapAdded / kilobyte << " KB for " << corpses << " corpses";
  RecordProperty("heapPerCorpseBytes", static_cast<int>(heapAdded / std::max(1LL, corpses)));
}

}  // namespace
}  // namespace furtif
