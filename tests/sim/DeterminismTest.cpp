// Determinism: every committed script and the bot's run of every level, each run twice by the
// real program on fresh stores, give byte-identical dumps; a different seed changes a level
// whose guards roam. A difference is
// reported by its first object and field (tests/support/DumpDiff.h).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/support/DumpDiff.h"
#include "tests/support/HttpServers.h"
#include "tests/support/RunFurtif.h"
#include "tests/support/TestWorld.h"

namespace furtif {
namespace {

struct ScriptRun {
  const char* script;  // in assets/scripts/
  std::string scene;   // a build-list name or a file in assets/scenes/
  int frames;
};

void PrintTo(const ScriptRun& run, std::ostream* out) { *out << run.script; }

std::string sceneArgument(const std::string& scene) {
  return scene.ends_with(".json") ? test::asset("scenes/" + scene).string() : scene;
}

// One run on a fresh store, the connectivity check answered by the local server; returns the dump.
std::string dumpOf(const std::string& scene, int frames, const std::string& script, std::uint32_t seed) {
  test::TempFolder folder;
  const std::string dump = (folder / "dump.json").string();
  std::vector<std::string> args{"sim", "--scene", sceneArgument(scene), "--frames", std::to_string(frames), "--dt",
                                "0.016666668", "--seed", std::to_string(seed), "--prefs",
                                (folder / "prefs.sqlite3").string(), "--connectivity-url",
                                test::sharedServer().url("/status/200"), "--dump", dump, "--quiet"};
  if (!script.empty()) args.insert(args.end(), {"--script", test::asset("scripts/" + script).string()});
  const auto result = test::runFurtif(args);
  EXPECT_EQ(result.status, 0) << result.err;
  return test::readText(dump);
}

class Determinism : public ::testing::TestWithParam<ScriptRun> {};

TEST_P(Determinism, TwoRunsGiveIdenticalDumps) {
  const ScriptRun& run = GetParam();
  const std::string first = dumpOf(run.scene, run.frames, run.script, 3);
  const std::string second = dumpOf(run.scene, run.frames, run.script, 3);
  ASSERT_FALSE(first.empty());
  const auto difference = test::firstDumpDifference(first, second);
  EXPECT_FALSE(difference) << difference.value_or("");
}

// Each script with the scene and length its documentation plays it with.
INSTANTIATE_TEST_SUITE_P(
    CommittedScripts, Determinism,
    ::testing::Values(ScriptRun{"demo.json", "Demo", 600}, ScriptRun{"demolevel.json", "Niveau1", 240},
                      ScriptRun{"entrainement.json", "Entrainement.json", 200},
                      ScriptRun{"sortie.json", "Entrainement.json", 430},
                      ScriptRun{"fusillade.json", "Niveau1", 140}, ScriptRun{"gardes.json", "Gardes.json", 614},
                      ScriptRun{"menu_play.json", "Menu", 6}, ScriptRun{"menu_shop.json", "Menu", 14}),
    [](const auto& info) {
      std::string name = info.param.script;
      return name.substr(0, name.find('.'));
    });

TEST(Determinism, EveryCommittedScriptIsInTheTable) {
  std::vector<std::string> scripts;
  for (const auto& entry : std::filesystem::directory_iterator(test::asset("scripts"))) {
    if (entry.path().extension() == ".json") scripts.push_back(entry.path().filename().string());
  }
  std::sort(scripts.begin(), scripts.end());
  EXPECT_THAT(scripts, ::testing::ElementsAre("demo.json", "demolevel.json", "entrainement.json", "fusillade.json",
                                              "gardes.json", "menu_play.json", "menu_shop.json", "sortie.json"))
      << "a new script needs its scene and length in the Determinism table";
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool underSanitizers = true;
#elif defined(__has_feature)
constexpr bool underSanitizers = __has_feature(address_sanitizer);
#else
constexpr bool underSanitizers = false;
#endif

// The bot's dump of one level's run (`furtif bot --dump`), on a store of its own.
std::string botDumpOf(const std::string& scene) {
  test::TempFolder folder;
  const auto result = test::runFurtif({"bot", "--scene", scene, "--dump", folder.path().string(), "--connectivity-url",
                                       test::sharedServer().url("/status/200")});
  // 3: a level not cleared, which is no fault here.
  EXPECT_TRUE(result.status == 0 || result.status == 3) << result.status << " " << result.err;
  return test::readText((folder / (scene + ".dump.json")).string());
}

class BotDeterminism : public ::testing::TestWithParam<std::string> {};

// A bot run plays five game minutes of frames: under the sanitizers two of them would take
// several minutes, and what they check does not depend on the build.
TEST_P(BotDeterminism, TwoRunsGiveIdenticalDumps) {
  if (underSanitizers) GTEST_SKIP() << "the bot's runs are compared in the optimised build";
  const std::string first = botDumpOf(GetParam());
  const std::string second = botDumpOf(GetParam());
  ASSERT_FALSE(first.empty());
  const auto difference = test::firstDumpDifference(first, second);
  EXPECT_FALSE(difference) << difference.value_or("");
}

INSTANTIATE_TEST_SUITE_P(Levels, BotDeterminism, ::testing::Values("Niveau1", "Niveau2"),
                         [](const auto& info) { return info.param; });

// The guards' yard has a roaming rifleman: his walk depends on the seed.
TEST(Determinism, ADifferentSeedChangesALevelWithRoamers) {
  const std::string seed3 = dumpOf("Gardes.json", 400, "", 3);
  const std::string seed4 = dumpOf("Gardes.json", 400, "", 4);
  const auto difference = test::firstDumpDifference(seed3, seed4);
  ASSERT_TRUE(difference) << "the seed does not reach the game";
  EXPECT_NE(nlohmann::json::parse(seed3)["objects"], nlohmann::json::parse(seed4)["objects"]) << *difference;
}

}  // namespace
}  // namespace furtif
