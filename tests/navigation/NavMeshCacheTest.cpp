// Navigation meshes kept in a cache folder: a level bakes once, loads the same mesh after, and
// bakes again when its walls, its settings or the file change; `furtif bake` fills the cache for
// the whole build list.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/navigation/DetourNavigation.h"
#include "engine/navigation/NavMeshCache.h"
#include "engine/scene/SceneLoader.h"
#include "platform/BoxCollider.h"
#include "platform/NavMeshAgent.h"
#include "tests/physics/PhysicsTestScene.h"
#include "tests/support/RunFurtif.h"
#include "tests/support/TestWorld.h"

namespace furtif {
namespace {

// A folder that does not exist counts as empty; without the check the directory iterator would
// throw. Subfolders are neither counted nor entered.
int filesIn(const std::filesystem::path& folder) {
  if (!std::filesystem::exists(folder)) return 0;
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) count += entry.is_regular_file() ? 1 : 0;
  return count;
}

// A room with a wall, baked with the cache in `folder`; `wallLength` changes the level.
struct CachedLevel {
  // Everything that shapes the mesh comes before bake(): the boxes, the cache folder and the
  // settings. syncTransforms hands the new box positions to physics, from which the bake takes its
  // geometry. The floor's top lies at y = 0, and a wall of length 12 runs from x = -6 to 6,
  // leaving a way round at both ends of the 20-wide floor.
  CachedLevel(const std::filesystem::path& folder, float wallLength = 12.0f, float cellSize = 0.2f) {
    test::addBox(*w, "floor", {0, -0.5f, 0}, {20, 1, 20});
    test::addBox(*w, "wall", {0, 1, 0}, {wallLength, 2, 0.5f});
    navigation().setCacheFolder(folder);
    NavMeshSettings settings;
    settings.cellSize = cellSize;
    navigation().setSettings(settings);
    w->service<Physics>().syncTransforms();
    navigation().bake();
  }
  DetourNavigation& navigation() { return static_cast<DetourNavigation&>(w->service<Navigation>()); }
  // Where an agent crossing the wall stands after 3 s.
  Vector3 walked() {
    // The start and the goal lie on opposite sides of the wall, so the walk has to go round an end
    // of it. 180 frames of a fixed 1/60 s make 3 s, the same in each run, so two positions can be
    // compared exactly.
    GameObject& guard = w->createObject("guard");
    guard.transform().setPosition({-3, 0, -6});
    NavMeshAgent& agent = guard.addComponent<NavMeshAgent>();
    agent.setDestination({3, 0, 6});
    w.run(180, 1.0f / 60.0f);
    return guard.transform().position();
  }
  test::TestWorld w;
};

TEST(NavMeshCache, ALevelBakesOnceThenLoadsTheSameMesh) {
  test::TempFolder cache;
  CachedLevel first(cache.path());
  EXPECT_FALSE(first.navigation().lastBakeFromCache());
  EXPECT_EQ(filesIn(cache.path()), 1);
  CachedLevel second(cache.path());
  EXPECT_TRUE(second.navigation().lastBakeFromCache());
  EXPECT_EQ(second.navigation().polygonCount(), first.navigation().polygonCount());
  // Compared for exact equality, corner by corner, with no tolerance: the loaded mesh must give
  // the very same path, not a similar one.
  EXPECT_EQ(second.navigation().calculatePath({-5, 0, -5}, {5, 0, 5}),
            first.navigation().calculatePath({-5, 0, -5}, {5, 0, 5}));
  EXPECT_EQ(second.walked(), first.walked()) << "a loaded mesh walks bit for bit like a baked one";
}

TEST(NavMeshCache, ChangedWallsOrSettingsBakeAgain) {
  test::TempFolder cache;
  CachedLevel original(cache.path());
  CachedLevel longerWall(cache.path(), 14.0f);
  EXPECT_FALSE(longerWall.navigation().lastBakeFromCache());
  // A wall of 14 reaches x = -7 and so lies across the straight line at x = -6.5, while the
  // original ends at -6. Equal paths would mean that the old mesh had been used for the new walls.
  EXPECT_NE(longerWall.navigation().calculatePath({-6.5f, 0, -3}, {-6.5f, 0, 3}),
            original.navigation().calculatePath({-6.5f, 0, -3}, {-6.5f, 0, 3}));
  CachedLevel finerCells(cache.path(), 12.0f, 0.15f);
  EXPECT_FALSE(finerCells.navigation().lastBakeFromCache());
  // One file per variant: the original, the longer wall and the finer cells. A new bake does not
  // replace the others' files, so going back to the longer wall finds its mesh again.
  EXPECT_EQ(filesIn(cache.path()), 3);
  CachedLevel again(cache.path(), 14.0f);
  EXPECT_TRUE(again.navigation().lastBakeFromCache());
}

TEST(NavMeshCache, ADamagedOrForeignFileIsBakedOverAndAnUnwritableFolderOnlyCostsTheCache) {
  test::TempFolder cache;
  CachedLevel original(cache.path());
  // Just one level has been baked so far, so the first entry is its file. The full size is noted
  // before the file is cut.
  const auto file = std::filesystem::directory_iterator(cache.path())->path();
  const auto size = std::filesystem::file_size(file);
  for (const auto& damage : {std::string("truncated"), std::string("flipped"), std::string("empty")}) {
    SCOPED_TRACE(damage);
    if (damage == "truncated") std::filesystem::resize_file(file, size / 2);
    if (damage == "empty") std::filesystem::resize_file(file, 0);
    if (damage == "flipped") {
      // Opened for reading and writing so that the contents are kept, and one byte in the middle
      // is overwritten. The file's length does not change, so the damage has to be noticed from
      // the contents.
      std::fstream bytes(file, std::ios::in | std::ios::out | std::ios::binary);
      bytes.seekp(static_cast<std::streamoff>(size / 2));
      bytes.put('\x5a');
    }
    CachedLevel reloaded(cache.path());
    EXPECT_FALSE(reloaded.navigation().lastBakeFromCache());
    EXPECT_EQ(reloaded.navigation().polygonCount(), original.navigation().polygonCount());
    // Proves that the bake above replaced the damaged file. It also gives the next kind of damage
    // a good file to start from.
    CachedLevel rewritten(cache.path());
    EXPECT_TRUE(rewritten.navigation().lastBakeFromCache());
  }
  const auto notAFolder = cache / "plain-file";
  // A plain file stands where the parent folder would have to be, so the cache folder inside it
  // cannot be created. The level must still get its mesh, just without storing it.
  std::ofstream(notAFolder) << "x";
  CachedLevel uncached(notAFolder / "cache");
  EXPECT_TRUE(uncached.navigation().hasNavMesh());
  EXPECT_FALSE(uncached.navigation().lastBakeFromCache());
}

TEST(BakeCommand, FillsTheCacheForTheBuildListThenFindsItUpToDate) {
  test::TempFolder cache;
  const auto first = test::runFurtif({"bake", "--cache", cache.path().string()});
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_NE(first.out.find("Niveau1: "), std::string::npos) << first.out;
  EXPECT_NE(first.out.find("baked in"), std::string::npos) << first.out;
  // More than one scene must have left a mesh, so the command went through the list and did not
  // stop at the first level.
  EXPECT_GE(filesIn(cache.path()), 2);
  const auto second = test::runFurtif({"bake", "--cache", cache.path().string()});
  ASSERT_EQ(second.status, 0) << second.err;
  // The second run must not bake a single scene, so "baked in" may not appear anywhere in its
  // output.
  EXPECT_EQ(second.out.find("baked in"), std::string::npos) << second.out;
  EXPECT_NE(second.out.find("Niveau1: "), std::string::npos);
  EXPECT_NE(second.out.find("up to date"), std::string::npos);
  // An unknown scene name ends with status 2 and is named in the error output, even though the
  // cache is already full.
  const auto unknown = test::runFurtif({"bake", "--cache", cache.path().string(), "--scene", "Niveau99"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.err.find("Niveau99"), std::string::npos) << unknown.err;
}

}  // namespace
}  // namespace furtif

