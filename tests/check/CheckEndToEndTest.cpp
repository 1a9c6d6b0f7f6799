// A level designer's round trip: a copy of the assets, one shipped map edited as Tiled saves it,
// and the real program's check, sim and bot all reading the edit.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "tests/support/RunFurtif.h"
#include "tests/support/TestWorld.h"

namespace furtif {
namespace {

using ::testing::HasSubstr;

struct EditedAssets {
  test::TempFolder folder;
  std::filesystem::path map;
  nlohmann::json original;

  EditedAssets() {
    std::filesystem::copy(FURTIF_ASSETS_DIR, folder / "assets", std::filesystem::copy_options::recursive);
    map = folder / "assets/levels/Niveau1.tmj";
    std::ifstream in(map);
    original = nlohmann::json::parse(in);
  }
  void save(const nlohmann::json& edited) const { std::ofstream(map) << edited.dump(1) << '\n'; }
  test::RunResult run(const std::vector<std::string>& args) const {
    return test::runProgram(FURTIF_BINARY, args, {"FURTIF_ASSETS=" + (folder / "assets").string()});
  }
};

const nlohmann::json* wallAt(const nlohmann::json& dump, float x, float z) {
  for (const nlohmann::json& object : dump["objects"]) {
    const std::string path = object["path"];
    if (!path.starts_with("Level/Walls/")) continue;
    const auto& p = object["position"];
    if (std::abs(p[0].get<float>() - x) < 1e-3f && std::abs(p[2].get<float>() - z) < 1e-3f) return &object;
  }
  return nullptr;
}

TEST(CheckEndToEnd, AGuardMovedIntoSightIsNamed) {
  EditedAssets assets;
  nlohmann::json edited = assets.original;
  // GardeA from its post to the lower hall, where the start lies in its cone.
  edited["layers"][2]["objects"][2]["x"] = 208.0;
  edited["layers"][2]["objects"][2]["y"] = 432.0;
  assets.save(edited);
  const test::RunResult result = assets.run({"check", assets.map.string()});
  EXPECT_EQ(result.status, 1) << result.out << result.err;
  EXPECT_THAT(result.out, HasSubstr("Niveau1.tmj: layers[2].objects[2] (GardeA): sees the player's start"));
}

TEST(CheckEndToEnd, ANewWallRowIsInTheLoadedWorldAndTheBotPlaysIt) {
  EditedAssets assets;
  nlohmann::json edited = assets.original;
  // Row 9, columns 20-24 of the wall layer: one new box centred on world (-9.5, -22.5).
  const int width = edited["width"];
  for (int column = 20; column <= 24; ++column) edited["layers"][1]["data"][9 * width + column] = 2;
  assets.save(edited);
  EXPECT_EQ(assets.run({"check", assets.map.string()}).status, 0);

  const auto dumpFile = assets.folder / "sim.json";
  const test::RunResult sim = assets.run({"sim", "--scene", assets.map.string(), "--frames", "1", "--quiet", "--prefs",
                                          (assets.folder / "p.sqlite3").string(), "--dump", dumpFile.string()});
  ASSERT_EQ(sim.status, 0) << sim.err;
  const nlohmann::json dump = nlohmann::json::parse(test::readText(dumpFile.string()));
  const nlohmann::json* wall = wallAt(dump, -9.5f, -22.5f);
  ASSERT_NE(wall, nullptr);
  EXPECT_FLOAT_EQ((*wall)["position"][1].get<float>(), 1.25f);

  // The bot plays the edited map from its file, round the new wall, to the exit.
  const test::RunResult bot = assets.run({"bot", "--scene", assets.map.string()});
  EXPECT_EQ(bot.status, 0) << bot.out << bot.err;
  EXPECT_THAT(bot.out, HasSubstr("Niveau1   cleared"));
}

// The bot's line for the level: "Niveau1   cleared   5.2   1 ...".
std::string botLine(const test::RunResult& run) {
  const std::size_t at = run.out.find("Niveau1 ");
  return at == std::string::npos ? "" : run.out.substr(at, run.out.find('\n', at) - at);
}

TEST(CheckEndToEnd, AGuardMovedAlongItsRoomChangesTheBotsRun) {
  EditedAssets assets;
  const test::RunResult before = assets.run({"bot", "--scene", assets.map.string()});
  ASSERT_EQ(before.status, 0) << before.out << before.err;
  nlohmann::json edited = assets.original;
  // GardeA three tiles to the left, still facing up, its back still free.
  edited["layers"][2]["objects"][2]["x"] = edited["layers"][2]["objects"][2]["x"].get<double>() - 96.0;
  assets.save(edited);
  EXPECT_EQ(assets.run({"check", assets.map.string()}).status, 0);
  const test::RunResult after = assets.run({"bot", "--scene", assets.map.string()});
  ASSERT_EQ(after.status, 0) << after.out << after.err;
  EXPECT_THAT(botLine(after), HasSubstr("cleared"));
  // The bot walks to where the guard now stands: its run is not the one it played before.
  EXPECT_NE(botLine(after), botLine(before));
}

}  // namespace
}  // namespace furtif
