// The level soak in brief (the long run: furtif_level_soak, docs/reliability.md): every level and
// the arena played by the bot for one game minute, each case in a process of its own. The whole
// minute is played (a cleared level is played again from its start) and the heap grows by no
// more than the corpses and added guards allow, checked at the start and the minute's end.
#include <gtest/gtest.h>

#include "tests/support/LevelSoak.h"

namespace furtif {
namespace {

class LevelSoakTest : public ::testing::TestWithParam<std::string> {};

TEST_P(LevelSoakTest, OneMinuteOfPlayStaysWithinWhatItsCorpsesCost) {
  const test::LevelSoak soak = test::soakLevel({.scene = GetParam(), .minutes = 1});
  ASSERT_EQ(soak.samples.size(), 2u);
  const test::LevelSoakSample& start = soak.samples[0];
  const test::LevelSoakSample& end = soak.samples[1];
  EXPECT_EQ(end.minute, 1);
  EXPECT_EQ(soak.run.frames, 3600);
  EXPECT_GT(end.kills, 0) << "the bot took no guard in a minute";
  EXPECT_EQ(test::firstSampleOverBound(soak.samples), -1)
      << "heap " << start.heapBytes / 1024 << " KB -> " << end.heapBytes / 1024 << " KB with " << end.corpses
      << " corpses and " << end.guards << " guards (" << start.guards << " at the start)";
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, LevelSoakTest, ::testing::ValuesIn(test::soakedLevels()),
                         [](const auto& info) { return info.param; });

// The first level clears in seconds: within the minute it is played again from its start, its
// guard back each time.
TEST(LevelSoak, AClearedLevelIsPlayedAgainFromItsStart) {
  const test::LevelSoak soak = test::soakLevel({.scene = "Niveau1", .minutes = 1});
  const test::LevelSoakSample& end = soak.samples.back();
  EXPECT_GE(end.clears, 5);
  EXPECT_GE(end.kills, end.clears);
  EXPECT_LE(end.corpses, 1);  // each replay takes the last one's body away
  EXPECT_EQ(soak.run.result, "cleared");
}

TEST(LevelSoak, TheBoundCountsCorpsesAndAddedGuards) {
  using Sample = test::LevelSoakSample;
  constexpr std::int64_t kb = 1024;
  const Sample start{.guards = 3, .heapBytes = 1000 * kb};
  struct Case {
    Sample later;
    int over;
  };
  const Case cases[] = {
      {{.minute = 1, .corpses = 0, .guards = 3, .heapBytes = 2000 * kb}, -1},  // within the slack
      {{.minute = 1, .corpses = 0, .guards = 3, .heapBytes = 2100 * kb}, 1},   // past it, no corpse
      {{.minute = 1, .corpses = 4, .guards = 1, .heapBytes = 2100 * kb}, -1},  // four corpses pay for it
      {{.minute = 1, .corpses = 0, .guards = 7, .heapBytes = 2100 * kb}, -1},  // four guards more
      {{.minute = 1, .corpses = 1, .guards = 0, .heapBytes = (1000 + 1024 + 33) * kb}, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(test::firstSampleOverBound({start, c.later}), c.over)
        << c.later.corpses << " corpses, " << c.later.guards << " guards, " << c.later.heapBytes / kb << " KB";
  }
}

}  // namespace
}  // namespace furtif