namespace furtif {
namespace {

// A 120 x 120 level is baked in tiles side by side. Its paths cross the tile seams, a walled
// yard stays its own island across them, and the cache keeps every tile.
struct LargeLevel {
  // The floor reaches 60 from the centre and the long wall ends at x = -50 and 50, which leaves a
  // passage 10 wide at both ends.
  explicit LargeLevel(const std::filesystem::path& cache) {
    test::addBox(*w, "floor", {0, -0.5f, 0}, {120, 1, 120});
    // A long wall across several tiles, and a closed yard around (30, 30).
    test::addBox(*w, "wall", {0, 1, 0}, {100, 2, 0.5f});
    // The yard walls stand 4 from (30, 30) and are 8.5 long, so they reach 4.25 to either side and
    // overlap at the corners. Shorter walls could leave a gap there and join the yard to the rest.
    test::addBox(*w, "yardN", {30, 1, 34}, {8.5f, 2, 0.5f});
    test::addBox(*w, "yardS", {30, 1, 26}, {8.5f, 2, 0.5f});
    test::addBox(*w, "yardE", {34, 1, 30}, {0.5f, 2, 8.5f});
    test::addBox(*w, "yardW", {26, 1, 30}, {0.5f, 2, 8.5f});
    navigation().setCacheFolder(cache);
    w->service<Physics>().syncTransforms();
    navigation().bake();
  }
  DetourNavigation& navigation() { return static_cast<DetourNavigation&>(w->service<Navigation>()); }
  test::TestWorld w;
};

// Adds up the straight pieces between neighbouring corners; an empty path or a single corner gives
// 0.
float pathLength(const std::vector<Vector3>& corners) {
  float length = 0.0f;
  for (std::size_t i = 1; i < corners.size(); ++i) length += glm::length(corners[i] - corners[i - 1]);
  return length;
}

TEST(TiledBake, ALargeLevelsTilesJoinIntoOneMesh) {
  test::TempFolder cache;
  LargeLevel level(cache.path());
  ASSERT_TRUE(level.navigation().hasNavMesh());
  // The straight way is 40 long but crosses the wall. Going round its end at (-50, 0) takes two
  // legs of √(10² + 20²) ≈ 22.4, about 44.7 together, so a length above 44 shows that the path
  // takes the detour.
  const auto around = level.navigation().calculatePath({-40, 0, -20}, {-40, 0, 20});
  ASSERT_FALSE(around.empty());
  EXPECT_LT(glm::length(around.back() - Vector3(-40, 0, 20)), 0.3f) << "across the seams, round the wall's end";
  EXPECT_GT(pathLength(around), 44.0f) << "round the wall's end at x = -50, not through it (40)";
  // The yard is its own island: a guard outside heading into it stops at the nearest point it can reach.
  GameObject& guard = level.w->createObject("guard");
  guard.transform().setPosition({20, 0, 20});
  NavMeshAgent& agent = guard.addComponent<NavMeshAgent>();
  // The call succeeds even though the goal cannot be reached, and the destination is moved to a
  // reachable point. The yard's outer faces are 4.25 from its centre, so a point outside is
  // farther away than 3.5.
  ASSERT_TRUE(agent.setDestination({30, 0, 30}));
  EXPECT_GT(glm::length(agent.destination() - Vector3(30, 0, 30)), 3.5f);
  LargeLevel loaded(cache.path());
  EXPECT_TRUE(loaded.navigation().lastBakeFromCache());
  EXPECT_EQ(loaded.navigation().polygonCount(), level.navigation().polygonCount());
  // The path crosses tile seams, so equality here also shows that the loaded tiles are joined as
  // the baked ones were.
  EXPECT_EQ(loaded.navigation().calculatePath({-40, 0, -20}, {-40, 0, 20}), around);
}

}  // namespace
}  // namespace furtif

