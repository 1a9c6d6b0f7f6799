// Every committed map is a real Tiled map: Tiled's own command line opens and exports it, and the
// exported copy imports to the same scene as the committed file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <sstream>

#include "engine/scene/TiledMapImporter.h"
#include "tests/support/RunFurtif.h"
#include "tests/support/TestWorld.h"

namespace furtif {
namespace {

std::optional<std::filesystem::path> tiledOnPath() {
  // getenv returns null when PATH is not set; the empty text then yields no folder and the search
  // ends in nullopt.
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    // An empty entry in PATH, as between the colons of "/usr/bin::/bin", means the current folder.
    const auto candidate = std::filesystem::path(folder.empty() ? "." : folder) / "tiled";
    std::error_code error;
    // With an error code, a folder that cannot be examined counts as not holding the program
    // instead of throwing.
    if (std::filesystem::is_regular_file(candidate, error)) return candidate;
  }
  return std::nullopt;
}

struct CommittedMap {
  std::filesystem::path file;
  std::filesystem::path assets;  // the folder its tilesets must stay in
};

std::vector<CommittedMap> committedMaps() {
  std::vector<CommittedMap> maps;
  // The first path is scanned for maps, the second bounds where their tilesets may lie: the whole
  // assets folder for shipped maps, the levels folder itself for fixtures.
  const std::pair<std::filesystem::path, std::filesystem::path> folders[] = {
      {test::asset("levels"), test::asset("")}, {test::fixture("levels"), test::fixture("levels")}};
  for (const auto& [folder, assets] : folders) {
    std::error_code error;
    // A folder that cannot be opened gives no entries here; the test's check that the list is not
    // empty catches the case where nothing was found at all.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
      if (entry.path().extension() == ".tmj") maps.push_back({entry.path(), assets});
    }
  }
  // Directory order is unspecified, so sorting makes runs comparable.
  std::sort(maps.begin(), maps.end(), [](const auto& a, const auto& b) { return a.file < b.file; });
  return maps;
}

// The offscreen platform lets Tiled run without a display, and its configuration and runtime
// folders are moved into the temporary folder, so the user's own settings neither affect the
// export nor change.
test::RunResult exportWithTiled(const std::filesystem::path& tiled, const std::filesystem::path& map,
                                const std::filesystem::path& out, const test::TempFolder& folder) {
  // Tilesets embedded: the copy stands alone in the temporary folder.
  return test::runProgram(tiled.string(), {"--embed-tilesets", "--export-map", map.string(), out.string()},
                          {"QT_QPA_PLATFORM=offscreen", "XDG_CONFIG_HOME=" + (folder / "config").string(),
                           "XDG_RUNTIME_DIR=" + folder.path().string()});
}

TEST(TiledMaps, EveryCommittedMapOpensInTiledAndImportsTheSameOnceExported) {
  const auto tiled = tiledOnPath();
  if (!tiled) GTEST_SKIP() << "the tiled program is not installed (scripts/setup.sh installs it)";
  const auto maps = committedMaps();
  ASSERT_FALSE(maps.empty());
  test::TempFolder folder;
  const MapVocabulary vocabulary = MapVocabulary::read(test::asset(""));
  for (const CommittedMap& map : maps) {
    SCOPED_TRACE(map.file.string());
    const auto copy = folder / (map.file.parent_path().filename().string() + "-" + map.file.filename().string());
    const auto result = exportWithTiled(*tiled, map.file, copy, folder);
    // Without a successful export there is no copy to import, so the test ends here and shows
    // Tiled's error output.
    ASSERT_EQ(result.status, 0) << result.err;
    // The temporary folder can serve as the assets folder because the tilesets are embedded in the
    // copy.
    const ImportedMap exported = importTiledMap(copy, folder.path(), vocabulary);
    EXPECT_EQ(exported.scene, importTiledMap(map.file, map.assets, vocabulary).scene);
  }
}

// The check above relies on Tiled refusing what it cannot open.
TEST(TiledMaps, TiledRefusesAMapItCannotOpen) {
  const auto tiled = tiledOnPath();
  if (!tiled) GTEST_SKIP() << "the tiled program is not installed (scripts/setup.sh installs it)";
  test::TempFolder folder;
  // The text breaks off inside the layers array, so it is not complete JSON.
  const auto broken = test::writeFile(folder, "broken.tmj", R"({"type": "map", "orientation": "orthogonal", "layers": [)");
  EXPECT_NE(exportWithTiled(*tiled, broken, folder / "out.tmj", folder).status, 0);
}

TEST(TiledMaps, AMalformedMapStopsTheProgramWithTheFileThePlaceAndExitStatus2) {
  test::TempFolder folder;
  const std::string text = test::readText(test::fixture("levels/corners.tmj"));
  // The 7 is the length of "Spawn" with its two quotes; including them keeps longer words from
  // matching. If the text were absent, replace would throw on npos.
  const std::string changed = std::string(text).replace(text.find("\"Spawn\""), 7, "\"Spawner\"");
  const auto file = test::writeFile(folder, "corners.tmj", changed);
  // The map's tileset must lie beside the changed copy, or the import would fail on it before
  // reaching the object class.
  std::filesystem::copy_file(test::fixture("levels/fixture.tsj"), folder / "fixture.tsj");
  const auto result = test::runFurtif({"sim", "--scene", file.string(), "--frames", "1", "--quiet",
                                       "--prefs", (folder / "prefs.sqlite3").string()});
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.err.find("'" + file.string() + "': layers[2].objects[8]: unknown object class 'Spawner'"),
            std::string::npos)
      << result.err;
}

}  // namespace
}  // namespace furtif