namespace furtif {
namespace {

// Every scene of the build list: the mesh loaded from the cache is the one its bake makes.
TEST(NavMeshCache, EveryShippedSceneLoadsTheMeshItsBakeMakes) {
  test::TempFolder cache;
  const std::vector<SceneEntry> scenes = loadBuildList(test::asset("scenes.json"));
  for (int index = 0; index < static_cast<int>(scenes.size()); ++index) {
    SCOPED_TRACE(scenes[static_cast<std::size_t>(index)].name);
    auto loadWithCache = [&](test::TestWorld& w) {
      auto* navigation = &static_cast<DetourNavigation&>(w->service<Navigation>());
      // Set before the scene loads, because loading is what bakes or reads the mesh.
      navigation->setCacheFolder(cache.path());
      w->loadSceneNow(index);
      return navigation;
    };
    test::TestWorld baked(1, scenes);
    test::TestWorld loaded(1, scenes);
    // The two worlds share one cache folder, so the order matters: the first load bakes and writes
    // the mesh, and the second has to find it there.
    DetourNavigation* first = loadWithCache(baked);
    DetourNavigation* second = loadWithCache(loaded);
    // A scene that ends up without a mesh has nothing to compare.
    if (!first->hasNavMesh()) continue;
    EXPECT_FALSE(first->lastBakeFromCache());
    EXPECT_TRUE(second->lastBakeFromCache());
    EXPECT_EQ(second->polygonCount(), first->polygonCount());
    EXPECT_EQ(second->calculatePath({-15, 0, -15}, {15, 0, 15}), first->calculatePath({-15, 0, -15}, {15, 0, 15}));
  }
}

}  // namespace
}  // namespace furtif
